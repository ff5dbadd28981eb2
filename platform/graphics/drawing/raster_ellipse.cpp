#include "platform/graphics/drawing/raster_ellipse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// The whole closed outline in pixels, clockwise from the top, from its traced quarter `q`.
void trace_ring(const EllipseGrid& g, const std::vector<Point64>& q, std::vector<Point64>& ring) {
    ring.clear();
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

// Pixels [x0, x1) of a row; empty while x0 >= x1.
struct RowRun {
    std::int64_t x0 = 0, x1 = 0;
    bool empty() const { return x0 >= x1; }
};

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

// Steps of a ring stamped at once: the spans that a run of this many steps leaves, for each
// sequence of directions, are worked out once (see chain_stamp).
constexpr std::size_t kChainSteps = 4;
constexpr std::size_t kDirections = 9;  // (dx + 1) + 3 (dy + 1), dx and dy in -1..1
constexpr std::size_t kChains = kDirections * kDirections * kDirections * kDirections;

// The pixels a pen `width` wide leaves for a chain of points from (0, 0) on, each the
// neighbour of the last, whose steps go in the directions of `chain` (the first step's in its
// lowest digit in base kDirections): the stamps of its kChainSteps points, as spans joined in
// each row. Kept for the width last asked for; valid until the next call.
std::span<const RowSpan> chain_stamp(std::size_t chain, int width) {
    struct Chains {
        int width = -1;
        std::vector<RowSpan> spans;  // every chain's made so far, one after another
        // By chain: where its spans lie in `spans`, [first, last); first == last until made.
        std::vector<std::array<std::uint32_t, 2>> at;
    };
    thread_local Chains chains;
    if (chains.width != width) {
        chains.spans.clear();
        chains.at.assign(kChains, {});
        chains.width = width;
    }
    std::array<std::uint32_t, 2>& at = chains.at[chain];
    std::vector<RowSpan>& spans = chains.spans;
    if (at[0] == at[1]) {
        const std::size_t first = spans.size();
        const RowSpan dot[1] = {{0, 0, 1}};
        Point64 point{0, 0};
        for (std::size_t k = 0, c = chain; k < kChainSteps; ++k, c /= kDirections) {
            const std::int64_t dx = std::int64_t(c % 3) - 1, dy = std::int64_t(c % kDirections / 3) - 1;
            const std::span<const RowSpan> stamp =
                width <= 1 ? std::span<const RowSpan>(dot) : step_stamp(dx, dy, width);
            for (const RowSpan& s : stamp) spans.push_back({point.y + s.y, point.x + s.x0, point.x + s.x1});
            point = {point.x + dx, point.y + dy};
        }
        std::sort(spans.begin() + std::ptrdiff_t(first), spans.end(),
                  [](const RowSpan& a, const RowSpan& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
        std::size_t joined = first;
        for (std::size_t i = first + 1; i < spans.size(); ++i) {
            RowSpan& last = spans[joined];
            if (spans[i].y == last.y && spans[i].x0 <= last.x1) last.x1 = std::max(last.x1, spans[i].x1);
            else spans[++joined] = spans[i];
        }
        spans.resize(joined + 1);
        at = {std::uint32_t(first), std::uint32_t(spans.size())};
    }
    return {spans.data() + at[0], spans.data() + at[1]};
}

// Traces the outline of the ellipse with the traced quarter `q` into `rows`, those of the rows
// [0, height) it can reach: the pixels of draw_polyline along the closed ring, whose points
// are each one pixel from the next. The stamps of each few points, joined, are joined into the
// run their half of the ring has so far in each row, so a row ends with a run a side instead
// of a few for every point that reaches it.
void trace_ring_rows(const EllipseGrid& g, const std::vector<Point64>& q, int width, std::int64_t height,
                     RingRows& rows) {
    const std::int64_t reach = width + 2;  // no stamp reaches farther from its point
    rows.first = std::max<std::int64_t>(0, (g.cy2 - g.B) / 2 - reach);
    rows.last = std::min<std::int64_t>(height, (g.cy2 + g.B) / 2 + 1 + reach);
    rows.sides.assign(std::size_t(std::max<std::int64_t>(0, rows.last - rows.first)), {});
    rows.apart.clear();
    trace_ring(g, q, rows.ring);
    const std::vector<Point64>& ring = rows.ring;
    const std::size_t n = ring.size();
    // A one-pixel pen leaves each point's own pixel, as its one-pixel lines from point to point
    // do; a ring of one point has no line.
    if (width <= 1 && n < 2) return;
    const std::int64_t first = rows.first, last = rows.last;
    std::array<RowRun, 2>* const by_row = rows.sides.data();
    // Joins a span of row y into a side's run there. A run not yet started is {0, 0}, which a
    // span over column 0 may join as it is.
    auto join = [&](RowRun& run, std::int64_t y, std::int64_t x0, std::int64_t x1) {
        if (x0 <= run.x1 && run.x0 <= x1) {
            run.x0 = std::min(run.x0, x0);
            run.x1 = std::max(run.x1, x1);
        } else if (run.empty()) {
            run = {x0, x1};
        } else {
            rows.apart.push_back({y, x0, x1});
        }
    };
    // The direction of the step from point i, as chain_stamp numbers it.
    auto direction = [&](std::size_t i) {
        const Point64 a = ring[i], b = ring[i + 1 < n ? i + 1 : 0];
        return std::size_t((b.y - a.y + 1) * 3 + (b.x - a.x + 1));
    };
    // Joins the spans of a stamp placed at a, whose rows lie within `spread` of a's.
    auto place = [&](std::span<const RowSpan> stamp, Point64 a, std::int64_t spread) {
        if (a.y + spread < first || a.y - spread >= last) return;
        const int side = 2 * a.x < g.cx2 ? 0 : 1;
        if (a.y - spread >= first && a.y + spread < last) {
            // The whole stamp lies within the rows (most stamps do).
            std::array<RowRun, 2>* const at = by_row + (a.y - first);
            for (const RowSpan& s : stamp) join(at[s.y][side], a.y + s.y, a.x + s.x0, a.x + s.x1);
            return;
        }
        for (const RowSpan& s : stamp) {
            const std::int64_t y = a.y + s.y;
            if (y >= first && y < last) join(by_row[y - first][side], y, a.x + s.x0, a.x + s.x1);
        }
    };
    const std::size_t chained = n - n % kChainSteps;
    for (std::size_t i = 0; i < chained; i += kChainSteps) {
        std::size_t chain = 0;
        for (std::size_t k = kChainSteps; k-- > 0;) chain = chain * kDirections + direction(i + k);
        place(chain_stamp(chain, width), ring[i], reach + std::int64_t(kChainSteps));
    }
    const RowSpan dot[1] = {{0, 0, 1}};
    for (std::size_t i = chained; i < n; ++i) {
        const std::int64_t dx = std::int64_t(direction(i) % 3) - 1, dy = std::int64_t(direction(i) / 3) - 1;
        place(width <= 1 ? std::span<const RowSpan>(dot) : step_stamp(dx, dy, width), ring[i], reach);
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
    for (std::int64_t y = rows.first; y < rows.last; ++y) {
        const std::size_t r = std::size_t(y - rows.first);
        RowRun ring[2];
        const int count = ordered_sides(rows.sides[r], ring);
        const RowRun interior = fill ? inside[r] : RowRun{};
        // The interior is written from `from` on, up to each outline run and on after it.
        std::int64_t from = interior.x0;
        for (int k = 0; k < count; ++k) {
            const std::int64_t to = std::min(interior.x1, ring[k].x0);
            if (from < to) fill->span(y, from, to);
            from = std::max(from, ring[k].x1);
            outline.span(y, ring[k].x0, ring[k].x1);
        }
        if (from < interior.x1) fill->span(y, from, interior.x1);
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
        thread_local RingRows rows;
        if (width > kMostStampedWidth) {
            trace_ring(g, q, rows.ring);
            draw_polyline(painter, rows.ring, true, width);
            return;
        }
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
