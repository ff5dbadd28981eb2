#include "platform/graphics/drawing/raster_ellipse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/graphics/drawing/raster_stroke.h"

namespace gfx {

namespace {

using Wide = __int128;

// B^2 X^2 + A^2 Y^2 - A^2 B^2: negative inside the curve, positive outside.
template <class Int>
Int curve_value(const EllipseGrid& g, std::int64_t X, std::int64_t Y) {
    return Int(g.B) * g.B * X * X + Int(g.A) * g.A * Y * Y - Int(g.A) * g.A * g.B * g.B;
}

// How far (X, Y) lies off the curve, in the units the tracing compares.
template <class Int>
Int off_curve(const EllipseGrid& g, std::int64_t X, std::int64_t Y) {
    const Int v = curve_value<Int>(g, X, Y);
    return v < 0 ? -v : v;
}

// trace_quarter in Int, which must hold a few times A^2 B^2.
template <class Int>
std::vector<Point64> trace_quarter_in(const EllipseGrid& g) {
    std::vector<Point64> points;
    std::int64_t X = g.A, Y = g.B % 2;
    // Up from the right end, a row at a time, while the curve is steep. The next row's point
    // moves one column in when the two candidates' curve values sum to zero or more (a tie moves
    // it: the middle pair of a box 4 pixels wide narrows at the row where the sum is exactly 0);
    // in the middle column pair of an odd-sized box (X = 1) that means once the point itself lies
    // on or outside the curve, where the trace leaves the quarter and ends.
    while (Y <= g.B && (Int(g.A) * g.A * (Y + 1) < Int(g.B) * g.B * X || g.A == 0)) {
        points.push_back({X, Y});
        const bool can_move_in = X >= 2 || g.A >= 3;
        if (can_move_in && curve_value<Int>(g, X - 2, Y + 2) + curve_value<Int>(g, X, Y + 2) >= 0) X -= 2;
        Y += 2;
    }
    // Then a column at a time towards the middle, the row above taken when nearer or as near.
    // A tall, narrow curve reaches its middle column here below the top of its box: the rows
    // above that point are never reached.
    while (X >= 0 && Y <= g.B) {
        points.push_back({X, Y});
        if (X < 2) break;
        if (off_curve<Int>(g, X - 2, Y + 2) <= off_curve<Int>(g, X - 2, Y)) Y += 2;
        X -= 2;
    }
    std::reverse(points.begin(), points.end());
    return points;
}

}  // namespace

EllipseGrid ellipse_grid(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    return {left + right - 1, top + bottom - 1, right - left - 1, bottom - top - 1};
}

std::vector<Point64> trace_quarter(const EllipseGrid& g) {
    // In boxes up to 2^15 pixels a side every term the trace sums is under 2^61.
    constexpr std::int64_t kAxesFor64Bits = std::int64_t(1) << 15;
    if (g.A < kAxesFor64Bits && g.B < kAxesFor64Bits) return trace_quarter_in<std::int64_t>(g);
    return trace_quarter_in<Wide>(g);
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
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    return ring;
}

}  // namespace

namespace {

// Boxes whose traced quarter would have more points than this are not traced point by point:
// only the rows inside the bitmap are worked out, each on its own (see huge_ellipse_rows).
constexpr std::int64_t kMaxTracedAxes = std::int64_t(1) << 18;

bool traceable(const EllipseGrid& g) { return g.A + g.B <= kMaxTracedAxes; }

// For a box too large to trace: each row of the bitmap that meets the ellipse, with the
// half-width of the curve in half pixels there (X of the right half) and at the row's outer edge.
template <class Row>
void huge_ellipse_rows(const SpanPainter& painter, const EllipseGrid& g, std::int64_t pad, Row row) {
    const long double A = (long double)g.A, B = (long double)g.B;
    auto half_width = [&](long double Y) -> long double {
        if (Y >= B) return 0;
        return A * std::sqrt(1.0L - (Y / B) * (Y / B));
    };
    const std::int64_t first = std::max<std::int64_t>(-pad, (g.cy2 - g.B) / 2);
    const std::int64_t last = std::min<std::int64_t>(painter.height() + pad, (g.cy2 + g.B) / 2 + 1);
    for (std::int64_t y = first; y < last; ++y) {
        const long double Y = std::fabs((long double)(g.cy2 - 2 * y));
        const long double inner = half_width(Y), outer = half_width(std::min(B, Y + 1));
        row(y, std::int64_t(std::llround(inner)), std::int64_t(std::llround(outer)));
    }
}

// The outline of a traceable ellipse with a pen up to kMostStampedWidth wide: the pixels of
// draw_polyline along its closed ring, whose points are each one pixel from the next. Each
// point's stamp is joined into the span its half of the ring has so far in each row, so a row
// ends with a span for each side instead of a few for every point that reaches it.
void outline_ring_rows(SpanPainter& painter, const EllipseGrid& g, int width) {
    const std::vector<Point64> ring = trace_ring(g);
    const std::size_t n = ring.size();
    // A one-pixel pen leaves each point's own pixel, as its one-pixel lines from point to point
    // do; a ring of one point has no line.
    const RowSpan dot[1] = {{0, 0, 1}};
    if (width <= 1 && n < 2) return;
    const std::int64_t reach = width + 2;  // no stamp reaches farther from its point
    const std::int64_t first = std::max<std::int64_t>(0, (g.cy2 - g.B) / 2 - reach);
    const std::int64_t last = std::min<std::int64_t>(painter.height(), (g.cy2 + g.B) / 2 + 1 + reach);
    if (first >= last) return;
    struct Side {
        std::int64_t x0 = 0, x1 = 0;  // empty while x0 == x1
    };
    thread_local std::vector<std::array<Side, 2>> rows;
    rows.assign(std::size_t(last - first), {});
    // Spans that neither meet nor overlap their side's span so far in their row.
    std::vector<RowSpan> apart;
    std::span<const RowSpan> stamps[9];
    for (std::size_t i = 0; i < n; ++i) {
        const Point64 a = ring[i], b = ring[i + 1 < n ? i + 1 : 0];
        if (a.y + reach < first || a.y - reach >= last) continue;
        const std::int64_t direction = (b.y - a.y + 1) * 3 + (b.x - a.x + 1);
        std::span<const RowSpan>& stamp = stamps[direction];
        if (stamp.empty()) stamp = width <= 1 ? std::span<const RowSpan>(dot) : step_stamp(b.x - a.x, b.y - a.y, width);
        const int side = 2 * a.x < g.cx2 ? 0 : 1;
        for (const RowSpan& s : stamp) {
            const std::int64_t y = a.y + s.y;
            if (y < first || y >= last) continue;
            const std::int64_t x0 = a.x + s.x0, x1 = a.x + s.x1;
            Side& row = rows[std::size_t(y - first)][side];
            if (row.x0 == row.x1) {
                row = {x0, x1};
            } else if (x0 <= row.x1 && row.x0 <= x1) {
                row.x0 = std::min(row.x0, x0);
                row.x1 = std::max(row.x1, x1);
            } else {
                apart.push_back({y, x0, x1});
            }
        }
    }
    for (std::int64_t y = first; y < last; ++y)
        for (const Side& side : rows[std::size_t(y - first)])
            if (side.x0 != side.x1) painter.span(y, side.x0, side.x1);
    for (const RowSpan& s : apart) painter.span(s.y, s.x0, s.x1);
}

}  // namespace

void fill_ellipse_box(SpanPainter& painter, std::int64_t left, std::int64_t top, std::int64_t right,
                      std::int64_t bottom, bool with_outline) {
    if (right <= left || bottom <= top) return;
    const std::int64_t inset = with_outline ? 0 : 1;
    const EllipseGrid g = ellipse_grid(left, top, right, bottom);
    if (!traceable(g)) {
        huge_ellipse_rows(painter, g, 0, [&](std::int64_t y, std::int64_t inner, std::int64_t) {
            painter.span(y, (g.cx2 - inner) / 2 + inset, (g.cx2 + inner) / 2 + 1 - inset);
        });
        return;
    }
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
    const EllipseGrid g = ellipse_grid(left, top, right, bottom);
    if (traceable(g)) {
        if (width <= kMostStampedWidth) outline_ring_rows(painter, g, width);
        else draw_polyline(painter, trace_ring(g), true, width);
        return;
    }
    // Every outline pixel of the visible rows, each with the pen's blob.
    const std::int64_t pad = width + 2;
    huge_ellipse_rows(painter, g, pad, [&](std::int64_t y, std::int64_t inner, std::int64_t outer) {
        for (int side : {-1, 1}) {
            std::int64_t a = (g.cx2 + side * inner) / 2, b = (g.cx2 + side * outer) / 2;
            if (a > b) std::swap(a, b);
            a = std::max(a, -pad);
            b = std::min(b, painter.width() + pad);
            for (std::int64_t x = a; x <= b; ++x) {
                if (width <= 1) painter.pixel(x, y);
                else draw_pen_dot(painter, {x, y}, width);
            }
        }
    });
}

}  // namespace gfx
