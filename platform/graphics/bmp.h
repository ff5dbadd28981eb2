#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/byte_source.h"

namespace gfx {

// Reads a BMP file ("BM" file header + DIB). An empty source gives an empty bitmap.
// Throws DecodeError.
TBitmap read_bmp(const ByteSource& source);

// The BMP file of a bitmap in its own pixel format (see BmpOrigin for what is kept from its file).
std::vector<std::uint8_t> write_bmp(const TBitmap& bitmap);

}  // namespace gfx
