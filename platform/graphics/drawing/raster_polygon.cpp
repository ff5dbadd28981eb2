#include "platform/graphics/drawing/raster_polygon.h"

#include <algorithm>
#include <array>
#include <vector>

namespace gfx {

namespace {

// ceil(a / b) for b > 0.
template <class Int>
std::int64_t ceil_div(Int a, Int b) {
    Int q = a / b;
    if (a % b != 0 && a > 0) ++q;
    return std::int64_t(q);
}

// The x where the edge from a to b (a.y < b.y) crosses row y, rounded up.
std::int64_t crossing(const Point64& a, const Point64& b, std::int64_t y) {
    const std::int64_t dy = y - a.y, dx = b.x - a.x, h = b.y - a.y;
    constexpr std::int64_t kSmall = std::int64_t(1) << 31;
    if (dy < kSmall && dx < kSmall && dx > -kSmall) return a.x + ceil_div<std::int64_t>(dy * dx, h);
    return a.x + ceil_div<__int128>(__int128(dy) * dx, h);
}

// An edge's crossings of successive rows, rounded up, worked out by stepping: x = a.x + q where
// q = ceil((y - a.y) dx / h), kept with the remainder r = (y - a.y) dx - q h in (-h, 0].
struct EdgeWalk {
    Point64 a, b;  // a.y < b.y: the edge covers rows [a.y, b.y)
    std::int64_t x = 0, r = 0;
    std::int64_t step = 0, step_rest = 0, h = 1;  // dx = step h + step_rest, 0 <= step_rest < h

    void start(const Point64& a, const Point64& b, std::int64_t row) {
        const std::int64_t dx = b.x - a.x;
        h = b.y - a.y;
        step = dx / h;
        step_rest = dx % h;
        if (step_rest < 0) {
            step_rest += h;
            --step;
        }
        x = crossing(a, b, row);
        r = std::int64_t(__int128(row - a.y) * dx - __int128(x - a.x) * h);
    }
    void next_row() {
        x += step;
        r += step_rest;
        if (r > 0) {
            ++x;
            r -= h;
        }
    }
};

}  // namespace

void fill_polygon(SpanPainter& painter, std::span<const Point64> corners) {
    const std::size_t n = corners.size();
    if (n < 3) return;
    std::int64_t top = corners[0].y, bottom = corners[0].y;
    for (const Point64& p : corners) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min(bottom, painter.height());
    if (top >= bottom) return;
    // The shapes drawn here have a handful of corners: keep their edges on the stack.
    constexpr std::size_t kInlineCorners = 16;
    std::array<EdgeWalk, kInlineCorners> inline_edges;
    std::array<std::int64_t, kInlineCorners> inline_crossings;
    std::vector<EdgeWalk> heap_edges;
    std::vector<std::int64_t> heap_crossings;
    if (n > kInlineCorners) {
        heap_edges.resize(n);
        heap_crossings.resize(n);
    }
    EdgeWalk* edges = n > kInlineCorners ? heap_edges.data() : inline_edges.data();
    std::int64_t* crossings = n > kInlineCorners ? heap_crossings.data() : inline_crossings.data();
    std::size_t edge_count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Point64 a = corners[i], b = corners[(i + 1) % n];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        if (b.y <= top || a.y >= bottom) continue;
        edges[edge_count].a = a;
        edges[edge_count].b = b;
        edges[edge_count].start(a, b, std::max(a.y, top));
        ++edge_count;
    }
    for (std::int64_t y = top; y < bottom; ++y) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < edge_count; ++i) {
            EdgeWalk& e = edges[i];
            if (y < e.a.y || y >= e.b.y) continue;
            const std::int64_t x = e.x;
            e.next_row();
            // Insertion keeps the few crossings of a row in order.
            std::size_t at = count++;
            while (at > 0 && crossings[at - 1] > x) {
                crossings[at] = crossings[at - 1];
                --at;
            }
            crossings[at] = x;
        }
        for (std::size_t i = 0; i + 1 < count; i += 2) painter.span(y, crossings[i], crossings[i + 1]);
    }
}

}  // namespace gfx
