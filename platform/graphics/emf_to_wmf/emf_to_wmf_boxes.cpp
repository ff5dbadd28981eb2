/*
 * Plain rectangle geometry that touches no converter state: one function recognises a point list
 * that traces an upright box, the other cuts a bounding box into the rectangles that a set of
 * boxes leaves free. Coordinates are compared exactly, so edges that differ by a rounding error
 * count as different edges. Both functions answer nullopt when the input does not fit, either
 * because the figure is no such box or because the gaps outnumber the caller's limit.
 */
#include <algorithm>
#include <cmath>

#include "platform/graphics/emf_to_wmf/emf_to_wmf_converter.h"

namespace gfx::emf_to_wmf {

std::optional<RectD> upright_box(const std::vector<PointD>& figure) {
    std::vector<PointD> corners;
    for (const PointD& p : figure)
        if (corners.empty() || p.x != corners.back().x || p.y != corners.back().y) corners.push_back(p);
    // A figure may close itself by repeating its first point; the repeat goes, so that four
    // corners are left.
    if (corners.size() == 5 && corners[4].x == corners[0].x && corners[4].y == corners[0].y) corners.pop_back();
    if (corners.size() != 4) return std::nullopt;
    for (std::size_t i = 0; i < 4; ++i) {
        const PointD& a = corners[i];
        const PointD& b = corners[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y) return std::nullopt;
    }
    RectD box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const PointD& p : corners)
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    // Points that all lie on one line pass the test of the sides, yet they enclose nothing.
    if (box.left == box.right || box.top == box.bottom) return std::nullopt;
    return box;
}

std::optional<std::vector<RectD>> gaps_between(const RectD& bounds, const std::vector<RectD>& boxes, std::size_t most) {
    // Bands between the boxes' top and bottom edges; in each, the stretches no box covers.
    std::vector<double> edges{bounds.top, bounds.bottom};
    for (const RectD& b : boxes) {
        edges.push_back(std::clamp(b.top, bounds.top, bounds.bottom));
        edges.push_back(std::clamp(b.bottom, bounds.top, bounds.bottom));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<RectD> gaps;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const double top = edges[i], bottom = edges[i + 1];
        std::vector<std::pair<double, double>> covered;
        // Every box edge within the bounds is also a band edge, so a box covers a band over its
        // full height or not at all.
        for (const RectD& b : boxes)
            if (b.top <= top && b.bottom >= bottom && b.left < b.right) covered.emplace_back(b.left, b.right);
        std::sort(covered.begin(), covered.end());
        std::vector<RectD> band;
        // x is how far the band is dealt with. With bounds 0 to 10 and boxes 2 to 5 and 4 to 7,
        // the gap 0 to 2 is added, x moves to 5 and then 7, and the rest gives 7 to 10.
        double x = bounds.left;
        for (const auto& [left, right] : covered) {
            if (left > x) band.push_back({x, top, std::min(left, bounds.right), bottom});
            x = std::max(x, right);
        }
        if (x < bounds.right) band.push_back({x, top, bounds.right, bottom});
        // A gap that continues one of the band above with the same sides grows downwards.
        for (const RectD& g : band) {
            auto above = std::find_if(gaps.begin(), gaps.end(), [&](const RectD& o) {
                return o.bottom == top && o.left == g.left && o.right == g.right;
            });
            if (above != gaps.end()) {
                above->bottom = bottom;
            } else {
                gaps.push_back(g);
                if (gaps.size() > most) return std::nullopt;
            }
        }
    }
    return gaps;
}

}  // namespace gfx::emf_to_wmf
