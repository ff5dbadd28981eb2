#include "platform/graphics/drawing/raster_ellipse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/drawing/raster_ellipse_ring.h"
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

void trace_ring(const EllipseGrid& g, const std::vector<Point64>& q, std::vector<Point64>& ring) {
    ring.resize(q.size() * 4);
    auto px = [&](std::int64_t X) { return (g.cx2 + X) / 2; };
    auto py = [&](std::int64_t Y) { return (g.cy2 - Y) / 2; };
    Point64* out = ring.data();
    for (auto it = q.begin(); it != q.end(); ++it) *out++ = {px(it->x), py(it->y)};
    for (auto it = q.rbegin(); it != q.rend(); ++it) *out++ = {px(it->x), py(-it->y)};
    for (auto it = q.begin(); it != q.end(); ++it) *out++ = {px(-it->x), py(-it->y)};
    for (auto it = q.rbegin(); it != q.rend(); ++it) *out++ = {px(-it->x), py(it->y)};
    // Neighbours that fall on one pixel (the axes of an odd-sized box) are one point.
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
}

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

// The interior of a traceable ellipse with the traced quarter `q`, `inset` pixels in from its
// outline on either side: the run from the widest point of each row of the quarter to its
// mirror image.
template <class Row>
void traced_fill_rows(const EllipseGrid& g, const std::vector<Point64>& q, std::int64_t inset, Row row) {
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (i + 1 < q.size() && q[i + 1].y == q[i].y) continue;
        const std::int64_t x0 = (g.cx2 - q[i].x) / 2 + inset, x1 = (g.cx2 + q[i].x) / 2 + 1 - inset;
        row((g.cy2 - q[i].y) / 2, x0, x1);
        if (q[i].y != 0) row((g.cy2 + q[i].y) / 2, x0, x1);
    }
}

// The outline's runs of one row, in order from the left, those that meet joined.
int ordered_sides(const std::array<RowRun, 2>& sides, RowRun out[2]) {
    RowRun a = sides[0], b = sides[1];
    if (a.empty()) std::swap(a, b);
    if (a.empty()) return 0;
    if (b.empty()) {
        out[0] = a;
        return 1;
    }
    if (b.x0 <= a.x1 && a.x0 <= b.x1) {
        out[0] = {std::min(a.x0, b.x0), std::max(a.x1, b.x1)};
        return 1;
    }
    if (b.x0 < a.x0) std::swap(a, b);
    out[0] = a;
    out[1] = b;
    return 2;
}

// draw_ellipse_box for a traceable ellipse and a pen up to kMostStampedWidth wide: each row
// written once, from left to right, the interior only where the outline leaves it.
void draw_traced_ellipse(SpanPainter* fill, SpanPainter& outline, const EllipseGrid& g, int width) {
    const std::vector<Point64> q = trace_quarter(g);
    thread_local RingRows rows;
    trace_ring_rows(g, q, width, outline.height(), rows);
    if (rows.first >= rows.last) return;
    thread_local std::vector<RowRun> inside;
    inside.assign(fill ? std::size_t(rows.last - rows.first) : 0, {});
    if (fill)
        traced_fill_rows(g, q, 1, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
            if (y < rows.first || y >= rows.last) return;
            inside[std::size_t(y - rows.first)] = {x0, x1};
        });
    // The runs of a batch of rows are worked out first and then handed over, the interior's and
    // then the outline's: they never overlap, and the rows just filled are still in the cache when
    // their outline runs arrive. Writing each run as it is found interleaves the work on the rows'
    // shape with long runs of stores, which it then waits behind.
    constexpr std::int64_t kBatchRows = 32;
    RowSpan interior_runs[3 * kBatchRows], outline_runs[2 * kBatchRows];
    for (std::int64_t batch = rows.first; batch < rows.last; batch += kBatchRows) {
        std::size_t interiors = 0, outlines = 0;
        for (std::int64_t y = batch; y < std::min(rows.last, batch + kBatchRows); ++y) {
            const std::size_t r = std::size_t(y - rows.first);
            RowRun ring[2];
            const int count = ordered_sides(rows.sides[r], ring);
            const RowRun interior = fill ? inside[r] : RowRun{};
            // The interior runs from `from` on, up to each outline run and on after it.
            std::int64_t from = interior.x0;
            for (int k = 0; k < count; ++k) {
                const std::int64_t to = std::min(interior.x1, ring[k].x0);
                if (from < to) interior_runs[interiors++] = {y, from, to};
                from = std::max(from, ring[k].x1);
                outline_runs[outlines++] = {y, ring[k].x0, ring[k].x1};
            }
            if (from < interior.x1) interior_runs[interiors++] = {y, from, interior.x1};
        }
        if (fill) fill->spans({interior_runs, interiors}, 0, 0);
        outline.spans({outline_runs, outlines}, 0, 0);
    }
    for (const RowSpan& s : rows.apart) outline.span(s.y, s.x0, s.x1);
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
    traced_fill_rows(g, trace_quarter(g), inset,
                     [&](std::int64_t y, std::int64_t x0, std::int64_t x1) { painter.span(y, x0, x1); });
}

void outline_ellipse_box(SpanPainter& painter, std::int64_t left, std::int64_t top, std::int64_t right,
                         std::int64_t bottom, int width) {
    if (right <= left || bottom <= top) return;
    const EllipseGrid g = ellipse_grid(left, top, right, bottom);
    if (traceable(g)) {
        const std::vector<Point64> q = trace_quarter(g);
        if (width > kMostStampedWidth) {
            std::vector<Point64> ring;
            trace_ring(g, q, ring);
            draw_polyline(painter, ring, true, width);
            return;
        }
        thread_local RingRows rows;
        trace_ring_rows(g, q, width, painter.height(), rows);
        for (std::int64_t y = rows.first; y < rows.last; ++y)
            for (const RowRun& run : rows.sides[std::size_t(y - rows.first)])
                if (!run.empty()) painter.span(y, run.x0, run.x1);
        for (const RowSpan& s : rows.apart) painter.span(s.y, s.x0, s.x1);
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

void draw_ellipse_box(SpanPainter* fill, SpanPainter& outline, std::int64_t left, std::int64_t top, std::int64_t right,
                      std::int64_t bottom, int width) {
    if (right <= left || bottom <= top) return;
    const EllipseGrid g = ellipse_grid(left, top, right, bottom);
    if (traceable(g) && width <= kMostStampedWidth) {
        draw_traced_ellipse(fill, outline, g, width);
        return;
    }
    // Otherwise the fill and then the outline, written together row by row where the pen's runs
    // join into a few per row as they come: a large ellipse's outline pixels would otherwise land
    // in rows the fill has long pushed out of the cache. A wider pen is written at once.
    if (!fill) {
        outline_ellipse_box(outline, left, top, right, bottom, width);
        return;
    }
    if (width <= kMostStampedWidth) {
        fill->keep_spans();
        outline.keep_spans();
    }
    fill_ellipse_box(*fill, left, top, right, bottom, false);
    outline_ellipse_box(outline, left, top, right, bottom, width);
    write_kept_spans(*fill, outline);
}

}  // namespace gfx
