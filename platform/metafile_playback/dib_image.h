#pragma once

#include <QImage>
#include <cstdint>
#include <span>

namespace playback {

// A bitmap stored in a record, as an image to draw (null when it cannot be decoded).
struct DibImage {
    QImage image;  // RGB32, ARGB32 when `with_alpha` was asked for, Indexed8 when `indexed` was
    int bits_per_pixel = 0;
    bool bottom_up = true;  // rows stored bottom row first: source y of StretchDIBits counts from the bottom
};

// How a bitmap's pixels are kept: `indexed` keeps one of 8 bits a pixel or fewer as a byte a pixel
// with its colour table (a pattern brush, cut to what it fills before it is drawn, need not be
// widened whole).
enum class DibPixels { widened, indexed };

// A device-independent bitmap whose header and pixels lie apart inside `record` (enhanced
// metafile records give both offsets). `with_alpha`: a 32-bit bitmap's fourth byte is alpha.
DibImage dib_image(std::span<const std::uint8_t> record, std::uint64_t header_offset, std::uint64_t header_size,
                   std::uint64_t bits_offset, std::uint64_t bits_size, bool with_alpha = false,
                   DibPixels pixels = DibPixels::widened);

// A packed device-independent bitmap (header, colour table, pixels) starting at `offset`.
DibImage packed_dib_image(std::span<const std::uint8_t> record, std::uint64_t offset,
                          DibPixels pixels = DibPixels::widened);

}  // namespace playback
