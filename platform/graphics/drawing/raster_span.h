#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/drawing/canvas.h"
#include "platform/graphics/drawing/raster_fill.h"

namespace gfx {

// Pixels [x0, x1) of row y.
struct RowSpan {
    std::int64_t y, x0, x1;
};

// Writes horizontal runs of one raw pixel value into a bitmap, clipped to it, and keeps the
// bounding box of everything written. Coordinates are 64-bit so that shapes far outside the
// bitmap arrive here unharmed and are cut off in one place.
class SpanPainter {
public:
    SpanPainter(TBitmap& target, std::uint32_t value);
    SpanPainter(const SpanPainter&) = delete;
    SpanPainter& operator=(const SpanPainter&) = delete;
    ~SpanPainter();

    // Pixels [x0, x1) of row y.
    void span(std::int64_t y, std::int64_t x0, std::int64_t x1);
    void pixel(std::int64_t x, std::int64_t y) { span(y, x, x + 1); }
    // The spans of a shape, each moved by (dx, dy).
    void spans(std::span<const RowSpan> shape, std::int64_t dx, std::int64_t dy);

    // From here on spans are kept, clipped, instead of written, until write_kept_spans.
    void keep_spans();

    std::int64_t width() const { return width_; }
    std::int64_t height() const { return height_; }
    // The part of the bitmap written (or kept) so far (empty when nothing was).
    TRect touched() const;

    struct KeptSpan {
        std::int32_t y, x0, x1;
    };

private:
    friend void write_kept_spans(SpanPainter& under, SpanPainter& over);

    TBitmap& target_;
    std::uint32_t value_;
    std::int64_t width_, height_;
    std::int64_t left_, top_, right_, bottom_;
    RunStores stores_;
    bool keeping_ = false;
    std::vector<KeptSpan> kept_;
    // The index in kept_ of the last span kept for a row, by the row's number modulo 256 (more
    // rows than a pen 64 pixels wide reaches at once).
    std::array<std::uint32_t, 256> last_kept_{};

    void keep(std::int64_t y, std::int64_t x0, std::int64_t x1);
    // Clips the span to the bitmap; false when nothing of it is left.
    bool clip(std::int64_t y, std::int64_t& x0, std::int64_t& x1) const;
    // Clips the span to the bitmap and writes or keeps what is left; false when nothing is.
    bool put(std::int64_t y, std::int64_t& x0, std::int64_t& x1);
};

// Writes the spans two painters kept, row by row: in each row those of `under` and then those of
// `over`. The pixels are those of writing all of `under` and then all of `over`, but each row is
// visited once, so the second shape's pixels land in rows that are still in the cache (a filled
// shape and its outline). Both painters write at once afterwards.
void write_kept_spans(SpanPainter& under, SpanPainter& over);

// Inline: shapes hand over thousands of short spans, an ellipse's outline two a row.
inline bool SpanPainter::clip(std::int64_t y, std::int64_t& x0, std::int64_t& x1) const {
    if (y < 0 || y >= height_) return false;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min(x1, width_);
    return x0 < x1;
}

inline bool SpanPainter::put(std::int64_t y, std::int64_t& x0, std::int64_t& x1) {
    if (!clip(y, x0, x1)) return false;
    if (keeping_) keep(y, x0, x1);
    else fill_row_span(target_, int(y), int(x0), int(x1), value_, stores_);
    return true;
}

inline void SpanPainter::span(std::int64_t y, std::int64_t x0, std::int64_t x1) {
    if (!put(y, x0, x1)) return;
    left_ = std::min(left_, x0);
    right_ = std::max(right_, x1);
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y + 1);
}

}  // namespace gfx
