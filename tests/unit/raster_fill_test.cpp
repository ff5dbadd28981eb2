#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/drawing/raster_fill.h"

using gfx::RunStores;
using gfx::TBitmap;

namespace {

std::uint32_t value_mask(int bits) { return bits == 32 ? ~0u : (1u << bits) - 1; }

}  // namespace

// Every format, with cached and with streamed stores, from single pixels to runs long enough to
// stream, at the alignments the cases reach: exactly the run's pixels take the value, and nothing
// else in the row or its neighbours changes; with each set of vector instructions the processor has.
TEST(RowFill, WritesExactlyTheRunInEveryFormatAndStoreKind) {
    constexpr int kWidth = 9001;
    struct Run {
        int x0, x1;
    } runs[] = {{0, 1},    {1, 2},    {3, 20},     {5, 64},    {7, 200},
                {13, 700}, {1, 2999}, {0, kWidth}, {31, 8500}, {8191, kWidth}};
    for (gfx::VectorWidth widest : {gfx::VectorWidth::w128, gfx::VectorWidth::w256, gfx::VectorWidth::w512}) {
        if (!gfx::use_vectors_up_to(widest)) continue;
        for (int bits : {1, 4, 8, 16, 24, 32}) {
            // One value whose bytes differ, and one whose bytes are all alike.
            for (std::uint32_t value : {0x00C0FFEEu & value_mask(bits), 0xA5A5A5A5u & value_mask(bits)}) {
                for (RunStores stores : {RunStores::cached, RunStores::streamed}) {
                    for (const Run& run : runs) {
                        TBitmap bitmap(kWidth, 3, bits);
                        std::memset(bitmap.pixels().data(), 0x5A, bitmap.pixels().size());
                        bitmap.fill(value ^ value_mask(bits));
                        TBitmap expected = bitmap;
                        for (int x = run.x0; x < run.x1; ++x) expected.set_pixel(x, 1, value);
                        gfx::fill_row_span(bitmap, 1, run.x0, run.x1, value, stores);
                        gfx::finish_streamed_stores();
                        // Compared byte by byte, the padding at the end of each row included.
                        int wrong = 0;
                        for (std::size_t i = 0; i < bitmap.pixels().size(); ++i)
                            if (bitmap.pixels()[i] != expected.pixels()[i]) ++wrong;
                        EXPECT_EQ(wrong, 0)
                            << bits << " bits, value " << std::hex << value << std::dec << ", run " << run.x0 << "-"
                            << run.x1 << (stores == RunStores::streamed ? ", streamed" : ", cached") << ", "
                            << int(widest) << "-bit vectors";
                    }
                }
            }
        }
    }
    gfx::use_vectors_up_to(gfx::VectorWidth::w512);
}

TEST(RowFill, BitmapsFrom32MiBOfPixelsAreStreamed) {
    EXPECT_EQ(gfx::run_stores_for(TBitmap(4096, 2048, 32)), RunStores::streamed);
    EXPECT_EQ(gfx::run_stores_for(TBitmap(4096, 2047, 32)), RunStores::cached);
    EXPECT_EQ(gfx::run_stores_for(TBitmap(361, 361, 8)), RunStores::cached);
}
