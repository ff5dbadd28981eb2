#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics/drawing/rgba_image.h"

namespace gfx {

// A PNG stream is at most this wide and high here; larger claims are refused before anything is
// allocated (icon images are 256 x 256 at most).
inline constexpr std::uint32_t kMaxPngSide = 1024;

// What the IHDR chunk says about the image.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int color_type = 0;
    // Bits per pixel of the stored samples (a palette image: the index size).
    int bits_per_pixel() const;
};

// Whether the bytes start with the PNG signature.
bool is_png(std::span<const std::uint8_t> bytes);

// The IHDR of a PNG stream. Throws DecodeError{invalid} when there is none or it is out of range.
PngHeader read_png_header(std::span<const std::uint8_t> bytes);

// Decodes a whole PNG stream to straight-alpha 0xAARRGGBB pixels (no gamma correction, as the
// platform shows icons). Throws DecodeError{invalid} on any damage.
RgbaImage read_png(std::span<const std::uint8_t> bytes);

}  // namespace gfx
