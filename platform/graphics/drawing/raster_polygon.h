#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics/drawing/raster_span.h"

namespace gfx {

struct Point64 {
    std::int64_t x = 0, y = 0;
    friend bool operator==(const Point64&, const Point64&) = default;
};

// Fills a polygon with integer corners: in each row y the pixels from the ceiling of the left
// crossing up to, not including, the ceiling of the right crossing, an edge covering the rows
// from its upper end up to, not including, its lower end (even-odd rule). Only the rows inside
// the bitmap are visited.
void fill_polygon(SpanPainter& painter, std::span<const Point64> corners);

}  // namespace gfx
