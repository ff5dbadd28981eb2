#include "platform/graphics/drawing/bitmap.h"

#include "platform/graphics/drawing/raster_fill.h"

#include <bit>
#include <cstring>
#include <limits>

namespace gfx {

namespace {

// Rescales a channel value of `from` bits to `to` bits as the platform shows it: a wider value
// keeps its top bits, a narrower one is followed by a second copy of itself (and no more).
std::uint32_t rescale_channel(std::uint32_t v, int from, int to) {
    if (from >= to) return v >> (from - to);
    const int rest = to - 2 * from;
    return (v << (to - from)) | (rest >= 0 ? v << rest : v >> -rest);
}

// Scales a masked channel value to 8 bits. The platform shows a 16-bit pixel's channels of fewer
// than 5 bits through 5 bits; wider ones (a 5-6-5 green) keep every bit.
std::uint8_t expand_channel(std::uint32_t value, std::uint32_t mask, int bits_per_pixel) {
    if (mask == 0) return 0;
    int bits = std::popcount(mask);
    std::uint32_t v = (value & mask) >> std::countr_zero(mask);
    if (bits_per_pixel == 16 && bits < 5) {
        v = rescale_channel(v, bits, 5);
        bits = 5;
    }
    return std::uint8_t(rescale_channel(v, bits, 8));
}

std::uint32_t pack_channel(std::uint8_t c, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    std::uint32_t v = bits >= 8 ? std::uint32_t(c) << (bits - 8) : std::uint32_t(c) >> (8 - bits);
    return (v << shift) & mask;
}

}  // namespace

BitFields default_bit_fields(int bits_per_pixel) {
    if (bits_per_pixel == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    if (bits_per_pixel == 32) return {0xFF0000, 0x00FF00, 0x0000FF, 0};
    return {};
}

std::uint64_t TBitmap::stride_for(std::uint64_t width, int bits_per_pixel) {
    if (width > (std::numeric_limits<std::uint64_t>::max() - 31) / 32) return 0;
    return ((width * std::uint64_t(bits_per_pixel) + 31) / 32) * 4;
}

TBitmap::TBitmap(int width, int height, int bits_per_pixel, std::vector<TColor> palette, BitFields masks,
                 RowOrder order)
    : width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      bits_per_pixel_(bits_per_pixel),
      order_(order),
      palette_(std::move(palette)),
      masks_(masks) {
    if ((bits_per_pixel_ == 16 || bits_per_pixel_ == 32) && masks_ == BitFields{})
        masks_ = default_bit_fields(bits_per_pixel_);
    stride_ = std::size_t(stride_for(std::uint64_t(width_), bits_per_pixel_));
    if (!empty()) pixels_.resize(stride_ * std::size_t(height_));
}

std::uint32_t TBitmap::pixel(int x, int y) const {
    const std::uint8_t* r = row(y);
    switch (bits_per_pixel_) {
        case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4: return (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
        case 8: return r[x];
        case 16: return std::uint32_t(r[2 * x] | (r[2 * x + 1] << 8));
        case 24:
            return std::uint32_t(r[3 * x]) | (std::uint32_t(r[3 * x + 1]) << 8) | (std::uint32_t(r[3 * x + 2]) << 16);
        case 32: {
            std::uint32_t v;
            std::memcpy(&v, r + 4 * x, 4);
            return v;
        }
    }
    return 0;
}

void TBitmap::set_pixel(int x, int y, std::uint32_t value) {
    std::uint8_t* r = row(y);
    switch (bits_per_pixel_) {
        case 1: {
            std::uint8_t bit = std::uint8_t(0x80 >> (x & 7));
            r[x >> 3] = (value & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit);
            break;
        }
        case 4: {
            std::uint8_t& b = r[x >> 1];
            b = (x & 1) ? std::uint8_t((b & 0xF0) | (value & 0xF)) : std::uint8_t((b & 0x0F) | ((value & 0xF) << 4));
            break;
        }
        case 8: r[x] = std::uint8_t(value); break;
        case 16:
            r[2 * x] = std::uint8_t(value);
            r[2 * x + 1] = std::uint8_t(value >> 8);
            break;
        case 24:
            r[3 * x] = std::uint8_t(value);
            r[3 * x + 1] = std::uint8_t(value >> 8);
            r[3 * x + 2] = std::uint8_t(value >> 16);
            break;
        case 32: std::memcpy(r + 4 * x, &value, 4); break;
    }
}

void TBitmap::fill(std::uint32_t value) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) set_pixel(x, y, value);
}

TColor TBitmap::color_of(std::uint32_t value) const {
    if (bits_per_pixel_ <= 8) return value < palette_.size() ? palette_[value] : clBlack;
    if (bits_per_pixel_ == 24) return TColor::from_rgb(value & 0xFFFFFF);
    return {expand_channel(value, masks_.red, bits_per_pixel_), expand_channel(value, masks_.green, bits_per_pixel_),
            expand_channel(value, masks_.blue, bits_per_pixel_)};
}

std::uint32_t TBitmap::value_of(TColor color) const {
    if (bits_per_pixel_ == 24) return color.rgb();
    if (bits_per_pixel_ > 8)
        return pack_channel(color.r, masks_.red) | pack_channel(color.g, masks_.green) |
               pack_channel(color.b, masks_.blue);
    std::uint32_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        int dr = int(palette_[i].r) - color.r, dg = int(palette_[i].g) - color.g, db = int(palette_[i].b) - color.b;
        int d = dr * dr + dg * dg + db * db;
        if (d < best_distance) {
            best_distance = d;
            best = std::uint32_t(i);
            if (d == 0) break;
        }
    }
    return best;
}

const std::vector<TColor>& initial_palette() {
    static const std::vector<TColor> table = [] {
        std::vector<TColor> t(256);
        const std::uint32_t low[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                       0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
        const std::uint32_t high[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                        0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        for (int i = 0; i < 10; ++i) t[i] = TColor::from_rgb(low[i]);
        for (int i = 10; i < 246; ++i)
            t[i] = {std::uint8_t((i % 8) * 32), std::uint8_t(((i / 8) % 8) * 32), std::uint8_t((i / 64) * 64)};
        for (int i = 0; i < 10; ++i) t[246 + i] = TColor::from_rgb(high[i]);
        return t;
    }();
    return table;
}

TBitmap make_initial_bitmap() { return make_white_bitmap(361, 361, 8); }

TBitmap make_white_bitmap(int width, int height, int bits_per_pixel) {
    std::vector<TColor> palette;
    if (bits_per_pixel == 1) palette = {clBlack, clWhite};
    if (bits_per_pixel == 4)
        for (std::uint32_t c : {0x000000u, 0x800000u, 0x008000u, 0x808000u, 0x000080u, 0x800080u, 0x008080u, 0xC0C0C0u,
                                0x808080u, 0xFF0000u, 0x00FF00u, 0xFFFF00u, 0x0000FFu, 0xFF00FFu, 0x00FFFFu, 0xFFFFFFu})
            palette.push_back(TColor::from_rgb(c));
    if (bits_per_pixel == 8) palette = initial_palette();
    TBitmap bitmap(width, height, bits_per_pixel, std::move(palette));
    std::memset(bitmap.pixels().data(), 0, bitmap.pixels().size());
    if (bits_per_pixel <= 8) {
        // Every index bit set is the last table entry, white in each of these tables.
        const std::size_t used = (std::size_t(width) * std::size_t(bits_per_pixel) + 7) / 8;
        for (int y = 0; y < height; ++y) std::memset(bitmap.row(y), 0xFF, used);
    } else {
        const std::uint32_t white = bitmap.value_of(clWhite);
        for (int y = 0; y < height; ++y) fill_row_span(bitmap, y, 0, width, white);
    }
    return bitmap;
}

}  // namespace gfx
