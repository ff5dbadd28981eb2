#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/drawing/rgba_image.h"

namespace tools {

// The image as the bytes of an 8-bit RGB PNG file (the alpha of each pixel is dropped: thumbnails
// are drawn on their background already).
std::vector<std::uint8_t> encode_png(const gfx::RgbaImage& image);

}  // namespace tools
