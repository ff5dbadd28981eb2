#pragma once

#include "platform/graphics/drawing/color.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/drawing/rgba_image.h"

namespace tools {

// The largest SIZE `pictool thumbnail` takes: the largest thumbnails file managers ask for.
inline constexpr int kLargestThumbnailSide = 1024;

inline constexpr const char* kPictureIsEmpty = "Picture is empty";

struct ThumbnailSize {
    int width = 0;
    int height = 0;
};

// The size of the thumbnail of a picture of width x height (both at least 1): the longer side at
// most `size`, the aspect kept, never larger than the picture, at least 1 x 1.
ThumbnailSize thumbnail_size(int width, int height, int size);

// The picture as `pictool render` paints it on `background`, scaled down to thumbnail_size(): each
// thumbnail pixel is the mean of the picture's pixels under it. A metafile is played at its own
// size only up to 16 MiB of pixels; beyond, which a few header bytes can claim, it is played at a
// smaller scale.
// Throws gfx::EditorError(kPictureIsEmpty) for a picture without pixels.
gfx::RgbaImage make_thumbnail(const gfx::TPicture& picture, int size, gfx::TColor background);

}  // namespace tools
