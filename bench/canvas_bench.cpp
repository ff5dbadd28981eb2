// Drawing speed of the canvas in pixels per second, beside memset of the same bytes: a filled
// rectangle and a filled ellipse over the whole bitmap with the 3-pixel outline, and a 3-pixel
// diagonal line, on 8- and 24-bit bitmaps of 361, 4096 and 16384 pixels a side. Beside them, the
// limits they are held to: a memset of as many bytes as the ellipse covers, and a plain loop
// storing the line's own pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/drawing/canvas.h"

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

// A memset of the bytes a filled ellipse over the whole bitmap covers, in one block.
void memset_ellipse_area(benchmark::State& state) {
    const int side = int(state.range(0));
    const int bpp = int(state.range(1));
    const std::size_t bytes = std::size_t(std::llround(M_PI / 4 * side * side)) * std::size_t(bpp / 8);
    std::vector<std::uint8_t> block(bytes, 0xFF);
    int value = 0;
    for (auto _ : state) {
        std::memset(block.data(), value++ & 0xFF, block.size());
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(side) * side, benchmark::Counter::kIsIterationInvariantRate);
}

// A loop storing, pixel by pixel, exactly the pixels the 3-pixel diagonal line sets.
void store_line_pixels(benchmark::State& state) {
    const int side = int(state.range(0));
    const int bpp = int(state.range(1));
    const int bytes_per_pixel = bpp / 8;
    TBitmap bitmap = gfx::make_white_bitmap(side, side, bpp);
    {
        TBitmap marked = gfx::make_white_bitmap(side, side, 8);
        TCanvas canvas(marked);
        canvas.Pen.Width = 3;
        canvas.Pen.Color = gfx::clBlack;
        canvas.MoveTo(0, 0);
        canvas.LineTo(side - 1, side - 1);
        std::vector<std::uint8_t*> pixels;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (marked.row(y)[x] != marked.row(0)[side - 1]) pixels.push_back(bitmap.row(y) + x * bytes_per_pixel);
        std::uint8_t value = 0;
        for (auto _ : state) {
            ++value;
            for (std::uint8_t* p : pixels)
                for (int i = 0; i < bytes_per_pixel; ++i) p[i] = value;
            benchmark::DoNotOptimize(bitmap.pixels().data());
            benchmark::ClobberMemory();
        }
    }
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(side) * 6, benchmark::Counter::kIsIterationInvariantRate);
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
void BM_MemsetEllipseArea(benchmark::State& state) { memset_ellipse_area(state); }
void BM_StoreLinePixels(benchmark::State& state) { store_line_pixels(state); }

BENCHMARK(BM_Memset)->Apply(sizes);
BENCHMARK(BM_FilledRectangle)->Apply(sizes);
BENCHMARK(BM_FilledEllipse)->Apply(sizes);
BENCHMARK(BM_Line3)->Apply(sizes);
BENCHMARK(BM_MemsetEllipseArea)->Apply(sizes);
BENCHMARK(BM_StoreLinePixels)->Apply(sizes);

}  // namespace
