/*
 * Checks what the bitmap writer puts in a file, mostly by building a BMP in memory, reading it and
 * writing it back. Where the input already has the form the writer produces, the output must equal
 * it byte for byte. Where the form changes, as with long headers or edited run-length pictures,
 * single header fields are checked at fixed offsets and the result is read again to compare
 * colours. The reader therefore has to work for most of these tests to mean anything.
 */
#include <gtest/gtest.h>

#include "platform/graphics/bitmap_files/bmp.h"
#include "tests/unit/bmp_bytes.h"

using namespace bmp_bytes;

namespace {

gfx::TBitmap read(const std::vector<std::uint8_t>& file) { return gfx::read_bmp(gfx::MemorySource(file)); }

// Compares shown colours, not raw pixel values, so a changed palette order or mask layout still
// passes. The size checks come first because the loop uses a's bounds to index b.
void expect_same_pixels(const gfx::TBitmap& a, const gfx::TBitmap& b) {
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    ASSERT_EQ(a.bits_per_pixel(), b.bits_per_pixel());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) ASSERT_EQ(a.pixel_color(x, y), b.pixel_color(x, y)) << x << "," << y;
}

}  // namespace

TEST(BmpWrite, InitialPictureIs132482BytesWithRowsAt1078) {
    const std::vector<std::uint8_t> file = gfx::write_bmp(gfx::make_initial_bitmap());
    ASSERT_EQ(file.size(), 132482u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(get32(file, 2), 132482u);  // bfSize
    // 14 + 40 bytes of headers and 256 four-byte colour entries: 54 + 1024 = 1078.
    EXPECT_EQ(get32(file, kOffBits), 1078u);
    EXPECT_EQ(get32(file, 14), 40u);  // biSize
    EXPECT_EQ(get32(file, kWidth), 361u);
    EXPECT_EQ(get32(file, kHeight), 361u);
    EXPECT_EQ(get16(file, kBitCount), 8u);
    EXPECT_EQ(get32(file, kCompression), 0u);
    // Rows are padded to a multiple of four bytes, so 361 one-byte pixels take 364. 1078 + 364 *
    // 361 gives the 132482 bytes of the whole file.
    EXPECT_EQ(get32(file, kSizeImage), 364u * 361u);
    // Every pixel is index 255, the table's white.
    EXPECT_EQ(file[1078], 255);
    EXPECT_EQ(file[54 + 4 * 255], 255);
    expect_same_pixels(read(file), gfx::make_initial_bitmap());
}

TEST(BmpWrite, EmptyBitmapIsAnEmptyFile) { EXPECT_TRUE(gfx::write_bmp(gfx::TBitmap()).empty()); }

TEST(BmpWrite, Os2BitmapKeepsItsFormat) {
    Bytes f;
    f.raw({'B', 'M'})
        .u32(14 + 12 + 6 + 4)     // bfSize
        .u32(0)                   // reserved
        .u32(14 + 12 + 6)         // bfOffBits
        .u32(12)                  // bcSize: OS/2 core header
        .u16(3)                   // bcWidth
        .u16(1)                   // bcHeight
        .u16(1)                   // bcPlanes
        .u16(1)                   // bcBitCount
        .raw({0x10, 0x20, 0x30})  // entry 0
        .raw({0x40, 0x50, 0x60})  // entry 1
        .raw({0xA0, 0, 0, 0});    // pixels 1, 0, 1
    // The whole file is compared, so bfSize must hold the true length here, unlike in files that
    // are only read.
    EXPECT_EQ(gfx::write_bmp(read(f.v)), f.v);
}

TEST(BmpWrite, RunLengthFileIsWrittenBackByteForByteUntilDrawnOn) {
    Windows w;
    w.width = 3;
    w.height = 2;
    w.compression = 1;  // BI_RLE8
    w.palette = {0, 0xFFFFFF};
    w.pixels = {0x03, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00};  // no end of bitmap: the data just ends
    const std::vector<std::uint8_t> file = windows_bmp(w);
    gfx::TBitmap b = read(file);
    EXPECT_EQ(gfx::write_bmp(b), file);

    // From here the stored run-length bytes no longer match the picture, so the save must switch
    // to uncompressed rows.
    b.mark_modified();
    b.set_pixel(0, 0, 1);
    const std::vector<std::uint8_t> drawn = gfx::write_bmp(b);
    EXPECT_EQ(get32(drawn, kCompression), 0u);
    expect_same_pixels(read(drawn), b);
}

TEST(BmpWrite, TwentyFourBitRoundTripKeepsDepthPixelsAndRowOrder) {
    Windows w;
    w.width = 2;
    w.height = -2;  // top-down
    w.bpp = 24;
    // Each row is two 3-byte pixels plus two zero bytes, 8 in all. The padding is part of the
    // final comparison, so it has to be zero.
    w.pixels = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0, 0};
    const std::vector<std::uint8_t> file = windows_bmp(w);
    const gfx::TBitmap b = read(file);
    const std::vector<std::uint8_t> saved = gfx::write_bmp(b);
    EXPECT_EQ(get16(saved, kBitCount), 24u);
    EXPECT_EQ(std::int32_t(get32(saved, kHeight)), -2);
    expect_same_pixels(read(saved), b);
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 54, saved.end()), w.pixels);
}

TEST(BmpWrite, BitFieldBitmapWritesItsMasks) {
    Windows w;
    w.width = 1;
    w.bpp = 16;
    w.compression = 3;                   // BI_BITFIELDS
    w.masks = {0xF800, 0x07E0, 0x001F};  // 5-6-5
    w.pixels = {0x34, 0x12, 0, 0};
    const std::vector<std::uint8_t> saved = gfx::write_bmp(read(windows_bmp(w)));
    // Equality also covers the resolution fields and biSizeImage, which windows_bmp fills with
    // 2835 and the padded pixel byte count.
    EXPECT_EQ(saved, windows_bmp(w));
}

TEST(BmpWrite, MasksFromALongHeaderGoAfterA40ByteOne) {
    Bytes f;
    f.raw({'B', 'M'})
        .u32(0)
        .u32(0)
        .u32(14 + 56)
        .u32(56)  // biSize: BITMAPV3INFOHEADER
        .u32(1)
        .u32(1)
        .u16(1)
        .u16(32)  // 1 x 1, 32 bits per pixel
        .u32(3)
        .u32(4)  // BI_BITFIELDS, biSizeImage
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)  // densities, colour counts
        .u32(0xFF)
        .u32(0xFF00)
        .u32(0xFF0000)
        .u32(0xFF000000)  // R, G, B, A masks
        .raw({0x11, 0x22, 0x33, 0x44});
    const std::vector<std::uint8_t> saved = gfx::write_bmp(read(f.v));
    EXPECT_EQ(get32(saved, 14), 40u);
    EXPECT_EQ(get32(saved, kCompression), 3u);
    EXPECT_EQ(get32(saved, 54), 0xFFu);
    EXPECT_EQ(get32(saved, 58), 0xFF00u);
    EXPECT_EQ(get32(saved, 62), 0xFF0000u);
    // 54 + 3 * 4 = 66: only red, green and blue masks follow the header, and the alpha mask is not
    // written.
    EXPECT_EQ(get32(saved, kOffBits), 66u);
    expect_same_pixels(read(saved), read(f.v));
}

TEST(BmpWrite, DefaultMasksWithoutBitFieldsStayPlain) {
    Windows w;
    w.width = 1;
    w.bpp = 32;
    w.pixels = {1, 2, 3, 0};
    EXPECT_EQ(gfx::write_bmp(read(windows_bmp(w))), windows_bmp(w));
}

TEST(BmpWrite, ShortTableIsWrittenWithItsCount) {
    Windows w;
    w.width = 2;
    // Three entries put the pixels at 54 + 12 = 66; a table filled up to 256 entries would fail
    // the comparison.
    w.palette = {0x102030, 0x405060, 0x708090};
    w.pixels = {2, 1, 0, 0};
    EXPECT_EQ(gfx::write_bmp(read(windows_bmp(w))), windows_bmp(w));
}
