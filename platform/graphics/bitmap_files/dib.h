#pragma once

#include <cstdint>
#include <optional>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/byte_source.h"

namespace gfx {

// Where a device-independent bitmap lies in its container.
struct DibLayout {
    std::uint64_t header_offset = 0;              // the info header (12 bytes OS/2, 40 or more Windows)
    std::optional<std::uint64_t> pixel_offset;    // BMP file: bfOffBits; empty: right after the colour table
    std::uint64_t end = 0;                        // the container's bytes end here
    bool icon_image = false;                      // height counts colour image + 1-bit AND mask
};

struct DibResult {
    TBitmap bitmap;               // for an icon image: the colour image only, half the header's height
    std::uint64_t pixels_end = 0; // where the pixel rows end (an icon's AND mask starts there)
};

// The one decoder of device-independent bitmaps: BMP files, icon images and metafile bitmaps.
// Throws DecodeError; allocates only what the bytes in [header_offset, end) can back.
DibResult read_dib(const ByteSource& source, const DibLayout& layout);

}  // namespace gfx
