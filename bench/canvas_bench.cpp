// Drawing speed of the canvas in pixels per second, beside memset of the same bytes: a filled
// rectangle and a filled ellipse over the whole bitmap with the 3-pixel outline, and a 3-pixel
// diagonal line, on 8- and 24-bit bitmaps of 361, 4096 and 16384 pixels a side.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

using gfx::TBitmap;
using gfx::TCanvas;

enum class Shape { rectangle, ellipse, line };

void draw(benchmark::State& state, Shape shape) {
    const int side = int(state.range(0));
    const int bpp = int(state.range(1));
    TBitmap bitmap = gfx::make_white_bitmap(side, side, bpp);
    TCanvas canvas(bitmap);
    canvas.Pen.Width = 3;
    bool flip = false;
    for (auto _ : state) {
        // Alternate the colours so that every pass really writes.
        canvas.Pen.Color = flip ? gfx::TColor{255, 0, 0} : gfx::TColor{0, 0, 255};
        canvas.Brush.Color = flip ? gfx::TColor{0, 255, 0} : gfx::TColor{255, 255, 0};
        flip = !flip;
        switch (shape) {
            case Shape::rectangle: canvas.Rectangle(0, 0, side, side); break;
            case Shape::ellipse: canvas.Ellipse(0, 0, side, side); break;
            case Shape::line:
                canvas.MoveTo(0, 0);
                canvas.LineTo(side - 1, side - 1);
                break;
        }
        benchmark::DoNotOptimize(bitmap.pixels().data());
        benchmark::ClobberMemory();
    }
    const double pixels = shape == Shape::line ? double(side) * 6 : double(side) * side;
    state.counters["pixels_per_second"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
}

void memset_same_bytes(benchmark::State& state) {
    const int side = int(state.range(0));
    const int bpp = int(state.range(1));
    TBitmap bitmap = gfx::make_white_bitmap(side, side, bpp);
    int value = 0;
    for (auto _ : state) {
        std::memset(bitmap.pixels().data(), value++ & 0xFF, bitmap.pixels().size());
        benchmark::DoNotOptimize(bitmap.pixels().data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(side) * side, benchmark::Counter::kIsIterationInvariantRate);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int bpp : {8, 24})
        for (int side : {361, 4096, 16384}) b->Args({side, bpp});
    b->Unit(benchmark::kMillisecond);
}

void BM_FilledRectangle(benchmark::State& state) { draw(state, Shape::rectangle); }
void BM_FilledEllipse(benchmark::State& state) { draw(state, Shape::ellipse); }
void BM_Line3(benchmark::State& state) { draw(state, Shape::line); }
void BM_Memset(benchmark::State& state) { memset_same_bytes(state); }

BENCHMARK(BM_Memset)->Apply(sizes);
BENCHMARK(BM_FilledRectangle)->Apply(sizes);
BENCHMARK(BM_FilledEllipse)->Apply(sizes);
BENCHMARK(BM_Line3)->Apply(sizes);

}  // namespace
