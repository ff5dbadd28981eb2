#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/errors.h"
#include "platform/graphics/icons/ico.h"
#include "platform/graphics/icons/ico_image.h"
#include "platform/graphics/drawing/show_picture.h"
#include "tests/unit/ico_test_files.h"

namespace {

using ico_test::Bytes;
using ico_test::dib_header;
using ico_test::icon_file;
using ico_test::Image;

// What opening the bytes as an icon gives: "ok" or the user-facing message.
std::string outcome(const std::vector<std::uint8_t>& bytes) {
    try {
        gfx::read_icon(gfx::MemorySource(bytes));
        return "ok";
    } catch (const gfx::DecodeError& e) {
        return gfx::to_editor_error(e, gfx::kIconNotValid).what();
    }
}

// A 2 x 2, 1-bit image, palette black and red:
//   top row:    red (mask 0: opaque)        black (mask 1: transparent)
//   bottom row: red (mask 1: XOR onto back) black (mask 0: opaque)
std::vector<std::uint8_t> one_bit_image() {
    Bytes b = dib_header(2, 2, 1);
    b.u32(0x000000).u32(0xFF0000);  // colour table: black, red (B, G, R, reserved as a little-endian word)
    b.u32(0x80).u32(0x80);          // colour rows, bottom first: index 1 at x 0 in both rows
    b.u32(0x80).u32(0x40);          // mask rows, bottom first: x 0 below, x 1 above
    return b.v;
}

std::vector<std::uint8_t> valid_icon() { return icon_file({Image{2, 2, 1, one_bit_image()}}); }

struct BrokenFile {
    const char* fault;
    std::vector<std::uint8_t> bytes;
    const char* message;
};

std::vector<BrokenFile> broken_files() {
    std::vector<BrokenFile> cases;
    cases.push_back({"empty file", {}, gfx::kStreamReadError});
    cases.push_back({"file ends within the 6-byte header", {0, 0, 1, 0}, gfx::kStreamReadError});
    cases.push_back({"cursor type word", icon_file({Image{2, 2, 1, one_bit_image()}}, 2), gfx::kIconNotValid});
    cases.push_back({"type word 3", icon_file({Image{2, 2, 1, one_bit_image()}}, 3), gfx::kIconNotValid});
    cases.push_back({"no images", icon_file({}), gfx::kIconNotValid});
    {
        auto b = valid_icon();
        b[4] = 2;  // count says two images, the directory holds one entry before the image data
        b.resize(6 + 16 + 8);
        cases.push_back({"directory cut short", b, gfx::kStreamReadError});
    }
    {
        auto b = valid_icon();
        b[18] = 0xFF;  // image offset far past the end
        cases.push_back({"image offset past the end", b, gfx::kIconNotValid});
    }
    {
        Bytes b;
        b.u16(0).u16(1).u16(1);                   // reserved, icon, one image
        b.u8(2).u8(2).u8(0).u8(0).u16(1).u16(1);  // 2 x 2, colours, reserved, planes, bpp
        b.u32(0x20).u32(0xFFFFFFF0);              // 32 bytes at 0xFFFFFFF0: the end wraps 32 bits
        b.append(one_bit_image());
        cases.push_back({"image offset plus size wraps", b.v, gfx::kIconNotValid});
    }
    {
        auto image = one_bit_image();
        image.resize(image.size() - 4);  // the last mask row is missing
        cases.push_back({"AND mask cut short", icon_file({Image{2, 2, 1, image}}), gfx::kIconNotValid});
    }
    {
        auto image = one_bit_image();
        image.resize(30);  // the entry ends within the info header; the file ends there too
        cases.push_back({"image ends within its header", icon_file({Image{2, 2, 1, image}}), gfx::kIconNotValid});
    }
    {
        auto image = one_bit_image();
        auto file = icon_file({Image{2, 2, 1, image}});
        file[14] = 20;  // the entry claims 20 bytes; the rest of the image is in the file but not in the entry
        cases.push_back({"image larger than its entry", file, gfx::kIconNotValid});
    }
    {
        Bytes b = dib_header(2, 2, 1);
        b.v[14] = 48;  // 48 bits per pixel
        cases.push_back({"DIB of 48 bits per pixel", icon_file({Image{2, 2, 24, b.v}}), gfx::kIconNotValid});
    }
    {
        Bytes png;
        png.append({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});  // signature
        png.append({0, 0, 0, 13, 'I', 'H', 'D', 'R'});              // IHDR chunk length and type
        png.append({0x1C, 0, 0, 0x20, 0, 0, 0, 0x20});              // width 469762080, height 32
        png.append({8, 6, 0, 0, 0, 0, 0, 0, 0});                    // RGBA 8 bits, methods, CRC
        cases.push_back({"PNG claims a huge width", icon_file({Image{32, 32, 32, png.v}}), gfx::kIconNotValid});
    }
    {
        auto png = ico_test::png_stream(1, 1, {1, 2, 3, 4}, true);
        png.resize(png.size() - 20);  // IDAT cut short
        cases.push_back({"PNG stream cut short", icon_file({Image{1, 1, 32, png}}), gfx::kIconNotValid});
    }
    return cases;
}

TEST(ReadIcon, BrokenFilesFailWithTheirMessage) {
    for (const BrokenFile& c : broken_files()) EXPECT_EQ(outcome(c.bytes), c.message) << c.fault;
}

TEST(ReadIcon, OneBitImageWithMaskIsOpaqueTransparentOrXored) {
    const gfx::TIcon icon = gfx::read_icon(gfx::MemorySource(valid_icon()));
    ASSERT_EQ(icon.shown.width, 2);
    ASSERT_EQ(icon.shown.height, 2);
    EXPECT_EQ(icon.shown.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(icon.shown.at(1, 0) >> 24, 0u);
    EXPECT_EQ(icon.shown.at(1, 1), 0xFF000000u);
    EXPECT_EQ(icon.shown.at(0, 1), 0x00FF0000u);  // shown only through the XOR
    ASSERT_EQ(icon.invert_mask.size(), 4u);
    EXPECT_EQ(icon.invert_mask, (std::vector<std::uint8_t>{0, 0, 1, 0}));

    const gfx::TPicture picture(icon);
    const gfx::RgbaImage on_white = gfx::show_picture(picture, gfx::clWhite, 2, 2);
    const gfx::RgbaImage on_black = gfx::show_picture(picture, gfx::clBlack, 2, 2);
    EXPECT_EQ(on_white.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(on_white.at(0, 1), 0xFF00FFFFu);  // white XOR red
    EXPECT_EQ(on_black.at(0, 1), 0xFFFF0000u);  // black XOR red
}

TEST(ReadIcon, AlphaChannelRulesOverAConflictingMask) {
    Bytes b = dib_header(2, 1, 32);
    b.u32(0x80302010);        // x 0: half transparent, mask 1
    b.u32(0x00FFFFFF);        // x 1: alpha 0, mask 0
    b.u8(0x80).u8(0).u16(0);  // mask row: x 0 set
    const gfx::TIcon icon = gfx::read_icon(gfx::MemorySource(icon_file({Image{2, 1, 32, b.v}})));
    EXPECT_EQ(icon.shown.at(0, 0), 0x80302010u);
    EXPECT_EQ(icon.shown.at(1, 0) >> 24, 0u);
    EXPECT_TRUE(icon.invert_mask.empty());
}

TEST(ReadIcon, ThirtyTwoBitsWithoutAnyAlphaUseTheMask) {
    Bytes b = dib_header(2, 1, 32);
    b.u32(0x00302010);        // x 0: mask 0, opaque
    b.u32(0x00000000);        // x 1: mask 1, black: transparent
    b.u8(0x40).u8(0).u16(0);  // mask row: x 1 set
    const gfx::TIcon icon = gfx::read_icon(gfx::MemorySource(icon_file({Image{2, 1, 32, b.v}})));
    EXPECT_EQ(icon.shown.at(0, 0), 0xFF302010u);
    EXPECT_EQ(icon.shown.at(1, 0) >> 24, 0u);
    EXPECT_TRUE(icon.invert_mask.empty());
}

TEST(ReadIcon, PngWithAlphaKeepsStraightAlpha) {
    const auto png = ico_test::png_stream(2, 1, {0xFF, 0x00, 0x00, 0x80, 0x10, 0x20, 0x30, 0xFF}, true);
    const gfx::TIcon icon = gfx::read_icon(gfx::MemorySource(icon_file({Image{2, 1, 32, png}})));
    ASSERT_EQ(icon.shown.width, 2);
    EXPECT_EQ(icon.shown.at(0, 0), 0x80FF0000u);
    EXPECT_EQ(icon.shown.at(1, 0), 0xFF102030u);
}

// PNG colour types 2 (truecolour) and 3 (palette) carry no alpha: opaque, red first as stored.
TEST(ReadIcon, PngWithoutAlphaKeepsItsOwnColours) {
    const std::vector<std::uint8_t> streams[] = {
        ico_test::png_stream(2, 1, {0xFF, 0x80, 0x00, 0x10, 0x20, 0x30}, false),
        ico_test::png_palette_stream(2, 1, {1, 0}, {0x10, 0x20, 0x30, 0xFF, 0x80, 0x00}),
    };
    for (const auto& png : streams) {
        ASSERT_TRUE(png.size() > 25 && (png[25] == 2 || png[25] == 3));  // IHDR colour type
        const gfx::TIcon icon = gfx::read_icon(gfx::MemorySource(icon_file({Image{2, 1, 24, png}})));
        EXPECT_EQ(icon.shown.at(0, 0), 0xFFFF8000u) << "colour type " << int(png[25]);
        EXPECT_EQ(icon.shown.at(1, 0), 0xFF102030u) << "colour type " << int(png[25]);
    }
}

TEST(ReadIcon, ShowsTheImageNearestTheStandardSize) {
    Bytes small = dib_header(16, 16, 1);
    small.u32(0).u32(0xFFFFFF).append(std::vector<std::uint8_t>(16 * 4 * 2, 0));
    Bytes big = dib_header(32, 32, 1);
    big.u32(0).u32(0xFFFFFF).append(std::vector<std::uint8_t>(32 * 4 * 2, 0));
    const gfx::TIcon icon =
        gfx::read_icon(gfx::MemorySource(icon_file({Image{16, 16, 1, small.v}, Image{32, 32, 1, big.v}})));
    EXPECT_EQ(icon.shown.width, 32);
    EXPECT_EQ(icon.shown.height, 32);
}

TEST(ReadIcon, AnotherImageCanBeReadByNumber) {
    Bytes small = dib_header(16, 16, 1);
    small.u32(0).u32(0xFFFFFF).append(std::vector<std::uint8_t>(16 * 4 * 2, 0));
    const auto file = icon_file({Image{2, 2, 1, one_bit_image()}, Image{16, 16, 1, small.v}});
    EXPECT_EQ(gfx::read_icon_image(gfx::MemorySource(file), 1).shown.width, 16);
    EXPECT_THROW(gfx::read_icon_image(gfx::MemorySource(file), 2), gfx::DecodeError);
}

TEST(WriteIcon, WritesTheFileBackByteForByte) {
    auto file = icon_file({Image{2, 2, 1, one_bit_image()}});
    file.insert(file.end(), {1, 2, 3});  // bytes after the last image stay too
    const gfx::TIcon icon = gfx::read_icon(gfx::MemorySource(file));
    EXPECT_EQ(gfx::write_icon(icon), file);
}

}  // namespace
