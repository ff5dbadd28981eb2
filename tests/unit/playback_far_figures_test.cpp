// Figures of many lines reaching far beyond the part of a picture that is played are filled with
// fewer edges there; the pixels played are those of the whole picture all the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "metafile_test_files.h"
#include "platform/graphics/byte_source.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "platform/metafile_playback/play_metafile.h"

namespace {

using metafile_test::Bytes;

constexpr int kWidth = 1200, kHeight = 90, kShownWidth = 100;
constexpr int kPoints = 600;

// An enhanced metafile of kWidth x kHeight pixels (96 dpi, one logical unit a pixel) holding a
// polygon of kPoints points back and forth across it and beyond its left edge, every edge crossing
// most rows, filled without an outline in the given mode (1: alternate, 2: winding), as a polygon
// or as a path.
std::vector<std::uint8_t> zigzag_emf(int fill_mode, bool as_path) {
    Bytes b = metafile_test::emf_header(0, 0, kWidth * 2540 / 96, kHeight * 2540 / 96);
    std::uint32_t records = 1;
    auto add = [&](const std::vector<std::uint8_t>& r) {
        b.append(r);
        ++records;
    };
    add(metafile_test::emr(19, {fill_mode}));                 // EMR_SETPOLYFILLMODE
    add(metafile_test::emr(37, {std::int32_t(0x80000008)}));  // EMR_SELECTOBJECT NULL_PEN: fills only
    Bytes polygon;
    polygon.u32(as_path ? 87 : 86).u32(8 + 16 + 4 + 4 * kPoints);  // EMR_POLYLINE16 or EMR_POLYGON16
    polygon.s32(0).s32(0).s32(kWidth).s32(kHeight).u32(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const int x = (i * 7919) % (kWidth + 600) - 600;  // jumping back and forth, most edges long
        const int y = i % 2 ? kHeight - 3 - i % 5 : 2 + i % 7;
        polygon.u16(std::uint16_t(std::int16_t(x))).u16(std::uint16_t(y));
    }
    if (as_path) add(metafile_test::emr(59, {}));  // EMR_BEGINPATH
    add(polygon.v);
    if (as_path) {
        add(metafile_test::emr(61, {}));                       // EMR_CLOSEFIGURE
        add(metafile_test::emr(60, {}));                       // EMR_ENDPATH
        add(metafile_test::emr(62, {0, 0, kWidth, kHeight}));  // EMR_FILLPATH
    }
    b.append(metafile_test::emr_eof());
    return metafile_test::finish_emf(b, records + 1);
}

struct Case {
    int fill_mode;
    bool as_path;
};

class FarFigure : public testing::TestWithParam<Case> {};

TEST_P(FarFigure, PartPlaysAsTheWhole) {
    const std::vector<std::uint8_t> file = zigzag_emf(GetParam().fill_mode, GetParam().as_path);
    const gfx::TMetafile m = gfx::read_metafile(gfx::MemorySource(file));
    ASSERT_EQ(m.width, kWidth);
    ASSERT_EQ(m.height, kHeight);
    const gfx::RgbaImage whole = playback::play_metafile(m);
    const gfx::RgbaImage part = playback::play_metafile_part(m, kShownWidth, kHeight);
    ASSERT_EQ(part.width, kShownWidth);
    int differing = 0, filled = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kShownWidth; ++x) {
            differing += part.at(x, y) != whole.at(x, y);
            filled += part.at(x, y) != 0;
        }
    EXPECT_EQ(differing, 0);
    // Neither all nor nothing: the crossings decide.
    EXPECT_GT(filled, kShownWidth * kHeight / 10);
    EXPECT_LT(filled, kShownWidth * kHeight * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Fills, FarFigure,
                         testing::Values(Case{1, false}, Case{2, false}, Case{1, true}, Case{2, true}));

}  // namespace
