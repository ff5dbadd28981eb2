/*
 * Holds areas as bands of rows, each with its spans of x, and does set arithmetic on them.
 * region_of_box and region_of_polygons build regions, combined joins two under a region mode, and
 * holes_of lists the rectangles that fill up the bounding box. Bands run from top to bottom and
 * spans from left to right, and both are half-open: the top and left edges belong to the area, the
 * bottom and right ones do not. joined and add_band drop empty spans and bands, which the code
 * that reads a band's first and last span relies on.
 */
#include "platform/graphics/emf_to_wmf/region.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/saturating.h"

namespace gfx::emf_to_wmf {
namespace {

using Spans = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Where in its cell a grid row or column is sampled, as the player samples pixels.
constexpr double kSample = 0;
// The farthest a WMF coordinate reaches, with room to spare.
constexpr double kFarthest = 40000;
// Edge crossings of all rows of one region, each kept until its row is done.
constexpr std::size_t kMostCrossings = std::size_t(1) << 22;

// Where an edge crosses a row: x in cells, and 1 for an edge that runs towards larger y or -1 for
// the other way.
struct Crossing {
    double x;
    int direction;
};

// The part of a polygon on one side of an axis-parallel line. Points on the kept side keep their
// winding number, so both fill rules give the same cells there.
std::vector<PointD> clip_side(const std::vector<PointD>& polygon, bool vertical, double at, bool keep_below) {
    std::vector<PointD> out;
    if (polygon.empty()) return out;
    auto coordinate = [&](PointD p) { return vertical ? p.x : p.y; };
    auto inside = [&](PointD p) { return keep_below ? coordinate(p) <= at : coordinate(p) >= at; };
    PointD previous = polygon.back();
    bool previous_inside = inside(previous);
    for (const PointD& current : polygon) {
        const bool current_inside = inside(current);
        if (current_inside != previous_inside) {
            // The two points lie on different sides of the line, so the divisor is not zero.
            const double t = (at - coordinate(previous)) / (coordinate(current) - coordinate(previous));
            const PointD p{previous.x + (current.x - previous.x) * t, previous.y + (current.y - previous.y) * t};
            // The coordinate across the line is set to `at` itself, so rounding cannot leave the
            // point slightly off it.
            out.push_back(vertical ? PointD{at, p.y} : PointD{p.x, at});
        }
        if (current_inside) out.push_back(current);
        previous = current;
        previous_inside = current_inside;
    }
    return out;
}

// Clips against the four sides in turn, each call working on what the last one left. The result
// may have fewer than three points.
std::vector<PointD> clip_to_box(std::vector<PointD> p, double low, double high) {
    p = clip_side(p, true, low, false);
    p = clip_side(p, true, high, true);
    p = clip_side(p, false, low, false);
    return clip_side(p, false, high, true);
}

// Touching and overlapping spans made one.
Spans joined(Spans spans) {
    // Expects spans sorted by their left ends, as it compares each only with the last one kept: 0
    // to 4, 4 to 6 and 8 to 9 give 0 to 6 and 8 to 9.
    Spans out;
    for (const auto& s : spans) {
        if (s.first >= s.second) continue;
        if (!out.empty() && s.first <= out.back().second) out.back().second = std::max(out.back().second, s.second);
        else out.push_back(s);
    }
    return out;
}

// Bands have to be added from top to bottom. One that touches the last and has the same spans only
// extends it, so equal rows do not pile up as separate bands.
void add_band(Region& region, std::int32_t top, std::int32_t bottom, Spans spans) {
    if (spans.empty() || top >= bottom) return;
    if (!region.bands.empty()) {
        Band& last = region.bands.back();
        if (last.bottom == top && last.spans == spans) {
            last.bottom = bottom;
            return;
        }
    }
    region.bands.push_back({top, bottom, std::move(spans)});
}

bool keeps(int mode, bool in_a, bool in_b) {
    switch (mode) {
        case kRgnAnd: return in_a && in_b;
        case kRgnOr: return in_a || in_b;
        case kRgnXor: return in_a != in_b;
        case kRgnDiff: return in_a && !in_b;
        default: return in_a;
    }
}

// Finds the first span that ends past x; x is covered if that span has begun. Since spans are
// half-open, 4 to 6 covers 4 but not 6.
bool covers(const Spans& spans, std::int32_t x) {
    const auto it =
        std::upper_bound(spans.begin(), spans.end(), x, [](std::int32_t v, const auto& s) { return v < s.second; });
    return it != spans.end() && it->first <= x;
}

// Between two neighbouring ends nothing changes in either list, so testing the left end settles
// the whole stretch. 0 to 10 less 4 to 6 has the ends 0, 4, 6 and 10 and leaves 0 to 4 and 6 to
// 10.
Spans combined_spans(const Spans& a, const Spans& b, int mode) {
    std::vector<std::int32_t> xs;
    for (const Spans* spans : {&a, &b})
        for (const auto& s : *spans) {
            xs.push_back(s.first);
            xs.push_back(s.second);
        }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans out;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i)
        if (keeps(mode, covers(a, xs[i]), covers(b, xs[i]))) out.emplace_back(xs[i], xs[i + 1]);
    return joined(std::move(out));
}

// The spans of the band of `region` that covers rows [top, bottom) (which no band edge splits).
const Spans& spans_at(const Region& region, std::size_t& next, std::int32_t top) {
    // Static, so that the reference returned for a row without a band stays valid.
    static const Spans kNone;
    while (next < region.bands.size() && region.bands[next].bottom <= top) ++next;
    if (next < region.bands.size() && region.bands[next].top <= top) return region.bands[next].spans;
    return kNone;
}

}  // namespace

Region region_of_box(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    Region r;
    add_band(r, top, bottom, joined({{left, right}}));
    return r;
}

// Scan-converts polygons on a grid of `cell` units: each edge is noted in the rows it crosses,
// then each row is filled between its sorted crossings by the winding or the alternate rule.
// work_left is an allowance shared between calls; each call takes its crossings from it.
Region region_of_polygons(const std::vector<std::vector<PointD>>& polygons, bool winding, double cell,
                          std::size_t& work_left) {
    if (!(cell > 0)) return {};
    const double far = kFarthest / cell;
    std::vector<std::vector<PointD>> grid;  // in cells, corners on whole cells
    double low = far, high = -far, left = far, right = -far;
    for (const auto& polygon : polygons) {
        // A figure with a point past all numbers is left out.
        if (!std::all_of(polygon.begin(), polygon.end(),
                         [](const PointD& q) { return std::isfinite(q.x) && std::isfinite(q.y); }))
            continue;
        std::vector<PointD> p;
        for (const PointD& q : polygon)
            p.push_back({std::clamp(q.x / cell, -2 * far, 2 * far), std::clamp(q.y / cell, -2 * far, 2 * far)});
        // Clamping bounded the numbers; clipping now bounds the rows, and with them the size of
        // the crossings table.
        p = clip_to_box(std::move(p), -far, far);
        if (p.size() < 3) continue;
        for (const PointD& q : p) {
            low = std::min(low, q.y);
            high = std::max(high, q.y);
            left = std::min(left, q.x);
            right = std::max(right, q.x);
        }
        grid.push_back(std::move(p));
    }
    if (grid.empty() || !(low < high)) return {};

    const auto first_row = gfx::saturated<std::int32_t>(std::ceil(low - kSample));
    const auto rows =
        std::size_t(std::max<std::int32_t>(0, gfx::saturated<std::int32_t>(std::ceil(high - kSample)) - first_row));
    std::vector<std::vector<Crossing>> crossings(rows);
    std::size_t total = 0;
    for (const auto& p : grid) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            const PointD a = p[i], b = p[(i + 1) % p.size()];
            if (a.y == b.y) continue;
            // An edge counts for rows from its upper end up to but not including its lower end, so
            // a corner shared by two edges that go on downwards is counted once. An edge from y =
            // 0.5 to 3 crosses rows 1 and 2.
            const std::int32_t from = gfx::saturated<std::int32_t>(std::ceil(std::min(a.y, b.y) - kSample)) - first_row;
            const std::int32_t to = gfx::saturated<std::int32_t>(std::ceil(std::max(a.y, b.y) - kSample)) - first_row;
            total += std::size_t(std::max(0, to - from));
            // Tested before the edge's crossings are stored, so memory stays bounded. Past either
            // limit the bounding box of the polygons stands for their shape.
            if (total > work_left || total > kMostCrossings) {
                work_left -= std::min(total, work_left);
                return region_of_box(gfx::rounded<std::int32_t>(left * cell), gfx::rounded<std::int32_t>(low * cell),
                                     gfx::rounded<std::int32_t>(right * cell), gfx::rounded<std::int32_t>(high * cell));
            }
            for (std::int32_t r = from; r < to; ++r) {
                const double y = first_row + r + kSample;
                crossings[std::size_t(r)].push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
            }
        }
    }

    work_left -= total;
    Region region;
    for (std::size_t r = 0; r < rows; ++r) {
        auto& row = crossings[r];
        std::sort(row.begin(), row.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        Spans spans;
        int count = 0;
        for (std::size_t i = 0; i + 1 < row.size(); ++i) {
            count += row[i].direction;
            // After crossing i, the winding rule is outside where the directions add up to 0, the
            // alternate rule after every second crossing.
            if (winding ? count == 0 : (i % 2) == 1) continue;
            const double c0 = std::ceil(row[i].x - kSample), c1 = std::ceil(row[i + 1].x - kSample);
            if (c1 > c0)
                spans.emplace_back(gfx::rounded<std::int32_t>(c0 * cell), gfx::rounded<std::int32_t>(c1 * cell));
        }
        const double y = double(first_row) + double(r);
        // The bottom is computed just as the next row's top will be, so neighbouring bands meet
        // after rounding. Where a cell is smaller than a unit, a row may round to no height, and
        // add_band drops it.
        add_band(region, gfx::rounded<std::int32_t>(y * cell), gfx::rounded<std::int32_t>((y + 1) * cell),
                 joined(std::move(spans)));
    }
    return region;
}

// Cuts both regions at all band edges of either, so that within each strip the spans of both are
// constant, and combines strip by strip. spans_at only moves forward, which works because ys is
// sorted.
Region combined(const Region& a, const Region& b, int mode) {
    std::vector<std::int32_t> ys;
    for (const Region* r : {&a, &b})
        for (const Band& band : r->bands) {
            ys.push_back(band.top);
            ys.push_back(band.bottom);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    std::size_t next_a = 0, next_b = 0;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const Spans& sa = spans_at(a, next_a, ys[i]);
        const Spans& sb = spans_at(b, next_b, ys[i]);
        add_band(out, ys[i], ys[i + 1], combined_spans(sa, sb, mode));
    }
    return out;
}

Region moved(Region region, std::int32_t dx, std::int32_t dy) {
    for (Band& b : region.bands) {
        b.top += dy;
        b.bottom += dy;
        for (auto& s : b.spans) s = {s.first + dx, s.second + dx};
    }
    return region;
}

// The first and last bands give the top and bottom, but left and right may come from any band, so
// all are looked at. An empty region gives a default Box.
Box bounds_of(const Region& region) {
    if (region.bands.empty()) return {};
    Box b{region.bands.front().spans.front().first, region.bands.front().top, region.bands.front().spans.back().second,
          region.bands.back().bottom};
    for (const Band& band : region.bands) {
        b.left = std::min(b.left, band.spans.front().first);
        b.right = std::max(b.right, band.spans.back().second);
    }
    return b;
}

// Covers what the bounding box has and the region lacks with rectangles that do not overlap. A gap
// with the same left and right edges as one just above it extends that hole, so a straight slot
// through many bands counts once.
std::vector<Box> holes_of(const Region& region) {
    const Box bounds = bounds_of(region);
    std::vector<Box> holes;
    // Indices and not pointers, as holes may move in memory when it grows.
    std::vector<std::size_t> open;  // holes that reach the bottom of the rows seen so far
    auto add_rows = [&](std::int32_t top, std::int32_t bottom, const Spans& spans) {
        std::vector<std::size_t> next;
        auto hole = [&](std::int32_t left, std::int32_t right) {
            if (left >= right) return;
            const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
                return holes[i].bottom == top && holes[i].left == left && holes[i].right == right;
            });
            if (above != open.end()) {
                holes[*above].bottom = bottom;
                next.push_back(*above);
            } else {
                holes.push_back({left, top, right, bottom});
                next.push_back(holes.size() - 1);
            }
        };
        std::int32_t x = bounds.left;
        for (const auto& [left, right] : spans) {
            hole(x, left);
            x = right;
        }
        hole(x, bounds.right);
        open = std::move(next);
    };
    std::int32_t y = bounds.top;
    for (const Band& band : region.bands) {
        // Rows between two bands belong to no band and are one gap across the full width.
        if (band.top > y) add_rows(y, band.top, {});
        add_rows(band.top, band.bottom, band.spans);
        y = band.bottom;
    }
    return holes;
}

// Coarsens a region until it has few enough holes. Each round unites the bands in pairs, taking in
// any rows between the two, so the area can grow but never loses a part.
Region with_holes_at_most(Region region, std::size_t most) {
    while (holes_of(region).size() > most && region.bands.size() > 1) {
        Region merged;
        for (std::size_t i = 0; i < region.bands.size(); i += 2) {
            // With an odd number of bands the last has no partner and is carried over; the number
            // still falls each round, so the loop ends.
            if (i + 1 == region.bands.size()) {
                add_band(merged, region.bands[i].top, region.bands[i].bottom, region.bands[i].spans);
                continue;
            }
            const Band& a = region.bands[i];
            const Band& b = region.bands[i + 1];
            add_band(merged, a.top, b.bottom, combined_spans(a.spans, b.spans, kRgnOr));
        }
        region = std::move(merged);
    }
    // A single band can still have too many gaps between its spans; its bounding box has none.
    if (holes_of(region).size() > most) {
        const Box b = bounds_of(region);
        region = region_of_box(b.left, b.top, b.right, b.bottom);
    }
    return region;
}

}  // namespace gfx::emf_to_wmf
