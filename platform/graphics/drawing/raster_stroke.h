#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/drawing/raster_polygon.h"

namespace gfx {

// A line one pixel wide from `from` up to, not including, `to`.
void draw_thin_line(SpanPainter& painter, Point64 from, Point64 to);

// The round blob a wide pen leaves at an end or a corner of a line: the pixels of the ellipse
// that fits the square of `width` pixels whose centre is `at`.
void draw_pen_dot(SpanPainter& painter, Point64 at, int width);

// The straight part of a wide line between two points, without its round ends.
void draw_wide_segment_body(SpanPainter& painter, Point64 from, Point64 to, int width);

// Pens up to this width draw the one-pixel steps of a chain with a stamp (see step_stamp).
constexpr int kMostStampedWidth = 64;

// The pixels a pen `width` wide (2 to kMostStampedWidth) leaves for the point (0, 0) of a chain
// whose next point is the neighbour (dx, dy), as spans: the blob at the point and the body of the
// step. Kept for the width last asked for: a curve's outline is a chain of thousands of such
// steps in eight directions.
const std::vector<RowSpan>& step_stamp(std::int64_t dx, std::int64_t dy, int width);

// A chain of lines with a pen `width` pixels wide (1 or less: a one-pixel line), closed back to
// the first point when `closed`; wide pens round every end and corner.
void draw_polyline(SpanPainter& painter, std::span<const Point64> points, bool closed, int width);

}  // namespace gfx
