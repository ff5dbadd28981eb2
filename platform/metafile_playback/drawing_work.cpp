#include "platform/metafile_playback/drawing_work.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace playback {
namespace {

// The length of [a0, a1] inside [lo, hi), 0 when it lies outside or is not a number.
double overlap(double a0, double a1, double lo, double hi) {
    const double from = std::max(std::min(a0, a1), lo), to = std::min(std::max(a0, a1), hi);
    return to > from ? to - from : 0;
}

std::uint64_t units(double v) { return v > 0 ? std::uint64_t(std::min(v, 1e18)) : 0; }

// Calls `segment(a, b)` for each line between successive points of the path's figures, curves
// taken as their control polygons.
template <class Segment>
void for_each_segment(const QPainterPath& path, Segment segment) {
    QPointF start, previous;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.isMoveTo()) {
            if (i > 0) segment(previous, start);
            start = p;
        } else {
            segment(previous, p);
        }
        previous = p;
    }
    if (path.elementCount() > 0) segment(previous, start);
}

}  // namespace

std::uint64_t area_work(const QRectF& output, const QRect& visible) {
    const QRectF r = output.normalized();
    return units(overlap(r.left(), r.right(), visible.left(), visible.right() + 1.0) *
                 overlap(r.top(), r.bottom(), visible.top(), visible.bottom() + 1.0));
}

std::uint64_t fill_work(const QPainterPath& output, const QRect& visible) {
    // The edges crossing each visible row: the rasteriser keeps those of a row in order, inserting
    // each among the others, which costs about a 32nd of a pixel's write for each one passed.
    const int top = visible.top(), rows = std::max(0, visible.height());
    std::vector<std::int64_t> starting(std::size_t(rows) + 1, 0);
    std::uint64_t work = kCallWork + area_work(output.controlPointRect(), visible);
    for_each_segment(output, [&](QPointF a, QPointF b) {
        ++work;
        const double from = std::max(std::min(a.y(), b.y()) - top, 0.0);
        const double to = std::min(std::max(a.y(), b.y()) - top, double(rows));
        if (!(to > from)) return;
        ++starting[std::size_t(from)];
        --starting[std::size_t(std::ceil(to))];
    });
    std::int64_t crossing = 0;
    for (int y = 0; y < rows; ++y) {
        crossing += starting[std::size_t(y)];
        work += std::uint64_t(crossing) + std::uint64_t(crossing) * std::uint64_t(crossing) / 32;
    }
    return work;
}

std::uint64_t stroke_work(const QPainterPath& output, const QRect& visible, double width) {
    const double reach = std::clamp(width, 1.0, 1e9);
    const double left = visible.left() - reach, right = visible.right() + 1.0 + reach;
    const double top = visible.top() - reach, bottom = visible.bottom() + 1.0 + reach;
    // A segment writes no more pixels than the visible area holds, however wide its pen.
    const double area = double(std::max(0, visible.width())) * std::max(0, visible.height());
    double work = 0;
    for_each_segment(output, [&](QPointF a, QPointF b) {
        const bool near = std::max(a.x(), b.x()) >= left && std::min(a.x(), b.x()) <= right &&
                          std::max(a.y(), b.y()) >= top && std::min(a.y(), b.y()) <= bottom;
        if (near)
            work += std::min(area,
                             reach * std::max(overlap(a.x(), b.x(), left, right), overlap(a.y(), b.y(), top, bottom)));
        work += 1;
    });
    return kCallWork + units(work);
}

std::uint64_t region_work(const QRegion& region) { return kRegionRectWork * std::uint64_t(region.rectCount()); }

}  // namespace playback
