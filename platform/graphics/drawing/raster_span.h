#pragma once

#include <cstdint>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/drawing/canvas.h"

namespace gfx {

// Writes horizontal runs of one raw pixel value into a bitmap, clipped to it, and keeps the
// bounding box of everything written. Coordinates are 64-bit so that shapes far outside the
// bitmap arrive here unharmed and are cut off in one place.
class SpanPainter {
public:
    SpanPainter(TBitmap& target, std::uint32_t value);

    // Pixels [x0, x1) of row y.
    void span(std::int64_t y, std::int64_t x0, std::int64_t x1);
    void pixel(std::int64_t x, std::int64_t y) { span(y, x, x + 1); }

    std::int64_t width() const { return width_; }
    std::int64_t height() const { return height_; }
    // The part of the bitmap written so far (empty when nothing was).
    TRect touched() const;

private:
    TBitmap& target_;
    std::uint32_t value_;
    std::int64_t width_, height_;
    std::int64_t left_, top_, right_, bottom_;
};

// Sets pixels [x0, x1) of row y, 0 <= x0 < x1 <= width, to a raw value in the bitmap's format.
void fill_row_span(TBitmap& target, int y, int x0, int x1, std::uint32_t value);

}  // namespace gfx
