#include "platform/graphics/drawing/raster_span.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gfx {

namespace {

#if defined(__x86_64__)
// fill_bytes's long runs with 32-byte stores, where the processor has them: rows of a few thousand
// bytes that stay in the cache fill about a fifth faster.
__attribute__((target("avx2"))) void fill_long_avx2(std::uint8_t* out, std::size_t count, std::uint8_t byte) {
    const __m256i v = _mm256_set1_epi8(char(byte));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), v);
    std::size_t done = 64 - reinterpret_cast<std::uintptr_t>(out) % 64;
    for (; count - done >= 64; done += 64) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + done), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + done + 32), v);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count - 64), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count - 32), v);
}
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

// memset for the runs of a row: from 128 bytes on, 64 bytes a step with aligned 16-byte stores,
// which here beat the C library's string store on runs of a few thousand bytes.
void fill_bytes(std::uint8_t* out, std::size_t count, std::uint8_t byte) {
    // Up to 16 bytes (an outline's runs, mostly) with two stores that may overlap, or one by one.
    if (count <= 16) {
        const std::uint64_t pattern = 0x0101010101010101ull * byte;
        if (count >= 8) {
            std::memcpy(out, &pattern, 8);
            std::memcpy(out + count - 8, &pattern, 8);
        } else if (count >= 4) {
            std::memcpy(out, &pattern, 4);
            std::memcpy(out + count - 4, &pattern, 4);
        } else {
            for (std::size_t i = 0; i < count; ++i) out[i] = byte;
        }
        return;
    }
#if defined(__SSE2__)
    if (count < 128) {
        std::memset(out, byte, count);
        return;
    }
#if defined(__x86_64__)
    if (kHasAvx2) {
        fill_long_avx2(out, count, byte);
        return;
    }
#endif
    const __m128i v = _mm_set1_epi8(char(byte));
    // The first 64 bytes unaligned, then from the first 64-byte boundary after them.
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), v);
    std::size_t done = 64 - reinterpret_cast<std::uintptr_t>(out) % 64;
    for (; count - done >= 64; done += 64)
        for (int i = 0; i < 4; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(out + done + 16 * i), v);
    // The last 64 bytes unaligned, overlapping what is done.
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count - 64 + 16 * i), v);
#else
    std::memset(out, byte, count);
#endif
}

// Masked write of the bits [first_bit, last_bit) of one byte, most significant bit first.
void put_bits(std::uint8_t& byte, int first_bit, int last_bit, std::uint8_t pattern) {
    std::uint8_t mask = std::uint8_t((0xFFu >> first_bit) & (0xFFu << (8 - last_bit)));
    byte = std::uint8_t((byte & ~mask) | (pattern & mask));
}

// Fills a packed row of 1- or 4-bit pixels: masked edge bytes, whole bytes in between.
void fill_packed(std::uint8_t* row, int bits, int x0, int x1, std::uint8_t pattern) {
    std::int64_t b0 = std::int64_t(x0) * bits, b1 = std::int64_t(x1) * bits;
    std::int64_t first_byte = b0 / 8, last_byte = (b1 - 1) / 8;
    if (first_byte == last_byte) {
        put_bits(row[first_byte], int(b0 % 8), int((b1 - 1) % 8 + 1), pattern);
        return;
    }
    put_bits(row[first_byte], int(b0 % 8), 8, pattern);
    fill_bytes(row + first_byte + 1, std::size_t(last_byte - first_byte - 1), pattern);
    put_bits(row[last_byte], 0, int((b1 - 1) % 8 + 1), pattern);
}

// Repeats a pixel of Size (2, 3 or 4) bytes over `count` pixels. Short runs are written pixel by
// pixel; longer ones up to a 16-byte boundary, then 48 bytes (a whole number of pixels of every
// size) a step from three registers, then the rest, all taken from a run of the pixel repeated.
template <std::size_t Size>
void fill_pattern(std::uint8_t* out, std::size_t count, const std::uint8_t* pixel) {
    constexpr std::size_t kPeriod = 48;
    const std::size_t total = Size * count;
    if (total < 2 * kPeriod) {
        for (std::size_t i = 0; i < total; i += Size) std::memcpy(out + i, pixel, Size);
        return;
    }
    alignas(16) std::uint8_t run[16 + kPeriod + Size];
    for (std::size_t i = 0; i + Size <= sizeof run; i += Size) std::memcpy(run + i, pixel, Size);
    const std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16;
    std::memcpy(out, run, head);
    std::size_t done = head;
    // From here on every step starts at the same place in the pixel as the run at `head`.
    const std::uint8_t* phase = run + head;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase + 32));
    for (; total - done >= kPeriod; done += kPeriod) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out + done), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(out + done + 16), b);
        _mm_store_si128(reinterpret_cast<__m128i*>(out + done + 32), c);
    }
    std::memcpy(out + done, phase, total - done);
}

}  // namespace

void fill_row_span(TBitmap& target, int y, int x0, int x1, std::uint32_t value) {
    std::uint8_t* row = target.row(y);
    switch (target.bits_per_pixel()) {
        case 1: fill_packed(row, 1, x0, x1, (value & 1) ? 0xFF : 0x00); break;
        case 4: fill_packed(row, 4, x0, x1, std::uint8_t((value & 0xF) * 0x11)); break;
        case 8: fill_bytes(row + x0, std::size_t(x1 - x0), std::uint8_t(value)); break;
        case 16: {
            std::uint8_t px[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
            if (px[0] == px[1]) fill_bytes(row + 2 * std::size_t(x0), 2 * std::size_t(x1 - x0), px[0]);
            else fill_pattern<2>(row + 2 * std::size_t(x0), std::size_t(x1 - x0), px);
            break;
        }
        case 24: {
            std::uint8_t px[3] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16)};
            if (px[0] == px[1] && px[1] == px[2])
                fill_bytes(row + 3 * std::size_t(x0), 3 * std::size_t(x1 - x0), px[0]);
            else fill_pattern<3>(row + 3 * std::size_t(x0), std::size_t(x1 - x0), px);
            break;
        }
        case 32: {
            std::uint8_t px[4];
            std::memcpy(px, &value, 4);
            if (px[0] == px[1] && px[1] == px[2] && px[2] == px[3])
                fill_bytes(row + 4 * std::size_t(x0), 4 * std::size_t(x1 - x0), px[0]);
            else fill_pattern<4>(row + 4 * std::size_t(x0), std::size_t(x1 - x0), px);
            break;
        }
    }
}

SpanPainter::SpanPainter(TBitmap& target, std::uint32_t value)
    : target_(target),
      value_(value),
      width_(target.width()),
      height_(target.height()),
      left_(width_),
      top_(height_),
      right_(0),
      bottom_(0) {}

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
    // The bounding box is held in locals for the loop and stored once.
    std::int64_t left = left_, top = top_, right = right_, bottom = bottom_;
    for (const RowSpan& s : shape) {
        const std::int64_t y = s.y + dy;
        std::int64_t x0 = s.x0 + dx, x1 = s.x1 + dx;
        if (!put(y, x0, x1)) continue;
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
    }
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
                    fill_row_span(layers[i]->target_, int(y), row[k].x0, row[k].x1, layers[i]->value_);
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
