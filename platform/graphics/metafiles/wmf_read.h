#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics/metafiles/metafile.h"

namespace gfx {

inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr std::size_t kPlaceableHeaderBytes = 22;
inline constexpr std::size_t kWmfHeaderBytes = 18;
inline constexpr std::uint16_t kWmfHeaderWords = 9;

// The checksum of a placeable header: the exclusive-or of its first ten 16-bit words.
std::uint16_t placeable_checksum(const std::uint8_t* header);

// Checks a placeable Windows metafile's two headers and its record chain; fills kind, wmf, width
// and height. Throws DecodeError.
void read_placeable_wmf(std::span<const std::uint8_t> file, TMetafile& out);

}  // namespace gfx
