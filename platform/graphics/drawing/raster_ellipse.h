#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/drawing/raster_polygon.h"

namespace gfx {

// The ellipse that fits the box [left, right) x [top, bottom), traced on the pixel grid the way
// GDI traces it. Distances are kept in half pixels from the centre so that boxes of even and odd
// size share one rule: a point (X, Y) of the upper right quarter stands for the pixel
// ((cx2 + X) / 2, (cy2 - Y) / 2), and the curve is B^2 X^2 + A^2 Y^2 = A^2 B^2.
struct EllipseGrid {
    std::int64_t cx2, cy2;  // twice the centre
    std::int64_t A, B;      // twice the half-axes: box width - 1, box height - 1
};

EllipseGrid ellipse_grid(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);

// The points of the upper right quarter from the top (X smallest) to the right end (Y smallest),
// each a step of one pixel from the last, traced upwards from the right end: while the curve is
// steeper than 45 degrees the next row's point moves one column in once the two candidate
// columns' curve values B^2 X^2 + A^2 Y^2 - A^2 B^2 sum to zero or more (on a tie it moves in),
// afterwards the next column's point chooses between two rows, the nearer to the curve by the
// size of that value (the upper one on a tie). A very tall,
// narrow curve ends below the top of its box: its middle column's run is cut short, as the
// platform cuts it. Walks every point: only for boxes of moderate size.
std::vector<Point64> trace_quarter(const EllipseGrid& grid);

// The whole closed outline of the ellipse with the traced quarter `quarter`, in pixels, clockwise
// from the top, each point one pixel from the next (into `ring`, whose memory is reused).
void trace_ring(const EllipseGrid& grid, const std::vector<Point64>& quarter, std::vector<Point64>& ring);

// Fills the ellipse that fits the box [left, right) x [top, bottom): in each row the pixels from
// its leftmost to its rightmost traced point, those two included only `with_outline`.
void fill_ellipse_box(SpanPainter& painter, std::int64_t left, std::int64_t top, std::int64_t right,
                      std::int64_t bottom, bool with_outline);

// The outline of that ellipse with a pen `width` pixels wide.
void outline_ellipse_box(SpanPainter& painter, std::int64_t left, std::int64_t top, std::int64_t right,
                         std::int64_t bottom, int width);

// The ellipse of that box filled (when `fill` is given) and outlined with a pen `width` pixels
// wide: the pixels of fill_ellipse_box without the outline's own pixels and then
// outline_ellipse_box over it, each row written once where it can be.
void draw_ellipse_box(SpanPainter* fill, SpanPainter& outline, std::int64_t left, std::int64_t top, std::int64_t right,
                      std::int64_t bottom, int width);

}  // namespace gfx
