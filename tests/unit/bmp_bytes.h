#pragma once

// Small BMP files built byte by byte for the reader and writer tests.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "test_bytes.h"

namespace bmp_bytes {

using test_bytes::Bytes;

// Field offsets in a file with a 14-byte file header and a Windows info header.
inline constexpr std::size_t kOffBits = 10;
inline constexpr std::size_t kWidth = 18;
inline constexpr std::size_t kHeight = 22;
inline constexpr std::size_t kPlanes = 26;
inline constexpr std::size_t kBitCount = 28;
inline constexpr std::size_t kCompression = 30;
inline constexpr std::size_t kSizeImage = 34;
inline constexpr std::size_t kClrUsed = 46;

inline void put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = std::uint8_t(x >> (8 * i));
}
inline std::uint32_t get32(const std::vector<std::uint8_t>& v, std::size_t at) {
    return std::uint32_t(v[at]) | std::uint32_t(v[at + 1]) << 8 | std::uint32_t(v[at + 2]) << 16 |
           std::uint32_t(v[at + 3]) << 24;
}
inline std::uint16_t get16(const std::vector<std::uint8_t>& v, std::size_t at) {
    return std::uint16_t(v[at] | v[at + 1] << 8);
}

struct Windows {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bpp = 8;
    std::uint32_t compression = 0;
    std::uint32_t size_image = 0;        // 0: the pixel bytes given
    std::vector<std::uint32_t> palette;  // 0xRRGGBB entries; clrUsed is their count
    std::vector<std::uint32_t> masks;    // written after the header (BI_BITFIELDS)
    std::vector<std::uint8_t> pixels;    // rows or run-length data exactly as stored
};

// "BM" + 40-byte info header + masks + 4-byte colour entries + pixels.
inline std::vector<std::uint8_t> windows_bmp(const Windows& w) {
    const std::uint32_t off = 14 + 40 + 4 * std::uint32_t(w.masks.size() + w.palette.size());
    Bytes b;
    b.raw({'B', 'M'})                                                       // bfType
        .u32(off + std::uint32_t(w.pixels.size()))                          // bfSize
        .u32(0)                                                             // bfReserved1, bfReserved2
        .u32(off)                                                           // bfOffBits
        .u32(40)                                                            // biSize
        .u32(std::uint32_t(w.width))                                        // biWidth
        .u32(std::uint32_t(w.height))                                       // biHeight (negative: top-down)
        .u16(1)                                                             // biPlanes
        .u16(w.bpp)                                                         // biBitCount
        .u32(w.compression)                                                 // biCompression
        .u32(w.size_image ? w.size_image : std::uint32_t(w.pixels.size()))  // biSizeImage
        .u32(2835)                                                          // biXPelsPerMeter
        .u32(2835)                                                          // biYPelsPerMeter
        .u32(std::uint32_t(w.palette.size()))                               // biClrUsed
        .u32(0);                                                            // biClrImportant
    for (std::uint32_t m : w.masks) b.u32(m);
    for (std::uint32_t c : w.palette) b.u8(c).u8(c >> 8).u8(c >> 16).u8(0);  // blue, green, red, 0
    b.append(w.pixels);
    return b.v;
}

}  // namespace bmp_bytes
