// Drawing speed of the canvas in pixels per second, beside memset of the same bytes: a filled
// rectangle and a filled ellipse over the whole bitmap with the 3-pixel outline, and a 3-pixel
// diagonal line, on 8- and 24-bit bitmaps of 361, 4096 and 16384 pixels a side. Beside them, the
// limits they are held to: a memset of as many bytes as the ellipse covers, and a plain loop
// storing the line's own pixels. Memory speed on this machine swings from one minute to the next,
// so the *BesideLimit benchmarks also time each shape and its limit in turn, pass by pass, and give
// the median of their ratios. Beside the filled ellipse's limit, too, what a memset of each of its
// rows takes: the least any row-by-row fill could.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/drawing/canvas.h"

namespace {

using gfx::TBitmap;
using gfx::TCanvas;

enum class Shape { rectangle, ellipse, line };

// One shape over the whole bitmap, in the one or the other set of colours, so that every pass
// really writes.
void draw_once(TCanvas& canvas, Shape shape, int side, bool flip) {
    canvas.Pen.Color = flip ? gfx::TColor{255, 0, 0} : gfx::TColor{0, 0, 255};
    canvas.Brush.Color = flip ? gfx::TColor{0, 255, 0} : gfx::TColor{255, 255, 0};
    switch (shape) {
        case Shape::rectangle: canvas.Rectangle(0, 0, side, side); break;
        case Shape::ellipse: canvas.Ellipse(0, 0, side, side); break;
        case Shape::line:
            canvas.MoveTo(0, 0);
            canvas.LineTo(side - 1, side - 1);
            break;
    }
}

void draw(benchmark::State& state, Shape shape) {
    const int side = int(state.range(0));
    const int bpp = int(state.range(1));
    TBitmap bitmap = gfx::make_white_bitmap(side, side, bpp);
    TCanvas canvas(bitmap);
    canvas.Pen.Width = 3;
    bool flip = false;
    for (auto _ : state) {
        draw_once(canvas, shape, side, flip);
        flip = !flip;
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

// The pixels of `bitmap` that the 3-pixel diagonal line over a bitmap of its size sets.
std::vector<std::uint8_t*> line_pixels(TBitmap& bitmap) {
    const int side = bitmap.width();
    const int bytes_per_pixel = bitmap.bits_per_pixel() / 8;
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
    return pixels;
}

void store_pixels(const std::vector<std::uint8_t*>& pixels, int bytes_per_pixel, std::uint8_t value) {
    for (std::uint8_t* p : pixels)
        for (int i = 0; i < bytes_per_pixel; ++i) p[i] = value;
}

// A loop storing, pixel by pixel, exactly the pixels the 3-pixel diagonal line sets.
void store_line_pixels(benchmark::State& state) {
    const int side = int(state.range(0));
    const int bpp = int(state.range(1));
    TBitmap bitmap = gfx::make_white_bitmap(side, side, bpp);
    const std::vector<std::uint8_t*> pixels = line_pixels(bitmap);
    std::uint8_t value = 0;
    for (auto _ : state) {
        store_pixels(pixels, bpp / 8, ++value);
        benchmark::DoNotOptimize(bitmap.pixels().data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(side) * 6, benchmark::Counter::kIsIterationInvariantRate);
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One timed pass over a bitmap, in the one or the other value.
using Pass = std::function<void(bool flip)>;
using MakePass = std::function<Pass(TBitmap& target)>;

// Runs a subject and its limit, each made for a bitmap of its own alike, one after the other on
// every pass; reports the median of subject / limit.
void paired(benchmark::State& state, const MakePass& make_subject, const MakePass& make_limit) {
    const int side = int(state.range(0));
    const int bpp = int(state.range(1));
    TBitmap bitmap = gfx::make_white_bitmap(side, side, bpp);
    TBitmap alike = gfx::make_white_bitmap(side, side, bpp);
    const Pass subject = make_subject(bitmap);
    const Pass limit = make_limit(alike);
    std::vector<double> ratios;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const double limit_time = seconds([&] { limit(flip); });
        const double subject_time = seconds([&] { subject(flip); });
        state.SetIterationTime(subject_time + limit_time);
        ratios.push_back(subject_time / limit_time);
    }
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
    state.counters["median_ratio"] = ratios[ratios.size() / 2];
}

// Draws `shape` beside its limit.
void beside_limit(benchmark::State& state, Shape shape, const MakePass& make_limit) {
    const int side = int(state.range(0));
    paired(
        state,
        [shape, side](TBitmap& target) -> Pass {
            auto canvas = std::make_shared<TCanvas>(target);
            canvas->Pen.Width = 3;
            return [canvas, shape, side](bool flip) { draw_once(*canvas, shape, side, flip); };
        },
        make_limit);
}

// A memset of the bytes a filled ellipse over the whole bitmap covers, in one block.
Pass memset_ellipse_area_of(TBitmap& target) {
    const std::size_t area = std::size_t(std::llround(M_PI / 4 * target.width() * target.height())) *
                             std::size_t(target.bits_per_pixel() / 8);
    return [&target, area](bool flip) { std::memset(target.pixels().data(), flip ? 0x55 : 0xAA, area); };
}

// The filled ellipse beside a memset of the bytes it covers, in a block of bitmap memory alike.
void ellipse_beside_limit(benchmark::State& state) { beside_limit(state, Shape::ellipse, memset_ellipse_area_of); }

// What the limit of the filled ellipse leaves out: the ellipse's rows are apart in the bitmap, a
// run each. One memset a row of exactly those runs, beside the memset of their bytes in one block.
void ellipse_rows_beside_limit(benchmark::State& state) {
    paired(
        state,
        [](TBitmap& target) -> Pass {
            const int side = target.width();
            const std::size_t bytes_per_pixel = std::size_t(target.bits_per_pixel() / 8);
            TBitmap marked = gfx::make_white_bitmap(side, side, 8);
            TCanvas canvas(marked);
            canvas.Pen.Width = 3;
            canvas.Brush.Color = gfx::clBlack;
            canvas.Pen.Color = gfx::clBlack;
            canvas.Ellipse(0, 0, side, side);
            std::vector<std::pair<std::uint8_t*, std::size_t>> rows;
            for (int y = 0; y < side; ++y) {
                const std::uint8_t* row = marked.row(y);
                int x0 = 0, x1 = side;
                while (x0 < side && row[x0] == row[side - 1]) ++x0;
                while (x1 > x0 && row[x1 - 1] == row[side - 1]) --x1;
                if (x0 < x1) rows.push_back({target.row(y) + x0 * bytes_per_pixel, (x1 - x0) * bytes_per_pixel});
            }
            return [rows](bool flip) {
                for (const auto& [start, bytes] : rows) std::memset(start, flip ? 0x55 : 0xAA, bytes);
            };
        },
        memset_ellipse_area_of);
}

// The 3-pixel diagonal line beside the loop storing its pixels in a bitmap alike.
void line_beside_limit(benchmark::State& state) {
    beside_limit(state, Shape::line, [](TBitmap& alike) -> Pass {
        return [pixels = line_pixels(alike), bytes = alike.bits_per_pixel() / 8](bool flip) {
            store_pixels(pixels, bytes, flip ? 0x55 : 0xAA);
        };
    });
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
void BM_FilledEllipseBesideLimit(benchmark::State& state) { ellipse_beside_limit(state); }
void BM_Line3BesideLimit(benchmark::State& state) { line_beside_limit(state); }
void BM_EllipseRowsMemsetBesideLimit(benchmark::State& state) { ellipse_rows_beside_limit(state); }

BENCHMARK(BM_Memset)->Apply(sizes);
BENCHMARK(BM_FilledRectangle)->Apply(sizes);
BENCHMARK(BM_FilledEllipse)->Apply(sizes);
BENCHMARK(BM_Line3)->Apply(sizes);
BENCHMARK(BM_MemsetEllipseArea)->Apply(sizes);
BENCHMARK(BM_StoreLinePixels)->Apply(sizes);
BENCHMARK(BM_FilledEllipseBesideLimit)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_Line3BesideLimit)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_EllipseRowsMemsetBesideLimit)->Apply(sizes)->UseManualTime();

}  // namespace
