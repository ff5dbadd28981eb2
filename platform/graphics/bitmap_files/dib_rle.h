#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics/drawing/bitmap.h"

namespace gfx {

// Whether `packed_bytes` of run-length data may stand for a pixel block of `pixel_bytes`
// (see kRleExpansion).
bool rle_can_fill(std::uint64_t pixel_bytes, std::uint64_t packed_bytes);

// Decodes BI_RLE8 (or BI_RLE4 when `rle4`) data into a bottom-up bitmap of 8 (4) bits per pixel.
// Pixels the data leaves out (deltas, early end of line or of bitmap, data ending early) are
// index 0; runs past the end of a row are cut off there. Never reads or writes out of bounds.
void decode_rle(std::span<const std::uint8_t> packed, bool rle4, TBitmap& bitmap);

}  // namespace gfx
