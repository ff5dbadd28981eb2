// Opens the bytes as a BMP file, paints and draws on the bitmap like the shape commands, saves it
// and opens the saved file again.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_load.h"
#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/drawing/canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::expect_message_or_success([&] {
        gfx::TBitmap bitmap = gfx::read_bmp(gfx::MemorySource(fuzz::bytes_of(data, size)));
        fuzz::paint(gfx::TPicture(bitmap));

        // A bitmap read untouched is written as it came (run-length data byte for byte).
        const std::vector<std::uint8_t> kept = gfx::write_bmp(bitmap);
        const auto reread = fuzz::must_read_back([&] { return gfx::read_bmp(gfx::MemorySource(kept)); });
        if (reread && (reread->width() != bitmap.width() || reread->height() != bitmap.height())) std::abort();

        gfx::TCanvas canvas(bitmap);
        canvas.Pen.Width = 3;
        canvas.Pen.Color = gfx::TColor{255, 0, 0};
        canvas.Brush.Color = gfx::TColor{0, 0, 255};
        canvas.MoveTo(-5, 2);
        canvas.LineTo(bitmap.width() + 5, bitmap.height() / 2);
        canvas.Rectangle(1, 1, bitmap.width() / 2 + 1, bitmap.height() / 2 + 1);
        canvas.Ellipse(bitmap.width() / 3, -1, bitmap.width(), bitmap.height());
        const std::vector<std::uint8_t> drawn = gfx::write_bmp(bitmap);
        const auto redrawn = fuzz::must_read_back([&] { return gfx::read_bmp(gfx::MemorySource(drawn)); });
        if (redrawn && (redrawn->width() != bitmap.width() || redrawn->height() != bitmap.height())) std::abort();
    });
    return 0;
}
