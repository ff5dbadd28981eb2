#include "platform/graphics/drawing/raster_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/drawing/raster_ellipse.h"

namespace gfx {

namespace {

std::int64_t sign_of(std::int64_t v) { return (v > 0) - (v < 0); }

// The minor coordinate of the t-th pixel of a one-pixel line whose major axis advances by
// `major` steps while the minor one moves by `minor`: the nearest pixel, halves rounded down.
std::int64_t minor_offset(std::int64_t t, std::int64_t minor, std::int64_t major) {
    __int128 num = __int128(2) * minor * t + major - 1;
    __int128 den = __int128(2) * major;
    __int128 q = num / den;
    if (num % den != 0 && num < 0) --q;
    return std::int64_t(q);
}

// The first step t in [lo, hi] at which pred(t) holds, for pred false then true along t.
template <class Pred>
std::int64_t first_true(std::int64_t lo, std::int64_t hi, Pred pred) {
    while (lo < hi) {
        std::int64_t mid = lo + (hi - lo) / 2;
        if (pred(mid)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

// The smallest k >= 0 with k * k * length_sq >= (width * part)^2: the width of the pen across
// one axis, rounded up.
std::int64_t pen_extent(int width, std::int64_t part, std::int64_t dx, std::int64_t dy) {
    if (part == 0) return 0;
    const __int128 length_sq = __int128(dx) * dx + __int128(dy) * dy;
    const __int128 target = __int128(width) * part * width * part;
    double estimate = double(width) * double(part) / std::sqrt(double(length_sq));
    std::int64_t k = std::max<std::int64_t>(0, std::int64_t(estimate) - 1);
    while (__int128(k) * k * length_sq < target) ++k;
    return k;
}

}  // namespace

void draw_thin_line(SpanPainter& painter, Point64 from, Point64 to) {
    const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t steps = x_major ? std::llabs(dx) : std::llabs(dy);
    if (steps == 0) return;
    const std::int64_t major_start = x_major ? from.x : from.y;
    const std::int64_t major_sign = sign_of(x_major ? dx : dy);
    const std::int64_t minor_start = x_major ? from.y : from.x;
    const std::int64_t minor_delta = x_major ? dy : dx;
    const std::int64_t major_size = x_major ? painter.width() : painter.height();
    const std::int64_t minor_size = x_major ? painter.height() : painter.width();

    // Steps whose major coordinate lies inside the bitmap.
    std::int64_t lo = 0, hi = steps;  // [lo, hi)
    if (major_sign > 0) {
        lo = std::max(lo, -major_start);
        hi = std::min(hi, major_size - major_start);
    } else {
        lo = std::max(lo, major_start - (major_size - 1));
        hi = std::min(hi, major_start + 1);
    }
    if (lo >= hi) return;
    // The minor coordinate moves monotonically with t: cut the steps where it is outside.
    auto minor_at = [&](std::int64_t t) { return minor_start + minor_offset(t, minor_delta, steps); };
    if (minor_delta >= 0) {
        lo = first_true(lo, hi, [&](std::int64_t t) { return minor_at(t) >= 0; });
        hi = first_true(lo, hi, [&](std::int64_t t) { return minor_at(t) >= minor_size; });
    } else {
        lo = first_true(lo, hi, [&](std::int64_t t) { return minor_at(t) < minor_size; });
        hi = first_true(lo, hi, [&](std::int64_t t) { return minor_at(t) < 0; });
    }
    for (std::int64_t t = lo; t < hi; ++t) {
        std::int64_t major = major_start + major_sign * t, minor = minor_at(t);
        if (x_major) painter.pixel(major, minor);
        else painter.pixel(minor, major);
    }
}

void draw_pen_dot(SpanPainter& painter, Point64 at, int width) {
    const std::int64_t left = at.x - width / 2, top = at.y - width / 2;
    if (width <= 5) {
        // Up to 5 pixels the traced ellipse of the square is the square without its corner
        // pixels (2: the whole square); drawn here without tracing, as it is at every corner.
        const std::int64_t cut = width > 2 ? 1 : 0;
        painter.span(top, left + cut, left + width - cut);
        for (std::int64_t y = top + 1; y < top + width - 1; ++y) painter.span(y, left, left + width);
        if (width > 1) painter.span(top + width - 1, left + cut, left + width - cut);
        return;
    }
    fill_ellipse_box(painter, left, top, left + width, top + width, true);
}

void draw_wide_segment_body(SpanPainter& painter, Point64 from, Point64 to, int width) {
    const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
    if (dx == 0 && dy == 0) return;
    // The vector across the line, pointing right (or down for a horizontal line), each of its
    // components rounded up to whole pixels; the line's own points lie half of it (rounded
    // towards zero) from one side.
    std::int64_t px, py;
    if (dy > 0) {
        px = dy;
        py = -dx;
    } else if (dy < 0) {
        px = -dy;
        py = dx;
    } else {
        px = 0;
        py = std::llabs(dx);
    }
    // Outlines of curves are chains of one-pixel steps: their extents are worked out once.
    struct Step {
        std::int64_t dx, dy;
        int width;
        Point64 across;
    };
    thread_local Step last[2] = {{0, 0, -1, {}}, {0, 0, -1, {}}};
    Point64 across;
    if (last[0].dx == dx && last[0].dy == dy && last[0].width == width) {
        across = last[0].across;
    } else if (last[1].dx == dx && last[1].dy == dy && last[1].width == width) {
        across = last[1].across;
        std::swap(last[0], last[1]);
    } else {
        across = {sign_of(px) * pen_extent(width, std::llabs(px), dx, dy),
                  sign_of(py) * pen_extent(width, std::llabs(py), dx, dy)};
        last[1] = last[0];
        last[0] = {dx, dy, width, across};
    }
    const Point64 half{across.x / 2, across.y / 2};
    const Point64 corners[4] = {
        {from.x - half.x, from.y - half.y},
        {to.x - half.x, to.y - half.y},
        {to.x + across.x - half.x, to.y + across.y - half.y},
        {from.x + across.x - half.x, from.y + across.y - half.y},
    };
    fill_polygon(painter, corners);
}

namespace {

// A one-pixel step along an axis lies wholly inside the blobs at its two ends: it draws no body.
bool axis_step(std::int64_t dx, std::int64_t dy) { return std::llabs(dx) + std::llabs(dy) == 1; }

// The spans of step_stamp, worked out by drawing the blob and the body once into a small bitmap.
std::vector<RowSpan> make_step_stamp(std::int64_t dx, std::int64_t dy, int width) {
    const int reach = width + 2;  // no pixel of either lies farther from the point
    TBitmap scratch = make_white_bitmap(2 * reach + 1, 2 * reach + 1, 8);
    SpanPainter painter(scratch, 0);
    const Point64 point{reach, reach};
    draw_pen_dot(painter, point, width);
    if (!axis_step(dx, dy)) draw_wide_segment_body(painter, point, {reach + dx, reach + dy}, width);
    std::vector<RowSpan> spans;
    for (int y = 0; y < scratch.height(); ++y) {
        const std::uint8_t* row = scratch.row(y);
        for (int x = 0; x < scratch.width(); ++x) {
            if (row[x] != 0) continue;
            const int start = x;
            while (x < scratch.width() && row[x] == 0) ++x;
            spans.push_back({y - reach, start - reach, x - reach});
        }
    }
    return spans;
}

}  // namespace

const std::vector<RowSpan>& step_stamp(std::int64_t dx, std::int64_t dy, int width) {
    struct Stamp {
        int width = -1;
        std::vector<RowSpan> spans;
    };
    thread_local Stamp stamps[9];
    Stamp& stamp = stamps[(dy + 1) * 3 + dx + 1];
    if (stamp.width != width) {
        stamp.spans = make_step_stamp(dx, dy, width);
        stamp.width = width;
    }
    return stamp.spans;
}

void draw_polyline(SpanPainter& painter, std::span<const Point64> points, bool closed, int width) {
    const std::size_t n = points.size();
    if (n == 0) return;
    const std::size_t segments = closed ? n : n - 1;
    if (width <= 1) {
        for (std::size_t i = 0; i < segments; ++i) draw_thin_line(painter, points[i], points[(i + 1) % n]);
        return;
    }
    // Parts wholly outside the bitmap are skipped before any work (an ellipse far larger than
    // the bitmap has most of its points there).
    const std::int64_t reach = width + 2;
    auto outside = [&](const Point64& a, const Point64& b) {
        return (a.x < -reach && b.x < -reach) || (a.y < -reach && b.y < -reach) ||
               (a.x >= painter.width() + reach && b.x >= painter.width() + reach) ||
               (a.y >= painter.height() + reach && b.y >= painter.height() + reach);
    };
    const std::vector<RowSpan>* stamps[9] = {};
    // Each point with its blob and the body of the line on to the next point (if any).
    for (std::size_t i = 0; i < n; ++i) {
        const Point64& a = points[i];
        const Point64& b = i + 1 < n ? points[i + 1] : closed ? points[0] : a;
        if (outside(a, b)) continue;
        const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
        if (std::llabs(dx) <= 1 && std::llabs(dy) <= 1 && width <= kMostStampedWidth) {
            const std::vector<RowSpan>*& stamp = stamps[(dy + 1) * 3 + dx + 1];
            if (!stamp) stamp = &step_stamp(dx, dy, width);
            painter.spans(*stamp, a.x, a.y);
            continue;
        }
        if (!axis_step(dx, dy)) draw_wide_segment_body(painter, a, b, width);
        if (!outside(a, a)) draw_pen_dot(painter, a, width);
    }
}

}  // namespace gfx
