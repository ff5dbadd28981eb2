#include "platform/metafile_playback/pixel_lines.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace playback {
namespace {

// Whether the pixel at `position` of a style falls on a dash.
bool on_dash(const PixelStyle& style, std::int64_t period, std::int64_t position) {
    std::int64_t at = position % period;
    for (std::size_t i = 0; i < style.size(); ++i) {
        if (at < style[i]) return i % 2 == 0;
        at -= style[i];
    }
    return false;
}

}  // namespace

void append_line_pixels(QPoint a, QPoint b, const QRect& visible, const PixelStyle& style, std::int64_t& style_position,
                        LinePixels& out) {
    const std::int64_t dx = std::int64_t(b.x()) - a.x(), dy = std::int64_t(b.y()) - a.y();
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const std::int64_t n = x_major ? std::abs(dx) : std::abs(dy);
    if (n == 0) return;
    const std::int64_t style_start = style_position;
    style_position += n;
    const std::int64_t period = std::accumulate(style.begin(), style.end(), std::int64_t(0));
    const bool styled = period > 0;
    const std::int64_t along = x_major ? a.x() : a.y();
    const std::int64_t across = x_major ? a.y() : a.x();
    const std::int64_t step = (x_major ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t slope = x_major ? dy : dx;
    // round(i * slope / n) with halves going down: -floor((n - 2 i slope) / 2n)
    auto offset_across = [&](std::int64_t i) {
        const std::int64_t num = n - 2 * i * slope, den = 2 * n;
        std::int64_t q = num / den;
        if (num % den != 0 && num < 0) --q;
        return -q;
    };
    auto dash_at = [&](std::int64_t i) { return !styled || on_dash(style, period, style_start + i); };
    auto add = [&](std::int64_t from, std::int64_t to, std::int64_t off, bool dash) {  // steps [from, to)
        const std::int64_t p0 = along + step * from, p1 = along + step * (to - 1);
        const int lo = int(std::min(p0, p1)), hi = int(std::max(p0, p1)), c = int(across + off);
        (dash ? out.dashes : out.gaps)
            .push_back(x_major ? QRect(QPoint(lo, c), QPoint(hi, c)) : QRect(QPoint(c, lo), QPoint(c, hi)));
    };
    // The steps whose pixels lie within the visible range along the main direction.
    const std::int64_t lo_along = x_major ? visible.left() : visible.top();
    const std::int64_t hi_along = x_major ? visible.right() : visible.bottom();
    const std::int64_t first = std::max<std::int64_t>(0, step > 0 ? lo_along - along : along - hi_along);
    const std::int64_t end = std::min<std::int64_t>(n, (step > 0 ? hi_along - along : along - lo_along) + 1);
    if (first >= end) return;
    std::int64_t start = first, off = offset_across(first);
    bool dash = dash_at(first);
    for (std::int64_t i = first + 1; i < end; ++i) {
        const std::int64_t next = offset_across(i);
        const bool next_dash = dash_at(i);
        if (next == off && next_dash == dash) continue;
        add(start, i, off, dash);
        start = i;
        off = next;
        dash = next_dash;
    }
    add(start, end, off, dash);
}

}  // namespace playback
