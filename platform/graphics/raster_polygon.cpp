#include "platform/graphics/raster_polygon.h"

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
    // The shapes drawn here have a handful of corners: keep their crossings on the stack.
    constexpr std::size_t kInlineCorners = 16;
    std::array<std::int64_t, kInlineCorners> inline_crossings;
    std::vector<std::int64_t> heap_crossings;
    if (n > kInlineCorners) heap_crossings.resize(n);
    std::int64_t* crossings = n > kInlineCorners ? heap_crossings.data() : inline_crossings.data();
    for (std::int64_t y = top; y < bottom; ++y) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Point64 a = corners[i], b = corners[(i + 1) % n];
            if (a.y == b.y) continue;
            if (a.y > b.y) std::swap(a, b);
            if (y < a.y || y >= b.y) continue;
            crossings[count++] = crossing(a, b, y);
        }
        std::sort(crossings, crossings + count);
        for (std::size_t i = 0; i + 1 < count; i += 2) painter.span(y, crossings[i], crossings[i + 1]);
    }
}

}  // namespace gfx
