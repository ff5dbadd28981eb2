#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>

#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/bitmap_files/dib.h"
#include "platform/graphics/errors.h"
#include "tests/unit/bmp_bytes.h"

using namespace bmp_bytes;
using gfx::DecodeFailure;

namespace {

gfx::TBitmap read(const std::vector<std::uint8_t>& file) { return gfx::read_bmp(gfx::MemorySource(file)); }

// The failure kind a file gives, or nullopt when it loads.
std::optional<DecodeFailure> failure_of(const std::vector<std::uint8_t>& file) {
    try {
        read(file);
        return std::nullopt;
    } catch (const gfx::DecodeError& e) {
        return e.failure;
    }
}

// Raw pixel values, top row first.
std::vector<std::vector<std::uint32_t>> values(const gfx::TBitmap& b) {
    std::vector<std::vector<std::uint32_t>> rows(std::size_t(b.height()));
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) rows[std::size_t(y)].push_back(b.pixel(x, y));
    return rows;
}

using Rows = std::vector<std::vector<std::uint32_t>>;

}  // namespace

TEST(BmpRead, BottomUpRowsWithPaddingKeepFileOrder) {
    Windows w;
    w.width = 3;
    w.height = 2;
    w.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    w.pixels = {1, 2, 3, 0xEE,   // bottom row + 1 padding byte
                3, 2, 1, 0xEE};  // top row
    const gfx::TBitmap b = read(windows_bmp(w));
    EXPECT_EQ(b.row_order(), gfx::RowOrder::bottom_up);
    EXPECT_EQ(values(b), (Rows{{3, 2, 1}, {1, 2, 3}}));
    EXPECT_EQ(b.pixel_color(0, 1), gfx::TColor::from_rgb(0xFF0000));
}

TEST(BmpRead, NegativeHeightIsTopDown) {
    Windows w;
    w.width = 3;
    w.height = -2;
    w.bpp = 4;
    w.palette = std::vector<std::uint32_t>(16, 0);
    w.pixels = {0x12, 0x30, 0, 0,  // first stored row is the top one
                0x45, 0x60, 0, 0};
    const gfx::TBitmap b = read(windows_bmp(w));
    EXPECT_EQ(b.row_order(), gfx::RowOrder::top_down);
    EXPECT_EQ(values(b), (Rows{{1, 2, 3}, {4, 5, 6}}));
}

TEST(BmpRead, OddWidthRle4RowsFillNibblesInOrder) {
    Windows w;
    w.width = 5;
    w.height = 3;
    w.bpp = 4;
    w.compression = 2;  // BI_RLE4
    w.palette = std::vector<std::uint32_t>(16, 0);
    w.pixels = {0x05, 0xAB,              // bottom row: run of 5 alternating A, B
                0x00, 0x00,              // end of line
                0x01, 0xD0,              // middle row: 1 pixel D ...
                0x04, 0xAB,              // ... then a run of 4 from the odd x = 1
                0x00, 0x00,              // end of line
                0x01, 0x7F,              // top row: 1 pixel 7
                0x00, 0x03, 0x12, 0x30,  // absolute run of 3 from x = 1: 1, 2, 3 (2 bytes, already even)
                0x01, 0xC0,              // 1 pixel C at x = 4
                0x00, 0x01};             // end of bitmap
    const gfx::TBitmap b = read(windows_bmp(w));
    EXPECT_EQ(values(b), (Rows{{7, 1, 2, 3, 0xC}, {0xD, 0xA, 0xB, 0xA, 0xB}, {0xA, 0xB, 0xA, 0xB, 0xA}}));
}

TEST(BmpRead, Rle4AbsoluteRunsFromEvenAndOddPixels) {
    Windows w;
    w.width = 6;
    w.height = 2;
    w.bpp = 4;
    w.compression = 2;  // BI_RLE4
    w.palette = std::vector<std::uint32_t>(16, 0);
    w.pixels = {0x00, 0x05, 0x12, 0x34, 0x50, 0x00,  // bottom row: absolute 1..5 (3 bytes + 1 padding)
                0x00, 0x00,                          // end of line
                0x01, 0xF0,                          // top row: F at x = 0
                0x00, 0x05, 0x67, 0x89, 0xA0, 0x00,  // absolute 6..A from the odd x = 1
                0x00, 0x01};
    const gfx::TBitmap b = read(windows_bmp(w));
    EXPECT_EQ(values(b), (Rows{{0xF, 6, 7, 8, 9, 0xA}, {1, 2, 3, 4, 5, 0}}));
}

TEST(BmpRead, RleDeltaPastTheEndStopsAndLeavesIndexZero) {
    Windows w;
    w.width = 4;
    w.height = 2;
    w.compression = 1;  // BI_RLE8
    w.palette = {0, 0xFFFFFF, 0xFF0000};
    w.pixels = {0x02, 0x01,              // bottom row: 1, 1
                0x00, 0x02, 0x01, 0x05,  // delta 1 right, 5 up: past the top row
                0x04, 0x02,              // would be a run of 2s if the delta were ignored
                0x00, 0x01};
    const gfx::TBitmap b = read(windows_bmp(w));
    EXPECT_EQ(values(b), (Rows{{0, 0, 0, 0}, {1, 1, 0, 0}}));
}

TEST(BmpRead, RleSkippedPixelsAreIndexZero) {
    Windows w;
    w.width = 4;
    w.height = 3;
    w.compression = 1;  // BI_RLE8
    w.palette = {0, 0xFFFFFF, 0xFF0000};
    w.pixels = {0x01, 0x02,              // bottom row: 2 at x = 0
                0x00, 0x02, 0x02, 0x01,  // delta: 2 right, 1 up -> (3, row 1)
                0x01, 0x01,              // 1 at x = 3 of the middle row
                0x00, 0x00,              // end of line
                0x00, 0x01};             // end of bitmap: the top row is skipped
    const gfx::TBitmap b = read(windows_bmp(w));
    EXPECT_EQ(values(b), (Rows{{0, 0, 0, 0}, {0, 0, 0, 1}, {2, 0, 0, 0}}));
}

TEST(BmpRead, RleRunsPastTheRowEndAreCutThere) {
    Windows w;
    w.width = 3;
    w.height = 2;
    w.compression = 1;  // BI_RLE8
    w.palette = {0, 0xFFFFFF};
    w.pixels = {0x09, 0x01,                    // run of 9 in a 3-pixel row
                0x00, 0x00,                    // end of line
                0x00, 0x05, 1, 1, 1, 1, 1, 0,  // absolute run of 5 (padded to 6 bytes)
                0x00, 0x01};
    const gfx::TBitmap b = read(windows_bmp(w));
    EXPECT_EQ(values(b), (Rows{{1, 1, 1}, {1, 1, 1}}));
    // The row padding stays untouched.
    EXPECT_EQ(b.pixels()[3], 0);
}

TEST(BmpRead, ColourIndexPastAShortTableShowsBlack) {
    Windows w;
    w.width = 2;
    w.palette = {0xFFFFFF, 0x00FF00};  // biClrUsed = 2
    w.pixels = {1, 200, 0, 0};         // 200 is past the table
    const gfx::TBitmap b = read(windows_bmp(w));
    EXPECT_EQ(b.palette().size(), 2u);
    EXPECT_EQ(b.pixel(1, 0), 200u);
    EXPECT_EQ(b.pixel_color(1, 0), gfx::clBlack);
    EXPECT_EQ(b.pixel_color(0, 0), gfx::TColor::from_rgb(0x00FF00));
}

TEST(BmpRead, SixteenBitMasksAfterTheHeader) {
    Windows w;
    w.width = 2;
    w.bpp = 16;
    w.compression = 3;                    // BI_BITFIELDS
    w.masks = {0xF800, 0x07E0, 0x001F};   // 5-6-5
    w.pixels = {0x00, 0xF8, 0xE0, 0x07};  // pure red, pure green
    const gfx::TBitmap b = read(windows_bmp(w));
    EXPECT_EQ(b.masks(), (gfx::BitFields{0xF800, 0x07E0, 0x001F, 0}));
    EXPECT_TRUE(b.origin().bitfields);
    EXPECT_EQ(b.pixel_color(0, 0), gfx::TColor::from_rgb(0xFF0000));
    EXPECT_EQ(b.pixel_color(1, 0), gfx::TColor::from_rgb(0x00FF00));
}

// A 16-bit channel wider than 5 bits shows every bit (a 5-6-5 green keeps its sixth, a 10-bit
// green its top 8); a narrower one is shown through 5 bits.
TEST(BmpRead, SixteenBitChannelsWiderThanFiveBitsShowAllTheirBits) {
    struct Case {
        gfx::BitFields masks;
        std::uint16_t pixel;
        std::uint32_t shown;
    };
    const Case cases[] = {
        {{0xF800, 0x07E0, 0x001F, 0}, 0x0100, 0x002000},  // green 8 of 63: 8 << 2 | 8 >> 4
        {{0xF800, 0x07E0, 0x001F, 0}, 0x0020, 0x000400},  // green 1 of 63, lost through 5 bits
        {{0xE000, 0x1FF8, 0x0007, 0}, 0x0AA8, 0x005500},  // 3-10-3: green 0x155, its top 8 bits
        {{0xE000, 0x1FF8, 0x0007, 0}, 0x8000, 0x940000},  // 3-bit red 4: 5-bit 18, then 8-bit 0x94
    };
    for (const Case& c : cases) {
        Windows w;
        w.width = 1;
        w.bpp = 16;
        w.compression = 3;  // BI_BITFIELDS
        w.masks = {c.masks.red, c.masks.green, c.masks.blue};
        w.pixels = {std::uint8_t(c.pixel), std::uint8_t(c.pixel >> 8), 0, 0};
        EXPECT_EQ(read(windows_bmp(w)).pixel_color(0, 0), gfx::TColor::from_rgb(c.shown)) << std::hex << c.pixel;
    }
}

TEST(BmpRead, MasksInsideAV3HeaderWithAlpha) {
    Bytes f;
    f.raw({'B', 'M'})  // bfType
        .u32(0)        // bfSize (not looked at)
        .u32(0)        // reserved
        .u32(14 + 56)  // bfOffBits
        .u32(56)       // biSize: BITMAPV3INFOHEADER
        .u32(1)        // biWidth
        .u32(1)        // biHeight
        .u16(1)        // biPlanes
        .u16(32)       // biBitCount
        .u32(3)        // biCompression: BI_BITFIELDS
        .u32(4)        // biSizeImage
        .u32(0)
        .u32(0)  // densities
        .u32(0)
        .u32(0)                          // biClrUsed, biClrImportant
        .u32(0x000000FF)                 // red mask: the low byte
        .u32(0x0000FF00)                 // green mask
        .u32(0x00FF0000)                 // blue mask
        .u32(0xFF000000)                 // alpha mask
        .raw({0x11, 0x22, 0x33, 0x80});  // the pixel: R 11, G 22, B 33, A 80
    const gfx::TBitmap b = read(f.v);
    EXPECT_EQ(b.masks(), (gfx::BitFields{0xFF, 0xFF00, 0xFF0000, 0xFF000000}));
    EXPECT_EQ(b.pixel_color(0, 0), gfx::TColor::from_rgb(0x112233));
}

TEST(BmpRead, Os2CoreHeaderWithThreeByteEntries) {
    Bytes f;
    f.raw({'B', 'M'})             // bfType
        .u32(0)                   // bfSize
        .u32(0)                   // reserved
        .u32(14 + 12 + 6)         // bfOffBits
        .u32(12)                  // bcSize: OS/2 core header
        .u16(2)                   // bcWidth
        .u16(1)                   // bcHeight
        .u16(1)                   // bcPlanes
        .u16(1)                   // bcBitCount
        .raw({0x00, 0x00, 0xFF})  // entry 0: red (blue, green, red)
        .raw({0xFF, 0x00, 0x00})  // entry 1: blue
        .raw({0x40, 0, 0, 0});    // pixels 0, 1
    const gfx::TBitmap b = read(f.v);
    EXPECT_TRUE(b.origin().os2);
    EXPECT_EQ(b.pixel_color(0, 0), gfx::TColor::from_rgb(0xFF0000));
    EXPECT_EQ(b.pixel_color(1, 0), gfx::TColor::from_rgb(0x0000FF));
}

TEST(BmpRead, PixelOffsetBeforeAFullTableShortensTheTable) {
    Bytes f;
    f.raw({'B', 'M'})
        .u32(0)
        .u32(0)
        .u32(14 + 12 + 3)  // bfOffBits: room for one 3-byte entry only
        .u32(12)
        .u16(1)
        .u16(1)
        .u16(1)
        .u16(8)                   // OS/2 header, 1 x 1, 8 bits per pixel
        .raw({0x00, 0xFF, 0x00})  // entry 0: green
        .raw({0, 0, 0, 0});       // pixel 0
    const gfx::TBitmap b = read(f.v);
    EXPECT_EQ(b.palette().size(), 1u);
    EXPECT_EQ(b.pixel_color(0, 0), gfx::TColor::from_rgb(0x00FF00));
}

TEST(BmpRead, EmptyFileIsAnEmptyBitmap) {
    const gfx::TBitmap b = read({});
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.width(), 0);
}

struct BadFile {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    DecodeFailure failure;
};

class BmpReadRejects : public testing::TestWithParam<BadFile> {};

TEST_P(BmpReadRejects, WithTheRightFailure) {
    Windows w;
    w.width = 4;
    w.height = 2;
    w.palette = {0, 0xFFFFFF};
    w.pixels = std::vector<std::uint8_t>(8, 1);
    std::vector<std::uint8_t> file = windows_bmp(w);
    GetParam().spoil(file);
    EXPECT_EQ(failure_of(file), GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BmpReadRejects,
    testing::Values(
        BadFile{"NoBmSignature", [](auto& f) { f[1] = 'A'; }, DecodeFailure::invalid},
        BadFile{"TwoPlanes", [](auto& f) { f[kPlanes] = 2; }, DecodeFailure::invalid},
        BadFile{"TwoBitsPerPixel", [](auto& f) { f[kBitCount] = 2; }, DecodeFailure::invalid},
        BadFile{"SixtyFourBitsPerPixel", [](auto& f) { f[kBitCount] = 64; }, DecodeFailure::invalid},
        BadFile{"JpegCompression", [](auto& f) { put32(f, kCompression, 4); }, DecodeFailure::invalid},
        BadFile{"Rle4On8Bits", [](auto& f) { put32(f, kCompression, 2); }, DecodeFailure::invalid},
        BadFile{"BitFieldsOn8Bits", [](auto& f) { put32(f, kCompression, 3); }, DecodeFailure::invalid},
        BadFile{"TopDownRle",
                [](auto& f) {
                    put32(f, kCompression, 1);
                    put32(f, kHeight, std::uint32_t(-2));
                },
                DecodeFailure::invalid},
        BadFile{"SixteenByteHeader", [](auto& f) { put32(f, 14, 16); }, DecodeFailure::invalid},
        BadFile{"NegativeWidth", [](auto& f) { put32(f, kWidth, std::uint32_t(-4)); }, DecodeFailure::invalid},
        BadFile{"HeightIntMin", [](auto& f) { put32(f, kHeight, std::uint32_t(INT_MIN)); }, DecodeFailure::invalid},
        BadFile{"WidthIntMax", [](auto& f) { put32(f, kWidth, INT_MAX); }, DecodeFailure::invalid},
        // 60000 x 60000 pixels of 8 bits fit the limits; the file holds 8 bytes of them.
        BadFile{"HugeWidthTinyFile",
                [](auto& f) {
                    put32(f, kWidth, 60000);
                    put32(f, kHeight, 60000);
                },
                DecodeFailure::truncated},
        BadFile{"RowsCutShort", [](auto& f) { f.pop_back(); }, DecodeFailure::truncated},
        BadFile{"PixelOffsetPastTheEnd", [](auto& f) { put32(f, kOffBits, 1000); }, DecodeFailure::truncated},
        BadFile{"FileHeaderOnly", [](auto& f) { f.erase(f.begin() + 14, f.end()); }, DecodeFailure::truncated},
        BadFile{"FiveBytes", [](auto& f) { f.erase(f.begin() + 5, f.end()); }, DecodeFailure::truncated},
        BadFile{"TableCutShort", [](auto& f) { f.erase(f.begin() + 14 + 40 + 5, f.end()); }, DecodeFailure::truncated}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(BmpRead, RleTooShortForItsSizeIsRejectedBeforeAllocating) {
    Windows w;
    w.width = 60000;
    w.height = 60000;   // 3.6 GB of pixels ...
    w.compression = 1;  // BI_RLE8
    w.palette = {0};
    w.pixels = {0x00, 0x01};  // ... from one end-of-bitmap code
    EXPECT_EQ(failure_of(windows_bmp(w)), DecodeFailure::invalid);
}

TEST(BmpRead, RleCutShortOfItsSizeImageIsTruncated) {
    Windows w;
    w.width = 2;
    w.height = 1;
    w.compression = 1;  // BI_RLE8
    w.palette = {0};
    w.pixels = {0x02, 0x00, 0x00, 0x01};
    w.size_image = 40;  // more than the file holds
    EXPECT_EQ(failure_of(windows_bmp(w)), DecodeFailure::truncated);
}

TEST(BmpRead, RunLengthFileIsKeptForSaving) {
    Windows w;
    w.width = 2;
    w.compression = 1;  // BI_RLE8
    w.palette = {0, 0xFFFFFF};
    w.pixels = {0x02, 0x01, 0x00, 0x01};
    const std::vector<std::uint8_t> file = windows_bmp(w);
    const gfx::TBitmap b = read(file);
    ASSERT_TRUE(b.origin().rle_file);
    EXPECT_EQ(*b.origin().rle_file, file);
}

TEST(ReadDib, IconImageIsHalfTheHeaderHeight) {
    Bytes d;
    d.u32(40)
        .u32(1)
        .u32(4)  // biSize, biWidth 1, biHeight 4: 2 rows of colour + 2 of mask
        .u16(1)
        .u16(8)  // planes, bits per pixel
        .u32(0)
        .u32(0)  // BI_RGB, biSizeImage
        .u32(0)
        .u32(0)  // densities
        .u32(1)
        .u32(0)               // biClrUsed 1
        .u32(0x00FFFFFF)      // entry 0: white
        .raw({0, 0, 0, 0,     // colour row 0
              0, 0, 0, 0,     // colour row 1
              0x80, 0, 0, 0,  // mask rows
              0x80, 0, 0, 0});
    gfx::DibLayout layout;
    layout.end = d.v.size();
    layout.icon_image = true;
    const gfx::DibResult r = gfx::read_dib(gfx::MemorySource(d.v), layout);
    EXPECT_EQ(r.bitmap.height(), 2);
    EXPECT_EQ(r.pixels_end, 40u + 4u + 8u);
}

namespace {

// Reads on demand, as a file does: it has no view of its bytes.
class OnDemandSource final : public gfx::ByteSource {
public:
    explicit OnDemandSource(std::span<const std::uint8_t> bytes) : memory_(bytes) {}
    std::uint64_t size() const override { return memory_.size(); }
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const override { memory_.read(offset, out); }

private:
    gfx::MemorySource memory_;
};

}  // namespace

TEST(ReadDib, RunLengthDataReadOnDemandDecodesAsInMemory) {
    Windows w;
    w.width = 3;
    w.height = 2;
    w.compression = 1;  // BI_RLE8
    w.palette = {0, 0xFFFFFF, 0xFF0000};
    w.pixels = {0x03, 0x01,   // bottom row: 1, 1, 1
                0x00, 0x00,   // end of line
                0x02, 0x02,   // top row: 2, 2, then index 0
                0x00, 0x01};  // end of bitmap
    const std::vector<std::uint8_t> file = windows_bmp(w);
    gfx::DibLayout layout;
    layout.header_offset = 14;
    layout.pixel_offset = get32(file, kOffBits);
    layout.end = file.size();
    const gfx::DibResult in_memory = gfx::read_dib(gfx::MemorySource(file), layout);
    const gfx::DibResult on_demand = gfx::read_dib(OnDemandSource(file), layout);
    EXPECT_EQ(values(in_memory.bitmap), (Rows{{2, 2, 0}, {1, 1, 1}}));
    EXPECT_EQ(values(on_demand.bitmap), values(in_memory.bitmap));
    EXPECT_EQ(on_demand.pixels_end, in_memory.pixels_end);
}
