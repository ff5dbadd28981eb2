#pragma once

#include "platform/graphics/drawing/color.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/drawing/rgba_image.h"

namespace gfx {

// The picture as the drawing area paints it: the part [0, width) x [0, height) of it, at its own
// size from the top-left corner, on `background` where the picture is transparent or absent.
// Pixels are opaque 0xFFRRGGBB.
RgbaImage show_picture(const TPicture& picture, TColor background, int width, int height);

// A straight-alpha 0xAARRGGBB pixel over an opaque background pixel, as the drawing area paints it.
std::uint32_t over_background(std::uint32_t pixel, std::uint32_t background);

// Width and height of the picture as shown (0 x 0 for an empty bitmap).
int shown_width(const TPicture& picture);
int shown_height(const TPicture& picture);

}  // namespace gfx
