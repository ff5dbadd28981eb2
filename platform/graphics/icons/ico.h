#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/icons/icon.h"

namespace gfx {

// Reads a Windows icon file. Throws DecodeError.
TIcon read_icon(const ByteSource& source);

// The icon file of an icon (an icon read from a file: its bytes as read).
std::vector<std::uint8_t> write_icon(const TIcon& icon);

}  // namespace gfx
