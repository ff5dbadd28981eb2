#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "platform/graphics/icons/ico_directory.h"

namespace gfx {

// The platform's standard icon size and the colour depth of its display.
inline constexpr int kStandardIconSide = 32;
inline constexpr int kDisplayBitsPerPixel = 32;

// The image the platform shows of an icon at the standard size:
// 1. the size nearest 32 x 32 by the directory's width and height (|w - 32| + |h - 32|; on a tie
//    the size that comes first in the directory);
// 2. of the images of exactly that size, the deepest colour not beyond the display's 32 bits
//    (when all are deeper, the shallowest); on a tie the first in the directory.
// `bits_per_pixel(i)` gives image i's colour depth from its own header, asked only for the
// images of the chosen size.
std::size_t pick_shown_image(std::span<const IconDirEntry> entries,
                             const std::function<int(std::size_t)>& bits_per_pixel);

}  // namespace gfx
