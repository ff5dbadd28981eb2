#include "platform/graphics/drawing/raster_ellipse_ring.h"

#include <algorithm>
#include <span>

#include "platform/graphics/drawing/raster_stroke.h"

namespace gfx {

namespace {

// Steps of a ring stamped at once: the spans that a run of this many steps leaves, for each
// sequence of directions, are worked out once (see chain_stamp).
constexpr std::size_t kChainSteps = 4;
constexpr std::size_t kDirections = 9;  // (dx + 1) + 3 (dy + 1), dx and dy in -1..1
constexpr std::size_t kChains = kDirections * kDirections * kDirections * kDirections;

// The pixels a pen `width` wide leaves for a chain of points from (0, 0) on, each the
// neighbour of the last, whose steps go in the directions of `chain` (the first step's in its
// lowest digit in base kDirections): the stamps of its kChainSteps points, as spans joined in
// each row. Kept for the width last asked for; valid until the next call.
std::span<const RowSpan> chain_stamp(std::size_t chain, int width) {
    struct Chains {
        int width = -1;
        std::vector<RowSpan> spans;  // every chain's made so far, one after another
        // By chain: where its spans lie in `spans`, [first, last); first == last until made.
        std::vector<std::array<std::uint32_t, 2>> at;
    };
    thread_local Chains chains;
    if (chains.width != width) {
        chains.spans.clear();
        chains.at.assign(kChains, {});
        chains.width = width;
    }
    std::array<std::uint32_t, 2>& at = chains.at[chain];
    std::vector<RowSpan>& spans = chains.spans;
    if (at[0] == at[1]) {
        const std::size_t first = spans.size();
        const RowSpan dot[1] = {{0, 0, 1}};
        Point64 point{0, 0};
        for (std::size_t k = 0, c = chain; k < kChainSteps; ++k, c /= kDirections) {
            const std::int64_t dx = std::int64_t(c % 3) - 1, dy = std::int64_t(c % kDirections / 3) - 1;
            const std::span<const RowSpan> stamp =
                width <= 1 ? std::span<const RowSpan>(dot) : step_stamp(dx, dy, width);
            for (const RowSpan& s : stamp) spans.push_back({point.y + s.y, point.x + s.x0, point.x + s.x1});
            point = {point.x + dx, point.y + dy};
        }
        std::sort(spans.begin() + std::ptrdiff_t(first), spans.end(),
                  [](const RowSpan& a, const RowSpan& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
        std::size_t joined = first;
        for (std::size_t i = first + 1; i < spans.size(); ++i) {
            RowSpan& last = spans[joined];
            if (spans[i].y == last.y && spans[i].x0 <= last.x1) last.x1 = std::max(last.x1, spans[i].x1);
            else spans[++joined] = spans[i];
        }
        spans.resize(joined + 1);
        at = {std::uint32_t(first), std::uint32_t(spans.size())};
    }
    return {spans.data() + at[0], spans.data() + at[1]};
}

}  // namespace

void trace_ring_rows(const EllipseGrid& g, const std::vector<Point64>& q, int width, std::int64_t height,
                     RingRows& rows) {
    const std::int64_t reach = width + 2;  // no stamp reaches farther from its point
    rows.first = std::max<std::int64_t>(0, (g.cy2 - g.B) / 2 - reach);
    rows.last = std::min<std::int64_t>(height, (g.cy2 + g.B) / 2 + 1 + reach);
    rows.sides.assign(std::size_t(std::max<std::int64_t>(0, rows.last - rows.first)), {});
    rows.apart.clear();
    trace_ring(g, q, rows.ring);
    const std::vector<Point64>& ring = rows.ring;
    const std::size_t n = ring.size();
    // A one-pixel pen leaves each point's own pixel, as its one-pixel lines from point to point
    // do; a ring of one point has no line.
    if (width <= 1 && n < 2) return;
    const std::int64_t first = rows.first, last = rows.last;
    std::array<RowRun, 2>* const by_row = rows.sides.data();
    // Joins a span of row y into a side's run there. A run not yet started is {0, 0}, which a
    // span over column 0 may join as it is.
    auto join = [&](RowRun& run, std::int64_t y, std::int64_t x0, std::int64_t x1) {
        if (x0 <= run.x1 && run.x0 <= x1) {
            run.x0 = std::min(run.x0, x0);
            run.x1 = std::max(run.x1, x1);
        } else if (run.empty()) {
            run = {x0, x1};
        } else {
            rows.apart.push_back({y, x0, x1});
        }
    };
    // The direction of the step from point i, as chain_stamp numbers it.
    auto direction = [&](std::size_t i) {
        const Point64 a = ring[i], b = ring[i + 1 < n ? i + 1 : 0];
        return std::size_t((b.y - a.y + 1) * 3 + (b.x - a.x + 1));
    };
    // Joins the spans of a stamp placed at a, whose rows lie within `spread` of a's.
    auto place = [&](std::span<const RowSpan> stamp, Point64 a, std::int64_t spread) {
        if (a.y + spread < first || a.y - spread >= last) return;
        const int side = 2 * a.x < g.cx2 ? 0 : 1;
        if (a.y - spread >= first && a.y + spread < last) {
            // The whole stamp lies within the rows (most stamps do).
            std::array<RowRun, 2>* const at = by_row + (a.y - first);
            for (const RowSpan& s : stamp) join(at[s.y][side], a.y + s.y, a.x + s.x0, a.x + s.x1);
            return;
        }
        for (const RowSpan& s : stamp) {
            const std::int64_t y = a.y + s.y;
            if (y >= first && y < last) join(by_row[y - first][side], y, a.x + s.x0, a.x + s.x1);
        }
    };
    const std::size_t chained = n - n % kChainSteps;
    for (std::size_t i = 0; i < chained; i += kChainSteps) {
        std::size_t chain = 0;
        for (std::size_t k = kChainSteps; k-- > 0;) chain = chain * kDirections + direction(i + k);
        place(chain_stamp(chain, width), ring[i], reach + std::int64_t(kChainSteps));
    }
    const RowSpan dot[1] = {{0, 0, 1}};
    for (std::size_t i = chained; i < n; ++i) {
        const std::int64_t dx = std::int64_t(direction(i) % 3) - 1, dy = std::int64_t(direction(i) / 3) - 1;
        place(width <= 1 ? std::span<const RowSpan>(dot) : step_stamp(dx, dy, width), ring[i], reach);
    }
    // The points of a very large ring are not kept for the next one.
    constexpr std::size_t kMostKeptPoints = std::size_t(1) << 17;
    if (rows.ring.capacity() > kMostKeptPoints) std::vector<Point64>().swap(rows.ring);
}

}  // namespace gfx
