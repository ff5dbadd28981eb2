#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/byte_source.h"

namespace gfx {

// Reads a BMP file ("BM" file header + DIB). An empty source gives an empty bitmap.
// Throws DecodeError.
TBitmap read_bmp(const ByteSource& source);

// The BMP file of a bitmap in its own pixel format (see BmpOrigin for what is kept from its file).
std::vector<std::uint8_t> write_bmp(const TBitmap& bitmap);

// The same file as its headers and a view of the bytes that follow them (the bitmap's own pixel
// rows, or the whole file a run-length bitmap was read from), so that it can be written without
// a copy of the pixels. The view lives as long as the bitmap is not changed.
struct BmpFileParts {
    std::vector<std::uint8_t> headers;
    std::span<const std::uint8_t> rest;
};
BmpFileParts bmp_file_parts(const TBitmap& bitmap);

// The headers of a bottom-up 24-bit BMP file of a new bitmap (no colour table, no densities), for
// a picture whose rows are written after them as they are made, the bottom row first.
std::vector<std::uint8_t> rgb24_bmp_headers(int width, int height);

}  // namespace gfx
