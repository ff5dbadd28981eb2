#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/drawing/rgba_image.h"

namespace gfx {

// An icon read from a Windows icon file. It is shown and saved, never drawn on.
class TIcon {
public:
    // The file as read; an icon is written back exactly so.
    std::shared_ptr<const std::vector<std::uint8_t>> file_bytes;
    // The image the drawing area shows (the one picked for the standard icon size), straight alpha.
    RgbaImage shown;
    // One byte a pixel: 1 where the AND mask is set over a colour that is not black. There the
    // pixel's colour (alpha 0) is XORed onto the background instead of drawn over it.
    std::vector<std::uint8_t> invert_mask;  // empty when no pixel is XORed
};

}  // namespace gfx
