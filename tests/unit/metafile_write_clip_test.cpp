// Clip paths of enhanced metafiles saved as Windows metafiles: a WMF has no paths, so the clip
// becomes a region of the path's pixels, combined with the clip as the EMF's mode says, and
// written as clip rectangles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/graphics/emf_to_wmf/region.h"
#include "platform/graphics/metafiles/gdi_flags.h"
#include "platform/graphics/metafiles/wmf_record_types.h"
#include "platform/metafile_playback/play_metafile.h"
#include "converted_wmf.h"

using namespace gfx;
using namespace metafile_test;
using namespace converted_wmf;

namespace {

constexpr std::int32_t kNullPen = std::int32_t(0x80000008u);

// Pixels of two drawings whose channels are all within `tolerance`, in percent.
double agreement(const RgbaImage& a, const RgbaImage& b, int tolerance = 48) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
    std::size_t same = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        bool close = true;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF);
            close = close && std::abs(d) <= tolerance;
        }
        same += close;
    }
    return 100.0 * double(same) / double(a.pixels.size());
}

std::vector<std::uint8_t> polygon(std::initializer_list<std::int32_t> xy) {
    Bytes b;
    b.u32(3).u32(std::uint32_t(28 + 4 * xy.size()));  // EMR_POLYGON, size
    b.s32(0).s32(0).s32(-1).s32(-1);                  // rclBounds
    b.u32(std::uint32_t(xy.size() / 2));              // cptl
    for (std::int32_t v : xy) b.s32(v);
    return b.v;
}

std::vector<std::uint8_t> in_path(const std::vector<std::uint8_t>& shape) {
    Bytes b;
    b.append(emr(59, {}));  // EMR_BEGINPATH
    b.append(shape);
    b.append(emr(60, {}));  // EMR_ENDPATH
    return b.v;
}

struct ClipCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> clip;  // records after EMR_SAVEDC
};

// A 96 x 96 picture: the clip, a red square over most of the picture, the clip restored, then a
// blue square at a corner that no clip may cut.
std::vector<std::uint8_t> clipped_picture(const ClipCase& c) {
    Bytes e = emf_96dpi(2540, 2540);
    std::uint32_t records = 2;
    auto add = [&](const std::vector<std::uint8_t>& r) {
        e.append(r);
        ++records;
    };
    add(emr(37, {kNullPen}));             // EMR_SELECTOBJECT
    add(emr(39, {1, 0, 0x0000FF, 0}));    // EMR_CREATEBRUSHINDIRECT 1: solid red
    add(emr(39, {2, 0, 0xFF0000, 0}));    // EMR_CREATEBRUSHINDIRECT 2: solid blue
    add(emr(37, {1}));                    //
    add(emr(33, {}));                     // EMR_SAVEDC
    for (const auto& r : c.clip) add(r);  //
    add(emr(43, {4, 4, 92, 92}));         // EMR_RECTANGLE
    add(emr(34, {-1}));                   // EMR_RESTOREDC
    add(emr(37, {2}));                    //
    add(emr(43, {0, 0, 12, 12}));         //
    e.append(emr_eof());
    return finish_emf(e, records);
}

}  // namespace

TEST(MetafileWriteClip, ClipPathsClipTheWmfAsTheyClipTheEmf) {
    const std::int32_t kWinding = 2, kAlternate = 1;
    const auto triangle = in_path(polygon({48, 6, 90, 88, 6, 88}));
    // A five-pointed star drawn in one stroke: its middle is inside when winding, outside when
    // alternating.
    const auto star = in_path(polygon({48, 4, 74, 90, 6, 36, 90, 36, 22, 90}));
    // A circle of four Bezier curves, as drawing programs write one.
    Bytes curves;
    curves.u32(2).u32(28 + 13 * 8).s32(0).s32(0).s32(-1).s32(-1).u32(13);  // EMR_POLYBEZIER
    for (std::int32_t v :
         {86, 48, 86, 69, 69, 86, 48, 86, 27, 86, 10, 69, 10, 48, 10, 27, 27, 10, 48, 10, 69, 10, 86, 27, 86, 48})
        curves.s32(v);
    curves.append(emr(61, {}));  // EMR_CLOSEFIGURE
    const auto circle = in_path(curves.v);
    const ClipCase cases[] = {
        {"triangle replaces the clip", {triangle, emr(67, {kRgnCopy})}},
        {"circle narrows a clip box", {emr(30, {0, 0, 60, 96}), circle, emr(67, {kRgnAnd})}},
        {"triangle cut from a clip box", {emr(30, {20, 20, 80, 80}), triangle, emr(67, {kRgnDiff})}},
        {"triangle cut from no clip", {triangle, emr(67, {kRgnDiff})}},
        {"circle added to a clip box", {emr(30, {0, 0, 30, 30}), circle, emr(67, {kRgnOr})}},
        {"circle xor a clip box", {emr(30, {0, 0, 50, 50}), circle, emr(67, {kRgnXor})}},
        {"star, winding", {emr(19, {kWinding}), star, emr(67, {kRgnCopy})}},
        {"star, alternate", {emr(19, {kAlternate}), star, emr(67, {kRgnCopy})}},
        // EMR_EXTSELECTCLIPRGN with RGNDATA of two rectangles (device units: the picture's pixels).
        {"region added to a clip box",
         {emr(30, {0, 0, 40, 40}),
          emr(75, {64, kRgnOr, 32, 1, 2, 32, 20, 10, 80, 80, 50, 10, 70, 30, 20, 60, 80, 80})}},
        {"region xor no clip", {emr(75, {64, kRgnXor, 32, 1, 2, 32, 10, 10, 80, 80, 10, 10, 50, 50, 50, 30, 80, 80})}},
        {"metaregion of a circle, then a box",
         {circle, emr(67, {kRgnCopy}), emr(28, {}), emr(30, {0, 0, 60, 96})}},  // EMR_SETMETARGN
        {"circle within a clip region",
         {circle, emr(67, {kRgnCopy}), emr(30, {30, 0, 96, 96}), emr(29, {40, 40, 50, 50})}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TMetafile emf = read(clipped_picture(c));
        const auto wmf_bytes = write_metafile(emf, true);
        const TMetafile wmf = read(wmf_bytes);
        const RgbaImage shown = playback::play_metafile(emf);
        const RgbaImage saved = playback::play_metafile(wmf);
        EXPECT_GE(agreement(shown, saved, 0), 99.5);
        EXPECT_EQ(saved.pixels[std::size_t(96 * 2 + 2)], shown.pixels[std::size_t(96 * 2 + 2)]);  // blue, unclipped
    }
}

TEST(MetafileWriteClip, ClipPathIsItsBoundsLessItsHolesInWholePixels) {
    // A triangle with its apex at the top: each row is narrower above, so the holes on either
    // side are a box per row or few.
    const ClipCase c{"triangle", {in_path(polygon({48, 6, 90, 88, 6, 88})), emr(67, {kRgnCopy})}};
    const auto records = records_of(write_metafile(read(clipped_picture(c)), true));
    const int k = units_per_pixel(96);
    const auto bounds = with_function(records, kMetaIntersectClipRect);
    ASSERT_EQ(bounds.size(), 1u);
    // bottom, right, top, left: pixels are in where their top left corner is, as the player fills
    // the path, so the apex row and the leftmost column are out.
    EXPECT_EQ(bounds[0].words, (std::vector<std::int16_t>{std::int16_t(88 * k), std::int16_t(90 * k),
                                                          std::int16_t(7 * k), std::int16_t(7 * k)}));
    const auto holes = with_function(records, kMetaExcludeClipRect);
    EXPECT_GT(holes.size(), 40u);
    EXPECT_LT(holes.size(), 200u);
    for (const Meta& h : holes)
        for (std::int16_t v : h.words) EXPECT_EQ(v % k, 0);

    std::vector<std::uint16_t> order;
    for (const Meta& m : records)
        if (m.function == kMetaIntersectClipRect || m.function == kMetaSaveDc || m.function == kMetaRestoreDc ||
            m.function == kMetaRectangle)
            order.push_back(m.function);
    EXPECT_EQ(order, (std::vector<std::uint16_t>{kMetaSaveDc, kMetaIntersectClipRect, kMetaRectangle, kMetaRestoreDc,
                                                 kMetaRectangle}));
}

TEST(MetafileWriteClip, RegionOfTooManyHolesGrowsToFewerWithoutLosingAnyOfIt) {
    // A staircase of 3000 rows: a hole or two beside each.
    emf_to_wmf::Region stairs;
    for (std::int32_t i = 0; i < 3000; ++i)
        stairs = emf_to_wmf::combined(stairs, emf_to_wmf::region_of_box(i % 7, 2 * i, i % 7 + 3, 2 * i + 1), kRgnOr);
    ASSERT_GT(emf_to_wmf::holes_of(stairs).size(), 2000u);
    const emf_to_wmf::Region kept = emf_to_wmf::with_holes_at_most(stairs, 2000);
    EXPECT_LE(emf_to_wmf::holes_of(kept).size(), 2000u);
    EXPECT_TRUE(emf_to_wmf::combined(stairs, kept, kRgnDiff).bands.empty());
    EXPECT_EQ(emf_to_wmf::bounds_of(kept), emf_to_wmf::bounds_of(stairs));
    // The bounds less the holes are the region.
    emf_to_wmf::Region rebuilt = emf_to_wmf::region_of_box(0, 0, 9, 5999);
    for (const emf_to_wmf::Box& h : emf_to_wmf::holes_of(stairs))
        rebuilt = emf_to_wmf::combined(rebuilt, emf_to_wmf::region_of_box(h.left, h.top, h.right, h.bottom), kRgnDiff);
    EXPECT_EQ(rebuilt, stairs);
}

TEST(MetafileWriteClip, InkscapeClippedShapesKeepTheirClipPaths) {
    // Shapes clipped to a circle and a triangle, written by Inkscape 1.2.
    const auto path = std::filesystem::path(TEST_DATA_DIR) / "producers" / "ink_07_clip.emf";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const TMetafile emf = read(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {}));
    const TMetafile wmf = read(write_metafile(emf, true));
    EXPECT_GE(agreement(playback::play_metafile(emf), playback::play_metafile(wmf)), 99.5);
}

TEST(MetafileWriteClip, VastClipPathIsCutToThePicture) {
    // A triangle whose corners lie some 10^47 units away under a world transform of 10^38.
    Bytes xf;
    xf.u32(35).u32(32).u32(0x7E967699).u32(0).u32(0).u32(0x7E967699).u32(0).u32(0);  // EMR_SETWORLDTRANSFORM
    const ClipCase c{"vast triangle",
                     {xf.v, in_path(polygon({0, -2000000000, 2000000000, 2000000000, -2000000000, 2000000000})),
                      emr(67, {kRgnCopy})}};
    const auto bytes = write_metafile(read(clipped_picture(c)), true);
    EXPECT_LT(bytes.size(), 100'000u);
    EXPECT_EQ(with_function(records_of(bytes), kMetaIntersectClipRect).size(), 1u);
    EXPECT_NO_THROW(playback::play_metafile(read(bytes)));
}

TEST(MetafileWriteClip, ClipPathsPastTheirWorkStandAsTheirBounds) {
    // A triangle 80 rows tall: two edges cross each row.
    const std::vector<std::vector<PointD>> triangle{{{40, 0}, {80, 80}, {0, 80}}};
    std::size_t work = 1000;
    const emf_to_wmf::Region exact = emf_to_wmf::region_of_polygons(triangle, false, 1, work);
    EXPECT_EQ(work, 1000u - 160u);
    EXPECT_GT(exact.bands.size(), 40u);
    work = 100;
    const emf_to_wmf::Region bounds = emf_to_wmf::region_of_polygons(triangle, false, 1, work);
    EXPECT_EQ(work, 0u);
    EXPECT_EQ(bounds, emf_to_wmf::region_of_box(0, 0, 80, 80));
}
