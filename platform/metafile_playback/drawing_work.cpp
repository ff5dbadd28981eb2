#include "platform/metafile_playback/drawing_work.h"

#include <algorithm>
#include <cmath>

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
    double rows = 0;
    const double top = visible.top(), bottom = visible.bottom() + 1.0;
    for_each_segment(output, [&](QPointF a, QPointF b) { rows += overlap(a.y(), b.y(), top, bottom) + 1; });
    return kCallWork + units(rows) + area_work(output.controlPointRect(), visible);
}

std::uint64_t stroke_work(const QPainterPath& output, const QRect& visible, double width) {
    const double reach = std::clamp(width, 1.0, 1e9);
    const double left = visible.left() - reach, right = visible.right() + 1.0 + reach;
    const double top = visible.top() - reach, bottom = visible.bottom() + 1.0 + reach;
    double length = 0;
    for_each_segment(output, [&](QPointF a, QPointF b) {
        const bool near = std::max(a.x(), b.x()) >= left && std::min(a.x(), b.x()) <= right &&
                          std::max(a.y(), b.y()) >= top && std::min(a.y(), b.y()) <= bottom;
        if (near) length += std::max(overlap(a.x(), b.x(), left, right), overlap(a.y(), b.y(), top, bottom));
        length += 1;
    });
    return kCallWork + units(length * reach);
}

std::uint64_t region_work(const QRegion& region) { return std::uint64_t(region.rectCount()); }

}  // namespace playback
