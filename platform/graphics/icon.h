#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/rgba_image.h"

namespace gfx {

// An icon read from a Windows icon file. It is shown and saved, never drawn on.
class TIcon {
public:
    // The file as read; an icon is written back exactly so.
    std::shared_ptr<const std::vector<std::uint8_t>> file_bytes;
    // The image the drawing area shows (the one picked for the standard icon size), straight alpha.
    RgbaImage shown;
    // Where the image's AND mask would invert the background (XOR pixels), for composing on a background.
    std::vector<std::uint8_t> invert_mask;  // empty when none
};

}  // namespace gfx
