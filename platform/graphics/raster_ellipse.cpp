#include "platform/graphics/raster_ellipse.h"

#include <algorithm>
#include <cstdlib>

#include "platform/graphics/raster_stroke.h"

namespace gfx {

namespace {

using Wide = __int128;

// How far (X, Y) lies off the curve, in the units the tracing compares.
Wide off_curve(const EllipseGrid& g, std::int64_t X, std::int64_t Y) {
    Wide v = Wide(g.B) * g.B * X * X + Wide(g.A) * g.A * Y * Y - Wide(g.A) * g.A * g.B * g.B;
    return v < 0 ? -v : v;
}

}  // namespace

EllipseGrid ellipse_grid(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    return {left + right - 1, top + bottom - 1, right - left - 1, bottom - top - 1};
}

std::vector<Point64> trace_quarter(const EllipseGrid& g) {
    std::vector<Point64> points;
    std::int64_t X = g.A % 2, Y = g.B;
    while (X <= g.A && Wide(g.B) * g.B * X < Wide(g.A) * g.A * Y) {
        points.push_back({X, Y});
        if (off_curve(g, X + 2, Y - 2) < off_curve(g, X + 2, Y)) Y -= 2;
        X += 2;
    }
    while (Y >= 0 && X <= g.A) {
        points.push_back({X, Y});
        if (Y < 2) break;
        if (off_curve(g, X + 2, Y - 2) < off_curve(g, X, Y - 2)) X += 2;
        Y -= 2;
    }
    // A box one pixel high (or a curve that ends short of the side) runs along its last row.
    if (!points.empty()) {
        Point64 last = points.back();
        for (std::int64_t x = last.x + 2; x <= g.A; x += 2) points.push_back({x, last.y});
    }
    return points;
}

namespace {

// The whole closed outline in pixels, clockwise from the top.
std::vector<Point64> trace_ring(const EllipseGrid& g) {
    const std::vector<Point64> q = trace_quarter(g);
    std::vector<Point64> ring;
    ring.reserve(q.size() * 4);
    auto px = [&](std::int64_t X) { return (g.cx2 + X) / 2; };
    auto py = [&](std::int64_t Y) { return (g.cy2 - Y) / 2; };
    for (auto it = q.begin(); it != q.end(); ++it) ring.push_back({px(it->x), py(it->y)});
    for (auto it = q.rbegin(); it != q.rend(); ++it) ring.push_back({px(it->x), py(-it->y)});
    for (auto it = q.begin(); it != q.end(); ++it) ring.push_back({px(-it->x), py(-it->y)});
    for (auto it = q.rbegin(); it != q.rend(); ++it) ring.push_back({px(-it->x), py(it->y)});
    // Neighbours that fall on one pixel (the axes of an odd-sized box) are one point.
    std::vector<Point64> unique;
    unique.reserve(ring.size());
    for (const Point64& p : ring)
        if (unique.empty() || !(unique.back() == p)) unique.push_back(p);
    while (unique.size() > 1 && unique.front() == unique.back()) unique.pop_back();
    return unique;
}

}  // namespace

void fill_ellipse_box(SpanPainter& painter, std::int64_t left, std::int64_t top, std::int64_t right,
                      std::int64_t bottom, bool with_outline) {
    if (right <= left || bottom <= top) return;
    const std::int64_t inset = with_outline ? 0 : 1;
    const EllipseGrid g = ellipse_grid(left, top, right, bottom);
    const std::vector<Point64> q = trace_quarter(g);
    // The widest point of each row of the quarter.
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (i + 1 < q.size() && q[i + 1].y == q[i].y) continue;
        const std::int64_t x0 = (g.cx2 - q[i].x) / 2 + inset, x1 = (g.cx2 + q[i].x) / 2 + 1 - inset;
        painter.span((g.cy2 - q[i].y) / 2, x0, x1);
        if (q[i].y != 0) painter.span((g.cy2 + q[i].y) / 2, x0, x1);
    }
}

void outline_ellipse_box(SpanPainter& painter, std::int64_t left, std::int64_t top, std::int64_t right,
                         std::int64_t bottom, int width) {
    if (right <= left || bottom <= top) return;
    const std::vector<Point64> ring = trace_ring(ellipse_grid(left, top, right, bottom));
    draw_polyline(painter, ring, true, width);
}

}  // namespace gfx
