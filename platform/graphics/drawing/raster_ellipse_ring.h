#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/drawing/raster_ellipse.h"

namespace gfx {

// Pixels [x0, x1) of a row; empty while x0 >= x1.
struct RowRun {
    std::int64_t x0 = 0, x1 = 0;
    bool empty() const { return x0 >= x1; }
};

// The rows [first, last) of a traceable ellipse's outline drawn with a pen up to
// kMostStampedWidth wide.
struct RingRows {
    std::int64_t first = 0, last = 0;
    std::vector<Point64> ring;  // the points of the ring, kept here for their memory
    // By row from `first`: the outline's run on the left and on the right of the ring.
    std::vector<std::array<RowRun, 2>> sides;
    // Runs that met neither side's run of their row so far when they came (none for the pens
    // and boxes tried, but nothing rules them out).
    std::vector<RowSpan> apart;
};

// Traces the outline of the ellipse with the traced quarter `q` into `rows`, those of the rows
// [0, height) it can reach: the pixels of draw_polyline along the closed ring, whose points
// are each one pixel from the next. The stamps of each few points, joined, are joined into the
// run their half of the ring has so far in each row, so a row ends with a run a side instead
// of a few for every point that reaches it.
void trace_ring_rows(const EllipseGrid& g, const std::vector<Point64>& q, int width, std::int64_t height,
                     RingRows& rows);

}  // namespace gfx
