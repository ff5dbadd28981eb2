#include "platform/metafile_playback/clip_region.h"

#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/graphics/work_budget.h"
#include "platform/metafile_playback/drawing_work.h"

namespace playback {
namespace {

// The part of a polygon on one side of an axis-parallel line (Sutherland-Hodgman). Points inside
// the half-plane keep their winding number, so both fill rules give the same pixels there.
QPolygonF clip_side(const QPolygonF& polygon, bool vertical_line, double at, bool keep_below) {
    QPolygonF out;
    const qsizetype n = polygon.size();
    if (n == 0) return out;
    auto coordinate = [&](QPointF p) { return vertical_line ? p.x() : p.y(); };
    auto inside = [&](QPointF p) { return keep_below ? coordinate(p) <= at : coordinate(p) >= at; };
    auto crossing = [&](QPointF a, QPointF b) {
        const double t = (at - coordinate(a)) / (coordinate(b) - coordinate(a));
        const QPointF p = a + (b - a) * t;
        return vertical_line ? QPointF(at, p.y()) : QPointF(p.x(), at);
    };
    out.reserve(n + 4);
    QPointF previous = polygon[n - 1];
    bool previous_inside = inside(previous);
    for (const QPointF& current : polygon) {
        const bool current_inside = inside(current);
        if (current_inside != previous_inside) out.append(crossing(previous, current));
        if (current_inside) out.append(current);
        previous = current;
        previous_inside = current_inside;
    }
    return out;
}

[[noreturn]] void refuse() { throw std::bad_alloc(); }

// How a region's rectangles lie: the rows of rectangles (bands) and the most in one band.
struct RegionShape {
    std::int64_t bands = 0;
    std::int64_t widest = 0;
};

RegionShape shape_of(const QRegion& region) {
    RegionShape shape;
    std::int64_t in_band = 0;
    int band_top = 0;
    for (const QRect& r : region) {
        if (shape.bands == 0 || r.top() != band_top) {
            ++shape.bands;
            band_top = r.top();
            in_band = 0;
        }
        shape.widest = std::max(shape.widest, ++in_band);
    }
    return shape;
}

// Combining two regions makes at most a band per top or bottom edge of either, each holding at
// most the rectangles of a band of both.
void check_combination(const QRegion& a, const QRegion& b) {
    gfx::charge_work(region_work(a) + region_work(b));
    const RegionShape sa = shape_of(a), sb = shape_of(b);
    if (2 * (sa.bands + sb.bands) * (sa.widest + sb.widest) > kMostRegionRects) refuse();
}

// True when the rectangles are in a region's own order: bands of equal top and bottom from the
// top down, rectangles left to right within a band with gaps between them.
bool banded(const std::vector<QRect>& rects) {
    for (std::size_t i = 1; i < rects.size(); ++i) {
        const QRect& a = rects[i - 1];
        const QRect& b = rects[i];
        if (b.top() == a.top()) {
            if (b.bottom() != a.bottom() || b.left() <= a.right() + 1) return false;
        } else if (b.top() <= a.bottom()) {
            return false;
        }
    }
    return true;
}

QRegion from_banded(const std::vector<QRect>& rects) {
    QRegion r;
    if (!rects.empty()) r.setRects(rects.data(), int(rects.size()));
    return r;
}

// At most how many rectangles the region of a polygon holds: each row of it has a rectangle per
// two edges crossing the row, and at least one.
std::int64_t most_rects_of(const QPolygon& polygon) {
    std::int64_t crossings = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        crossings += std::abs(std::int64_t(b.y()) - a.y());
    }
    return crossings / 2 + polygon.boundingRect().height();
}

}  // namespace

QPolygonF polygon_in_box(const QPolygonF& polygon, const QRect& box) {
    QPolygonF p = clip_side(polygon, true, box.left(), false);
    p = clip_side(p, true, box.right() + 1.0, true);
    p = clip_side(p, false, box.top(), false);
    return clip_side(p, false, box.bottom() + 1.0, true);
}

QRegion region_of_polygons(const QList<QPolygonF>& polygons, Qt::FillRule rule, const QRect& window) {
    QRegion result;
    for (const QPolygonF& polygon : polygons) {
        // Cut to the window, every point is a whole number of pixels in the int range.
        if (!std::all_of(polygon.begin(), polygon.end(),
                         [](QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }))
            continue;
        const QPolygon inside = polygon_in_box(polygon, window).toPolygon();
        if (inside.size() < 3) continue;
        const std::int64_t most = most_rects_of(inside);
        if (most > kMostRegionRects) refuse();
        gfx::charge_work(kRegionRectWork * std::uint64_t(most) + std::uint64_t(inside.size()));
        result = united_regions(result, QRegion(inside, rule));
    }
    return result;
}

QRegion region_of_rects(const std::vector<QRect>& rects, const QRect& window) {
    gfx::charge_work(kRegionRectWork * rects.size());
    std::vector<QRect> cut;
    cut.reserve(rects.size());
    for (const QRect& r : rects) {
        const QRect c = r & window;
        if (!c.isEmpty()) cut.push_back(c);
    }
    if (banded(cut)) return from_banded(cut);
    // Unordered rectangles are united in pairs, then pairs of pairs, so that each union is of
    // regions of like size.
    std::vector<QRegion> parts(cut.begin(), cut.end());
    while (parts.size() > 1) {
        std::vector<QRegion> next;
        next.reserve(parts.size() / 2 + 1);
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back(united_regions(parts[i], parts[i + 1]));
        if (parts.size() % 2) next.push_back(parts.back());
        parts = std::move(next);
    }
    return parts.empty() ? QRegion() : parts.front();
}

QRegion united_regions(const QRegion& a, const QRegion& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    check_combination(a, b);
    return a.united(b);
}

QRegion intersected_regions(const QRegion& a, const QRegion& b) {
    check_combination(a, b);
    return a.intersected(b);
}

QRegion subtracted_regions(const QRegion& a, const QRegion& b) {
    check_combination(a, b);
    return a.subtracted(b);
}

QRegion xored_regions(const QRegion& a, const QRegion& b) {
    check_combination(a, b);
    return a.xored(b);
}

}  // namespace playback
