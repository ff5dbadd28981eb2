#include "platform/graphics/bitmap_files/dib_rle.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/bitmap_files/dib_limits.h"

namespace gfx {

namespace {

// Writes pixels into one row of 4-bit pixels, the nibble for pixel x at (x & 1) ? low : high.
inline void put_nibble(std::uint8_t* row, std::int64_t x, std::uint8_t value) {
    std::uint8_t& b = row[x >> 1];
    b = (x & 1) ? std::uint8_t((b & 0xF0) | value) : std::uint8_t((b & 0x0F) | (value << 4));
}

// A run of `count` 4-bit pixels alternating the two nibbles of `pair`, starting at x.
void fill_nibbles(std::uint8_t* row, std::int64_t x, std::int64_t count, std::uint8_t pair) {
    std::int64_t i = 0;
    if ((x & 1) && count > 0) {
        put_nibble(row, x, pair >> 4);
        ++i;
    }
    // From an even x on, whole bytes hold the pair in the order the run continues with.
    const std::uint8_t whole = (i == 0) ? pair : std::uint8_t((pair << 4) | (pair >> 4));
    const std::int64_t bytes = (count - i) / 2;
    std::memset(row + ((x + i) >> 1), whole, std::size_t(bytes));
    i += bytes * 2;
    if (i < count) put_nibble(row, x + i, (i & 1) ? (pair & 0xF) : (pair >> 4));
}

// Copies `count` 4-bit pixels, packed two a byte from `from`, to the row starting at pixel x.
void copy_nibbles(std::uint8_t* row, std::int64_t x, const std::uint8_t* from, std::int64_t count) {
    std::uint8_t* to = row + (x >> 1);
    if ((x & 1) == 0) {
        std::memcpy(to, from, std::size_t(count >> 1));
        if (count & 1) put_nibble(row, x + count - 1, from[count >> 1] >> 4);
        return;
    }
    // From an odd x every pixel moves by half a byte.
    put_nibble(row, x, from[0] >> 4);
    std::int64_t k = 1;
    for (; k + 1 < count; k += 2) {
        const std::uint8_t hi = from[(k - 1) >> 1] & 0xF;
        const std::uint8_t lo = from[(k + 1) >> 1] >> 4;
        *++to = std::uint8_t(hi << 4 | lo);
    }
    if (k < count) put_nibble(row, x + k, from[k >> 1] & 0xF);
}

}  // namespace

bool rle_can_fill(std::uint64_t pixel_bytes, std::uint64_t packed_bytes) {
    if (packed_bytes > (kMaxDibPixelBytes - kRleSlackBytes) / kRleExpansion) return true;
    return pixel_bytes <= kRleSlackBytes + packed_bytes * kRleExpansion;
}

void decode_rle(std::span<const std::uint8_t> packed, bool rle4, TBitmap& bitmap) {
    std::uint8_t* const pixels = bitmap.pixels().data();
    std::memset(pixels, 0, bitmap.pixels().size());
    const std::int64_t width = bitmap.width();
    const std::int64_t height = bitmap.height();
    const std::size_t stride = bitmap.stride();
    const std::uint8_t* p = packed.data();
    const std::size_t n = packed.size();

    std::size_t i = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;  // counted from the bottom row, the order the data comes in
    while (y < height && i + 2 <= n) {
        const std::uint8_t count = p[i];
        const std::uint8_t value = p[i + 1];
        i += 2;
        std::uint8_t* row = pixels + std::size_t(y) * stride;
        if (count != 0) {
            const std::int64_t run = std::min<std::int64_t>(count, std::max<std::int64_t>(width - x, 0));
            if (run > 0) {
                if (rle4) fill_nibbles(row, x, run, value);
                else std::memset(row + x, value, std::size_t(run));
            }
            x += count;
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return;
            case 2:  // delta: move right and up
                if (i + 2 > n) return;
                x += p[i];
                y += p[i + 1];
                i += 2;
                break;
            default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
                const std::size_t bytes = rle4 ? (std::size_t(value) + 1) / 2 : value;
                const std::size_t have = std::min(bytes, n - i);
                const std::int64_t pixels_there =
                    rle4 ? std::min<std::int64_t>(value, std::int64_t(have) * 2) : std::int64_t(have);
                const std::int64_t run = std::min<std::int64_t>(pixels_there, std::max<std::int64_t>(width - x, 0));
                if (run > 0) {
                    if (rle4) {
                        copy_nibbles(row, x, p + i, run);
                    } else {
                        std::memcpy(row + x, p + i, std::size_t(run));
                    }
                }
                x += value;
                if (have < bytes) return;
                i += (bytes + 1) & ~std::size_t(1);
                break;
            }
        }
    }
}

}  // namespace gfx
