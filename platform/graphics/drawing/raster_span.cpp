#include "platform/graphics/drawing/raster_span.h"

#include <algorithm>

namespace gfx {

SpanPainter::SpanPainter(TBitmap& target, std::uint32_t value)
    : target_(target),
      value_(value),
      width_(target.width()),
      height_(target.height()),
      left_(width_),
      top_(height_),
      right_(0),
      bottom_(0),
      stores_(run_stores_for(target)) {}

SpanPainter::~SpanPainter() {
    if (stores_ == RunStores::streamed) finish_streamed_stores();
}

namespace {

// Memory for kept spans, handed from shape to shape: a large ellipse's outline keeps hundreds of
// thousands, and fresh blocks of that size cost a page fault for every 4 KiB.
thread_local std::vector<std::vector<SpanPainter::KeptSpan>> spare_span_lists;

std::vector<SpanPainter::KeptSpan> take_span_list() {
    if (spare_span_lists.empty()) return {};
    std::vector<SpanPainter::KeptSpan> list = std::move(spare_span_lists.back());
    spare_span_lists.pop_back();
    return list;
}

void give_back_span_list(std::vector<SpanPainter::KeptSpan>&& list) {
    constexpr std::size_t kMostSpare = 4;
    list.clear();
    if (list.capacity() > 0 && spare_span_lists.size() < kMostSpare) spare_span_lists.push_back(std::move(list));
}

// Sorts spans by row, keeping their order within a row: row top + r's are [first[r], first[r + 1])
// of `out`.
void sort_by_row(const std::vector<SpanPainter::KeptSpan>& in, std::int64_t top, std::size_t rows,
                 std::vector<SpanPainter::KeptSpan>& out, std::vector<std::uint32_t>& first) {
    first.assign(rows + 1, 0);
    for (const auto& k : in) ++first[std::size_t(k.y - top) + 1];
    for (std::size_t r = 1; r <= rows; ++r) first[r] += first[r - 1];
    out.resize(in.size());
    for (const auto& k : in) out[first[std::size_t(k.y - top)]++] = k;
    // Each row's start has moved to the next row's: shift them back.
    for (std::size_t r = rows; r > 0; --r) first[r] = first[r - 1];
    first[0] = 0;
}

// Joins the spans of one row where they meet or overlap (they share one colour), sorted by their
// left ends. Kept spans have mostly been joined as they came: a row holds a few.
std::size_t join_spans(SpanPainter::KeptSpan* spans, std::size_t count) {
    if (count < 2) return count;
    constexpr std::size_t kFewSpans = 16;
    if (count <= kFewSpans) {
        for (std::size_t i = 1; i < count; ++i)
            for (std::size_t j = i; j > 0 && spans[j].x0 < spans[j - 1].x0; --j) std::swap(spans[j], spans[j - 1]);
    } else {
        std::sort(spans, spans + count,
                  [](const SpanPainter::KeptSpan& a, const SpanPainter::KeptSpan& b) { return a.x0 < b.x0; });
    }
    std::size_t joined = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (spans[i].x0 <= spans[joined].x1) spans[joined].x1 = std::max(spans[joined].x1, spans[i].x1);
        else spans[++joined] = spans[i];
    }
    return joined + 1;
}

}  // namespace

void SpanPainter::keep(std::int64_t y, std::int64_t x0, std::int64_t x1) {
    // A wide pen's outline sends each row a run of spans that meet or overlap (a blob at every
    // point, a segment at every step), all within a few rows of each other: each joins the last
    // span kept for its row where it can instead of making the list longer.
    std::uint32_t& last = last_kept_[std::size_t(y) % last_kept_.size()];
    if (last < kept_.size()) {
        KeptSpan& k = kept_[last];
        if (k.y == y && x0 <= k.x1 && k.x0 <= x1) {
            k.x0 = std::min(k.x0, std::int32_t(x0));
            k.x1 = std::max(k.x1, std::int32_t(x1));
            return;
        }
    }
    last = std::uint32_t(kept_.size());
    kept_.push_back({std::int32_t(y), std::int32_t(x0), std::int32_t(x1)});
}

void SpanPainter::spans(std::span<const RowSpan> shape, std::int64_t dx, std::int64_t dy) {
    // The bounding box is held in locals for the loop and stored once; the runs left after
    // clipping are written a chunk at a time.
    std::int64_t left = left_, top = top_, right = right_, bottom = bottom_;
    constexpr std::size_t kChunk = 64;
    ClippedRun chunk[kChunk];
    std::size_t held = 0;
    for (const RowSpan& s : shape) {
        const std::int64_t y = s.y + dy;
        std::int64_t x0 = s.x0 + dx, x1 = s.x1 + dx;
        if (!clip(y, x0, x1)) continue;
        if (keeping_) keep(y, x0, x1);
        else chunk[held++] = {std::int32_t(y), std::int32_t(x0), std::int32_t(x1)};
        if (held == kChunk) {
            fill_row_spans(target_, chunk, value_, stores_);
            held = 0;
        }
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
    }
    if (held > 0) fill_row_spans(target_, {chunk, held}, value_, stores_);
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

void SpanPainter::keep_spans() {
    if (!keeping_) {
        kept_ = take_span_list();
        last_kept_.fill(std::uint32_t(-1));
    }
    keeping_ = true;
}

void write_kept_spans(SpanPainter& under, SpanPainter& over) {
    SpanPainter* const layers[2] = {&under, &over};
    const std::int64_t top = std::min(under.top_, over.top_);
    const std::int64_t bottom = std::max(under.bottom_, over.bottom_);
    // Each painter's spans sorted by row.
    thread_local std::vector<SpanPainter::KeptSpan> by_row[2];
    thread_local std::vector<std::uint32_t> first[2];
    for (int i = 0; i < 2; ++i) {
        by_row[i].clear();
        if (layers[i]->kept_.empty()) continue;
        sort_by_row(layers[i]->kept_, top, std::size_t(bottom - top), by_row[i], first[i]);
    }
    if (!by_row[0].empty() || !by_row[1].empty())
        for (std::int64_t y = top; y < bottom; ++y)
            for (int i = 0; i < 2; ++i) {
                if (by_row[i].empty()) continue;
                const std::size_t r = std::size_t(y - top);
                SpanPainter::KeptSpan* row = by_row[i].data() + first[i][r];
                const std::size_t count = join_spans(row, first[i][r + 1] - first[i][r]);
                for (std::size_t k = 0; k < count; ++k)
                    fill_row_span(layers[i]->target_, int(y), row[k].x0, row[k].x1, layers[i]->value_,
                                  layers[i]->stores_);
            }
    for (SpanPainter* layer : layers) {
        give_back_span_list(std::move(layer->kept_));
        layer->kept_ = {};
        layer->keeping_ = false;
    }
}

TRect SpanPainter::touched() const {
    if (left_ >= right_ || top_ >= bottom_) return {};
    return {int(left_), int(top_), int(right_), int(bottom_)};
}

}  // namespace gfx
