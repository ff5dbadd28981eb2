/*
 * Turns a line drawn with a wide pen into polygons that together cover its stroke. stroke_outline
 * makes a quadrilateral for each segment and adds further pieces for round caps and for joins,
 * while square caps lengthen the end segments. The pieces overlap and are not merged, so they have
 * to be filled together by the winding rule; area2 tells which way a piece turns.
 */
#include <algorithm>
#include <cmath>

#include "platform/graphics/emf_to_wmf/emf_to_wmf_converter.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/saturating.h"

namespace gfx::emf_to_wmf {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFewestRoundPoints = 8, kMostRoundPoints = 64;

// Twice the signed area, by the shoelace sum; the unit square (0,0), (1,0), (1,1), (0,1) gives 2,
// and the reverse order -2.
double area2(const std::vector<PointD>& poly) {
    double a = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const PointD& p = poly[i];
        const PointD& q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

}  // namespace

std::vector<std::vector<PointD>> stroke_outline(const std::vector<PointD>& points, const StrokeShape& shape) {
    // Repeated points are dropped, as direction would divide by a length of zero between them.
    std::vector<PointD> pts;
    for (const PointD& p : points)
        if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y) pts.push_back(p);
    const double half = shape.width / 2;
    if (pts.empty() || !(half > 0)) return {};
    const bool closed = pts.size() > 2 && pts.front().x == pts.back().x && pts.front().y == pts.back().y;
    const std::uint32_t cap = shape.style & kPsEndcapMask, join = shape.style & kPsJoinMask;

    std::vector<std::vector<PointD>> out;
    auto disc = [&](PointD c) {
        // A half width of 10 units gives 20 corners; one of 2 would give 4 and is raised to 8.
        const int n = std::clamp(saturated<int>(half / shape.unit * 2), kFewestRoundPoints, kMostRoundPoints);
        std::vector<PointD> poly;
        for (int i = 0; i < n; ++i)
            poly.push_back({c.x + half * std::cos(2 * kPi * i / n), c.y + half * std::sin(2 * kPi * i / n)});
        out.push_back(std::move(poly));
    };
    auto direction = [](PointD a, PointD b) {
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        return PointD{(b.x - a.x) / l, (b.y - a.y) / l};
    };

    if (pts.size() == 1) {
        // A figure of one point shows its caps only.
        if (cap == kPsEndcapSquare)
            out.push_back({{pts[0].x - half, pts[0].y - half},
                           {pts[0].x + half, pts[0].y - half},
                           {pts[0].x + half, pts[0].y + half},
                           {pts[0].x - half, pts[0].y + half}});
        else if (cap != kPsEndcapFlat) disc(pts[0]);
        return out;
    }
    const std::size_t segments = pts.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const PointD d = direction(pts[i], pts[i + 1]);
        // The segment's normal at half the pen's width; the quadrilateral reaches this far to
        // either side.
        const PointD n{-d.y * half, d.x * half};
        PointD a = pts[i], b = pts[i + 1];
        if (!closed && cap == kPsEndcapSquare) {
            if (i == 0) a = {a.x - d.x * half, a.y - d.y * half};
            if (i + 1 == segments) b = {b.x + d.x * half, b.y + d.y * half};
        }
        out.push_back({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
    }
    if (!closed && cap != kPsEndcapFlat && cap != kPsEndcapSquare) {
        disc(pts.front());
        disc(pts.back());
    }
    // Joins: between each pair of segments, and where a closed figure meets its start.
    for (std::size_t i = 1; i < pts.size(); ++i) {
        if (i + 1 == pts.size() && !closed) break;
        const PointD p = pts[i];
        // In a closed figure the last point repeats the first, so the segment after it leads to
        // pts[1].
        const PointD next = i + 1 < pts.size() ? pts[i + 1] : pts[1];
        if (join != kPsJoinBevel && join != kPsJoinMiter) {
            disc(p);
            continue;
        }
        const PointD d1 = direction(pts[i - 1], p), d2 = direction(p, next);
        const double cross = d1.x * d2.y - d1.y * d2.x;
        // Straight on or straight back: there is no outer side to fill.
        if (cross == 0) continue;
        const double side = cross > 0 ? -1 : 1;  // the outer side of the turn
        const PointD n1{-d1.y * half * side, d1.x * half * side}, n2{-d2.y * half * side, d2.x * half * side};
        const PointD o1{p.x + n1.x, p.y + n1.y}, o2{p.x + n2.x, p.y + n2.y};
        const double dot = d1.x * d2.x + d1.y * d2.y;
        // The tip where the two outer edges meet. For a right angle and a half width of 5 it lies
        // 7.07 from p, a ratio of 1.41, so a miter limit of 1 gives a bevel. An exact reversal
        // would make 1 + dot zero.
        const PointD m{p.x + (n1.x + n2.x) / (1 + dot), p.y + (n1.y + n2.y) / (1 + dot)};
        // The miter limit is the miter's length over the pen's width.
        if (join == kPsJoinMiter && 1 + dot > 0 && std::hypot(m.x - p.x, m.y - p.y) <= shape.miter_limit * half)
            out.push_back({p, o1, m, o2});
        else out.push_back({p, o1, o2});
    }
    // All pieces turn the same way, so that filled with the winding rule they add up.
    for (auto& poly : out)
        if (area2(poly) < 0) std::reverse(poly.begin(), poly.end());
    return out;
}

}  // namespace gfx::emf_to_wmf
