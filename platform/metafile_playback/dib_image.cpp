/*
 * Turns device-independent bitmaps held in a metafile record into Qt images. Both entry points
 * only describe where the header, pixels and end lie; `decode` then reads the bitmap, checks its
 * size, charges the work and converts it. Undecodable data gives an empty `DibImage`, while an
 * oversized bitmap throws.
 */
#include "platform/metafile_playback/dib_image.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/graphics/bitmap_files/dib.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/work_budget.h"

namespace playback {
namespace {

// The largest bitmap a record may draw or make a brush of, in pixels: 256 MiB as 32-bit pixels.
// A few bytes of run-length data or a 1-bit bitmap widen to far more than they take in the file;
// a larger one fails the picture as a failed allocation would.
constexpr std::uint64_t kLargestDibPixels = std::uint64_t(1) << 26;

// Stores pixel values unconverted and leaves the colours to the table, which has two to the power
// of the depth entries: 16 for a 4-bit bitmap.
QImage indexed_image(const gfx::TBitmap& b) {
    QImage out(b.width(), b.height(), QImage::Format_Indexed8);
    if (out.isNull()) return out;
    QList<QRgb> table(qsizetype(1) << b.bits_per_pixel());
    for (qsizetype i = 0; i < table.size(); ++i) {
        const gfx::TColor c = b.color_of(std::uint32_t(i));
        table[i] = qRgb(c.r, c.g, c.b);
    }
    out.setColorTable(table);
    for (int y = 0; y < b.height(); ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < b.width(); ++x) row[x] = uchar(b.pixel(x, y));
    }
    return out;
}

QImage to_image(const gfx::TBitmap& b, bool with_alpha, DibPixels pixels) {
    // Above 8 bits a request for `indexed` falls through to the widened form, since an Indexed8
    // image holds at most 256 colours.
    if (pixels == DibPixels::indexed && b.bits_per_pixel() <= 8) return indexed_image(b);
    const bool alpha = with_alpha && b.bits_per_pixel() == 32;
    QImage out(b.width(), b.height(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull()) return out;
    std::vector<QRgb> table;
    if (b.bits_per_pixel() <= 8) {
        table.resize(std::size_t(1) << b.bits_per_pixel(), qRgb(0, 0, 0));
        for (std::size_t i = 0; i < table.size(); ++i) {
            const gfx::TColor c = b.color_of(std::uint32_t(i));
            table[i] = qRgb(c.r, c.g, c.b);
        }
    }
    for (int y = 0; y < b.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            const std::uint32_t v = b.pixel(x, y);
            if (!table.empty()) {
                // A pixel value past the table takes entry 0 instead of reading out of bounds.
                row[x] = table[v < table.size() ? v : 0];
            } else {
                const gfx::TColor c = b.color_of(v);
                // Alpha comes from the raw value's top byte: 0x80 there gives 128.
                row[x] = alpha ? qRgba(c.r, c.g, c.b, int(v >> 24)) : qRgb(c.r, c.g, c.b);
            }
        }
    }
    return out;
}

DibImage decode(std::span<const std::uint8_t> bytes, const gfx::DibLayout& layout, bool with_alpha, DibPixels pixels) {
    try {
        const gfx::MemorySource source(bytes);
        const gfx::DibResult r = gfx::read_dib(source, layout);
        if (r.bitmap.empty()) return {};
        // Both factors are widened first so the product can't overflow 32 bits. 8192 by 8192 is
        // exactly the limit and passes; one more row throws.
        const std::uint64_t count = std::uint64_t(r.bitmap.width()) * std::uint64_t(r.bitmap.height());
        // The handler below catches only `DecodeError`, so this reaches the caller.
        if (count > kLargestDibPixels) throw std::bad_alloc();
        gfx::charge_work(count);
        return {to_image(r.bitmap, with_alpha, pixels), r.bitmap.bits_per_pixel(),
                r.bitmap.row_order() == gfx::RowOrder::bottom_up};
    } catch (const gfx::DecodeError&) {
        return {};
    }
}

}  // namespace

DibImage dib_image(std::span<const std::uint8_t> record, std::uint64_t header_offset, std::uint64_t header_size,
                   std::uint64_t bits_offset, std::uint64_t bits_size, bool with_alpha, DibPixels pixels) {
    if (header_size == 0 || header_offset >= record.size() || bits_offset > record.size()) return {};
    gfx::DibLayout layout;
    layout.header_offset = header_offset;
    layout.pixel_offset = bits_offset;
    // Each size is cut to the record's length before the addition, so a huge one can't wrap the
    // sum. In a 100-byte record, offset 60 with size 0xFFFFFFFF gives 160, then 100.
    const std::uint64_t bits_end =
        std::min<std::uint64_t>(record.size(), bits_offset + std::min<std::uint64_t>(bits_size, record.size()));
    const std::uint64_t header_end =
        std::min<std::uint64_t>(record.size(), header_offset + std::min<std::uint64_t>(header_size, record.size()));
    // Header and pixels may come in either order, so the later end bounds both.
    layout.end = std::max(bits_end, header_end);
    return decode(record, layout, with_alpha, pixels);
}

// With no sizes given, the bitmap may extend to the record's end; `pixel_offset` keeps its
// default.
DibImage packed_dib_image(std::span<const std::uint8_t> record, std::uint64_t offset, DibPixels pixels) {
    if (offset >= record.size()) return {};
    gfx::DibLayout layout;
    layout.header_offset = offset;
    layout.end = record.size();
    return decode(record, layout, false, pixels);
}

}  // namespace playback
