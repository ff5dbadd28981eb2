#include <algorithm>

#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/drawing/pixel_memory.h"

namespace gfx {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionBitFields = 3;

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

}  // namespace

BmpFileParts bmp_file_parts(const TBitmap& bitmap) {
    if (bitmap.origin().rle_file) return {{}, *bitmap.origin().rle_file};
    if (bitmap.empty()) return {};

    const int bpp = bitmap.bits_per_pixel();
    const bool os2 = bitmap.origin().os2;
    const bool direct = bpp == 16 || bpp == 32;
    const bool bitfields = !os2 && direct && (bitmap.origin().bitfields || bitmap.masks() != default_bit_fields(bpp));
    const std::vector<TColor>& palette = bitmap.palette();
    const std::size_t full_table = bpp <= 8 ? std::size_t(1) << bpp : 0;
    // An OS/2 header has no colour count: its table is always full (missing entries black).
    const std::size_t entries = bpp > 8 ? 0 : os2 ? full_table : std::min(palette.size(), full_table);
    const std::size_t entry_size = os2 ? 3 : 4;
    const std::uint32_t header_size = os2 ? kCoreHeaderSize : kInfoHeaderSize;
    const std::size_t pixel_offset = kFileHeaderSize + header_size + (bitfields ? 12 : 0) + entries * entry_size;
    const std::size_t pixel_bytes = bitmap.pixels().size();

    std::vector<std::uint8_t> out(pixel_offset);
    std::uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, std::uint32_t(pixel_offset + pixel_bytes));
    put32(p + 10, std::uint32_t(pixel_offset));
    p += kFileHeaderSize;
    put32(p, header_size);
    const bool top_down = bitmap.row_order() == RowOrder::top_down;
    if (os2) {
        put16(p + 4, std::uint32_t(bitmap.width()));
        put16(p + 6, std::uint32_t(bitmap.height()));
        put16(p + 8, 1);
        put16(p + 10, std::uint32_t(bpp));
    } else {
        put32(p + 4, std::uint32_t(bitmap.width()));
        put32(p + 8, std::uint32_t(top_down ? -bitmap.height() : bitmap.height()));
        put16(p + 12, 1);
        put16(p + 14, std::uint32_t(bpp));
        put32(p + 16, bitfields ? kCompressionBitFields : kCompressionRgb);
        put32(p + 20, std::uint32_t(pixel_bytes));
        put32(p + 24, bitmap.origin().x_pels_per_meter);
        put32(p + 28, bitmap.origin().y_pels_per_meter);
        put32(p + 32, std::uint32_t(entries == full_table ? 0 : entries));
    }
    p += header_size;
    if (bitfields) {
        put32(p, bitmap.masks().red);
        put32(p + 4, bitmap.masks().green);
        put32(p + 8, bitmap.masks().blue);
        p += 12;
    }
    for (std::size_t i = 0; i < entries; ++i, p += entry_size) {
        const TColor c = i < palette.size() ? palette[i] : clBlack;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
    return {std::move(out), std::span<const std::uint8_t>(bitmap.pixels().data(), bitmap.pixels().size())};
}

std::vector<std::uint8_t> rgb24_bmp_headers(int width, int height) {
    const std::uint64_t pixel_bytes = TBitmap::stride_for(std::uint64_t(width), 24) * std::uint64_t(height);
    std::vector<std::uint8_t> out(kFileHeaderSize + kInfoHeaderSize, 0);
    std::uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, std::uint32_t(out.size() + pixel_bytes));
    put32(p + 10, std::uint32_t(out.size()));
    p += kFileHeaderSize;
    put32(p, kInfoHeaderSize);
    put32(p + 4, std::uint32_t(width));
    put32(p + 8, std::uint32_t(height));
    put16(p + 12, 1);
    put16(p + 14, 24);
    put32(p + 16, kCompressionRgb);
    put32(p + 20, std::uint32_t(pixel_bytes));
    return out;
}

std::vector<std::uint8_t> write_bmp(const TBitmap& bitmap) {
    const BmpFileParts parts = bmp_file_parts(bitmap);
    // The rows are appended without being zeroed first.
    std::vector<std::uint8_t> out;
    out.reserve(parts.headers.size() + parts.rest.size());
    advise_huge_pages(out.data(), out.capacity());
    out.insert(out.end(), parts.headers.begin(), parts.headers.end());
    out.insert(out.end(), parts.rest.begin(), parts.rest.end());
    return out;
}

}  // namespace gfx
