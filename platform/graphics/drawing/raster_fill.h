#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics/drawing/bitmap.h"

namespace gfx {

// How the long middle of a run is stored: through the cache, or streamed past it straight to
// memory. A bitmap far larger than the cache gains from streaming: a cached store first reads in
// the memory it overwrites, and the rows written push each other out before they are read again.
enum class RunStores { cached, streamed };

// The stores that suit runs in `target`: streamed from 32 MiB of pixels on.
RunStores run_stores_for(const TBitmap& target);

// Sets pixels [x0, x1) of row y, 0 <= x0 < x1 <= width, to a raw value in the bitmap's format.
// After streamed stores, finish_streamed_stores() must come before the pixels are read.
void fill_row_span(TBitmap& target, int y, int x0, int x1, std::uint32_t value, RunStores stores = RunStores::cached);

// Pixels [x0, x1) of row y, lying inside the bitmap.
struct ClippedRun {
    std::int32_t y, x0, x1;
};

// fill_row_span for each run, the format looked up once for them all.
void fill_row_spans(TBitmap& target, std::span<const ClippedRun> runs, std::uint32_t value, RunStores stores);

// Vector widths in bits: SSE2, AVX2 and AVX-512 on x86-64.
enum class VectorWidth { w128 = 128, w256 = 256, w512 = 512 };

// From here on, runs are written with the widest vector instructions the processor has up to
// `widest` (by default up to w512), so that each set it has can be checked against the others.
// False when the processor has none of `widest`. Not for use while drawing.
bool use_vectors_up_to(VectorWidth widest);

// Orders the streamed stores made so far before every later load and store.
void finish_streamed_stores();

}  // namespace gfx
