#include "platform/graphics/raster_polygon.h"

#include <algorithm>
#include <vector>

namespace gfx {

namespace {

// ceil(a / b) for b > 0.
std::int64_t ceil_div(__int128 a, __int128 b) {
    __int128 q = a / b;
    if (a % b != 0 && a > 0) ++q;
    return std::int64_t(q);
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
    std::vector<std::int64_t> crossings;
    crossings.reserve(n);
    for (std::int64_t y = top; y < bottom; ++y) {
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            Point64 a = corners[i], b = corners[(i + 1) % n];
            if (a.y == b.y) continue;
            if (a.y > b.y) std::swap(a, b);
            if (y < a.y || y >= b.y) continue;
            crossings.push_back(a.x + ceil_div(__int128(y - a.y) * (b.x - a.x), b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) painter.span(y, crossings[i], crossings[i + 1]);
    }
}

}  // namespace gfx
