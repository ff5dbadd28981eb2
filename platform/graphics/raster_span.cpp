#include "platform/graphics/raster_span.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

// Masked write of the bits [first_bit, last_bit) of one byte, most significant bit first.
void put_bits(std::uint8_t& byte, int first_bit, int last_bit, std::uint8_t pattern) {
    std::uint8_t mask = std::uint8_t((0xFFu >> first_bit) & (0xFFu << (8 - last_bit)));
    byte = std::uint8_t((byte & ~mask) | (pattern & mask));
}

// Fills a packed row of 1- or 4-bit pixels: masked edge bytes, whole bytes in between.
void fill_packed(std::uint8_t* row, int bits, int x0, int x1, std::uint8_t pattern) {
    std::int64_t b0 = std::int64_t(x0) * bits, b1 = std::int64_t(x1) * bits;
    std::int64_t first_byte = b0 / 8, last_byte = (b1 - 1) / 8;
    if (first_byte == last_byte) {
        put_bits(row[first_byte], int(b0 % 8), int((b1 - 1) % 8 + 1), pattern);
        return;
    }
    put_bits(row[first_byte], int(b0 % 8), 8, pattern);
    std::memset(row + first_byte + 1, pattern, std::size_t(last_byte - first_byte - 1));
    put_bits(row[last_byte], 0, int((b1 - 1) % 8 + 1), pattern);
}

// Repeats a pixel of `size` bytes over `count` pixels by doubling what is already written.
void fill_pattern(std::uint8_t* out, std::size_t size, std::size_t count, const std::uint8_t* pixel) {
    std::size_t total = size * count;
    if (total == 0) return;
    std::memcpy(out, pixel, size);
    std::size_t done = size;
    while (done < total) {
        std::size_t n = std::min(done, total - done);
        std::memcpy(out + done, out, n);
        done += n;
    }
}

}  // namespace

void fill_row_span(TBitmap& target, int y, int x0, int x1, std::uint32_t value) {
    std::uint8_t* row = target.row(y);
    switch (target.bits_per_pixel()) {
        case 1: fill_packed(row, 1, x0, x1, (value & 1) ? 0xFF : 0x00); break;
        case 4: fill_packed(row, 4, x0, x1, std::uint8_t((value & 0xF) * 0x11)); break;
        case 8: std::memset(row + x0, int(value & 0xFF), std::size_t(x1 - x0)); break;
        case 16: {
            std::uint8_t px[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
            if (px[0] == px[1]) std::memset(row + 2 * std::size_t(x0), px[0], 2 * std::size_t(x1 - x0));
            else fill_pattern(row + 2 * std::size_t(x0), 2, std::size_t(x1 - x0), px);
            break;
        }
        case 24: {
            std::uint8_t px[3] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16)};
            if (px[0] == px[1] && px[1] == px[2])
                std::memset(row + 3 * std::size_t(x0), px[0], 3 * std::size_t(x1 - x0));
            else fill_pattern(row + 3 * std::size_t(x0), 3, std::size_t(x1 - x0), px);
            break;
        }
        case 32: {
            std::uint8_t px[4];
            std::memcpy(px, &value, 4);
            if (px[0] == px[1] && px[1] == px[2] && px[2] == px[3])
                std::memset(row + 4 * std::size_t(x0), px[0], 4 * std::size_t(x1 - x0));
            else fill_pattern(row + 4 * std::size_t(x0), 4, std::size_t(x1 - x0), px);
            break;
        }
    }
}

SpanPainter::SpanPainter(TBitmap& target, std::uint32_t value)
    : target_(target),
      value_(value),
      width_(target.width()),
      height_(target.height()),
      left_(width_),
      top_(height_),
      right_(0),
      bottom_(0) {}

void SpanPainter::span(std::int64_t y, std::int64_t x0, std::int64_t x1) {
    if (y < 0 || y >= height_) return;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min(x1, width_);
    if (x0 >= x1) return;
    fill_row_span(target_, int(y), int(x0), int(x1), value_);
    left_ = std::min(left_, x0);
    right_ = std::max(right_, x1);
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y + 1);
}

TRect SpanPainter::touched() const {
    if (left_ >= right_ || top_ >= bottom_) return {};
    return {int(left_), int(top_), int(right_), int(bottom_)};
}

}  // namespace gfx
