#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "platform/graphics/metafiles/wmf_writer.h"
#include "converted_wmf.h"
#include "metafile_test_files.h"

using namespace gfx;
using namespace metafile_test;
using namespace converted_wmf;

namespace {

// The smallest and largest x and y of a META_POLYGON's points (its first word is the count).
struct PolygonBounds {
    int left, right, top, bottom;
};
PolygonBounds bounds_of(const Meta& polygon) {
    std::vector<std::int16_t> xs, ys;
    for (std::size_t i = 1; i + 1 < polygon.words.size(); i += 2) {
        xs.push_back(polygon.words[i]);
        ys.push_back(polygon.words[i + 1]);
    }
    return {*std::min_element(xs.begin(), xs.end()), *std::max_element(xs.begin(), xs.end()),
            *std::min_element(ys.begin(), ys.end()), *std::max_element(ys.begin(), ys.end())};
}

}  // namespace

TEST(MetafileWrite, KeptKindIsWrittenBackByteForByte) {
    Bytes w = placeable_wmf(0, 0, 100, 50, 96);
    w.append(meta(0x041B, {40, 90, 10, 10}));  // META_RECTANGLE
    w.append(meta_eof());
    w.append({0xAB, 0xCD});  // trailing bytes after EOF stay too
    const TMetafile wmf = read(w.v);
    EXPECT_EQ(write_metafile(wmf, true), w.v);
    // Saved under any other name, a placeable metafile stays one.
    EXPECT_EQ(write_metafile(wmf, false), w.v);

    Bytes e = emf_96dpi(2540, 2540);
    e.append(emr(43, {1, 2, 30, 40}));  // EMR_RECTANGLE
    e.append(emr_eof());
    auto emf_bytes = finish_emf(e, 3);
    emf_bytes.push_back(0x77);
    EXPECT_EQ(write_metafile(read(emf_bytes), false), emf_bytes);
}

TEST(MetafileWrite, EmfWithRectangleAndTextBecomesPlaceableWmfOfTheSameSize) {
    Bytes e = emf_96dpi(2540, 1270);         // 96 x 48 pixels
    e.append(emr(39, {1, 0, 0x0000FF, 0}));  // EMR_CREATEBRUSHINDIRECT 1: solid red
    e.append(emr(37, {1}));                  // EMR_SELECTOBJECT 1
    e.append(emr(43, {10, 10, 50, 30}));     // EMR_RECTANGLE
    e.append(utf16_font(2, -12, 204, u"Arial"));
    e.append(emr(37, {2}));
    e.append(text_out(20, 15, u"\u0414\u0430!", {7, 8, 9}));  // "Да!" in a Cyrillic font
    e.append(emr_eof());
    const TMetafile emf = read(finish_emf(e, 8));
    ASSERT_EQ(emf.width, 96);
    ASSERT_EQ(emf.height, 48);

    const std::vector<std::uint8_t> wmf_bytes = write_metafile(emf, true);
    const TMetafile wmf = read(wmf_bytes);  // key, checksum and record chain accepted
    EXPECT_EQ(wmf.kind, MetafileKind::placeable_wmf);
    EXPECT_EQ(wmf.width, 96);
    EXPECT_EQ(wmf.height, 48);

    const int k = units_per_pixel(96);
    const auto records = records_of(wmf_bytes);
    const auto rects = with_function(records, kMetaRectangle);
    ASSERT_EQ(rects.size(), 1u);
    // bottom, right, top, left
    EXPECT_EQ(rects[0].words, (std::vector<std::int16_t>{std::int16_t(30 * k), std::int16_t(50 * k),
                                                         std::int16_t(10 * k), std::int16_t(10 * k)}));
    const auto brushes = with_function(records, kMetaCreateBrushIndirect);
    ASSERT_EQ(brushes.size(), 1u);
    EXPECT_EQ(brushes[0].words[0], 0);     // BS_SOLID
    EXPECT_EQ(brushes[0].words[1], 0xFF);  // red

    const auto fonts = with_function(records, kMetaCreateFontIndirect);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].words[0], -12 * k);  // lfHeight in WMF units
    EXPECT_EQ(fonts[0].bytes[13], 204);     // lfCharSet
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fonts[0].bytes[18])), "Arial");

    const auto texts = with_function(records, kMetaExtTextOut);
    ASSERT_EQ(texts.size(), 1u);
    const Meta& t = texts[0];
    EXPECT_EQ(t.words[0], 15 * k);  // y
    EXPECT_EQ(t.words[1], 20 * k);  // x
    EXPECT_EQ(t.words[2], 3);       // bytes of text
    EXPECT_EQ(t.words[3], 0);       // no rectangle
    // Windows-1251: De, a; then the string's pad byte and the advances.
    EXPECT_EQ(std::vector<std::uint8_t>(t.bytes.begin() + 8, t.bytes.begin() + 11),
              (std::vector<std::uint8_t>{0xC4, 0xE0, '!'}));
    EXPECT_EQ(std::vector<std::int16_t>(t.words.begin() + 6, t.words.end()),
              (std::vector<std::int16_t>{std::int16_t(7 * k), std::int16_t(8 * k), std::int16_t(9 * k)}));
}

TEST(MetafileWrite, WorldTransformIsAppliedToCoordinates) {
    Bytes e = emf_96dpi(2540, 2540);
    // EMR_SETWORLDTRANSFORM: scale 2, move by (5, 6). XFORM floats: 2.0 = 0x40000000.
    Bytes xf;
    xf.u32(35).u32(32).u32(0x40000000).u32(0).u32(0).u32(0x40000000).u32(0x40A00000).u32(0x40C00000);
    e.append(xf.v);
    e.append(emr(43, {1, 2, 11, 12}));
    // Turned by 90 degrees a rectangle is no longer one the WMF can draw as such: a polygon.
    Bytes turn;
    turn.u32(35).u32(32).u32(0).u32(0x3F800000).u32(0xBF800000).u32(0).u32(0x42C80000).u32(0);
    e.append(turn.v);
    e.append(emr(43, {0, 0, 10, 20}));
    e.append(emr_eof());
    const auto records = records_of(write_metafile(read(finish_emf(e, 5)), true));
    const int k = units_per_pixel(96);
    const auto rects = with_function(records, kMetaRectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].words, (std::vector<std::int16_t>{std::int16_t(30 * k), std::int16_t(27 * k),
                                                         std::int16_t(10 * k), std::int16_t(7 * k)}));
    const auto polygons = with_function(records, kMetaPolygon);
    ASSERT_EQ(polygons.size(), 1u);
    // (x, y) -> (100 - y, x): the corner (10, 0) lands at (100, 10).
    EXPECT_EQ(polygons[0].words[0], 4);
    EXPECT_EQ(polygons[0].words[3], 100 * k);
    EXPECT_EQ(polygons[0].words[4], 10 * k);
}

// Under a world transform turned by 90 degrees, text of the compatible graphics mode stays upright
// and text of the advanced mode turns with the axes: the WMF font's escapement says which.
TEST(MetafileWrite, OnlyAdvancedModeTextTurnsWithTheWorldTransform) {
    Bytes e = emf_96dpi(2540, 2540);
    Bytes turn;  // EMR_SETWORLDTRANSFORM (x, y) -> (100 - y, x)
    turn.u32(35).u32(32).u32(0).u32(0x3F800000).u32(0xBF800000).u32(0).u32(0x42C80000).u32(0);
    e.append(turn.v);
    e.append(utf16_font(1, -12, 0, u"Arial"));
    e.append(emr(37, {1}));
    e.append(text_out(20, 15, u"up", {}, 1));
    e.append(text_out(20, 40, u"turned", {}, 2));
    e.append(emr_eof());
    const auto fonts = with_function(records_of(write_metafile(read(finish_emf(e, 5)), true)), kMetaCreateFontIndirect);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].words[2], 0);  // lfEscapement, tenths of a degree
    EXPECT_EQ(std::abs(fonts[1].words[2]), 900);
}

TEST(MetafileWrite, ClipIsDroppedWhenTheEmfResetsIt) {
    Bytes e = emf_96dpi(2540, 2540);
    e.append(emr(30, {0, 0, 40, 40}));  // EMR_INTERSECTCLIPRECT
    e.append(emr(43, {1, 1, 60, 60}));
    e.append(emr(75, {0, 5}));  // EMR_EXTSELECTCLIPRGN, no region, RGN_COPY: no clip
    e.append(emr(43, {2, 2, 70, 70}));
    e.append(emr_eof());
    const auto records = records_of(write_metafile(read(finish_emf(e, 6)), true));
    std::vector<std::uint16_t> order;
    for (const Meta& m : records)
        if (m.function == kMetaSaveDc || m.function == kMetaRestoreDc || m.function == kMetaIntersectClipRect ||
            m.function == kMetaRectangle)
            order.push_back(m.function);
    EXPECT_EQ(order, (std::vector<std::uint16_t>{kMetaSaveDc, kMetaIntersectClipRect, kMetaRectangle, kMetaRestoreDc,
                                                 kMetaRectangle}));
}

TEST(MetafileWrite, ObjectsTakeTheLowestFreeSlot) {
    WmfWriter w;
    const std::uint8_t pen[10] = {};
    EXPECT_EQ(w.create_object(kMetaCreatePenIndirect, pen), 0);
    EXPECT_EQ(w.create_object(kMetaCreatePenIndirect, pen), 1);
    EXPECT_EQ(w.create_object(kMetaCreatePenIndirect, pen), 2);
    w.delete_object(1);
    EXPECT_EQ(w.create_object(kMetaCreatePenIndirect, pen), 1);
    EXPECT_EQ(w.create_object(kMetaCreatePenIndirect, pen), 3);
    const auto file = w.finish({0, 0, 10, 10}, 96);
    EXPECT_EQ(le16(&file[22 + 10]), 4);                    // NumberOfObjects: the table's size
    EXPECT_EQ(le32(&file[22 + 6]) * 2, file.size() - 22);  // Size in words, placeable header excluded
    EXPECT_EQ(le32(&file[22 + 12]), 8u);                   // MaxRecord: a pen record's words
}

TEST(MetafileWrite, EmfObjectIndicesMapToWmfSlots) {
    // Pens 7 and 3 in the EMF's numbering; the WMF selects each new pen, then deletes the old one.
    Bytes e = emf_96dpi(2540, 2540);
    e.append(emr(38, {7, 0, 1, 0, 0x00FF00}));  // EMR_CREATEPEN 7: green
    e.append(emr(38, {3, 0, 1, 0, 0xFF0000}));  // EMR_CREATEPEN 3: blue
    e.append(emr(37, {7}));
    e.append(emr(54, {10, 10}));  // EMR_LINETO
    e.append(emr(37, {3}));
    e.append(emr(54, {20, 20}));
    e.append(emr(40, {7}));  // EMR_DELETEOBJECT 7
    e.append(emr(37, {7}));  // a deleted object: nothing to select
    e.append(emr(54, {30, 30}));
    e.append(emr_eof());
    const auto records = records_of(write_metafile(read(finish_emf(e, 11)), true));
    const auto pens = with_function(records, kMetaCreatePenIndirect);
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(std::uint16_t(pens[0].words[3]), 0xFF00);  // green first
    EXPECT_EQ(pens[1].words[4], 0x00FF);                 // then blue (high word of 0x00FF0000)
    const auto selects = with_function(records, kMetaSelectObject);
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(selects[0].words[0], 0);
    EXPECT_EQ(selects[1].words[0], 1);
}

TEST(MetafileWrite, DamagedRecordsAreLeftOutWithoutHarm) {
    Bytes e = emf_96dpi(2540, 2540);
    e.append(emr(87, {0, 0, 0, 0, -1}));                                // EMR_POLYLINE16 claiming 2^32 - 1 points
    e.append(emr(81, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 40, 0, 0}));  // EMR_STRETCHDIBITS, BITMAPINFO outside
    e.append(emr(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 50000, 76}));          // EMR_EXTTEXTOUTW, string outside
    e.append(emr(43, {1, 1, 5, 5}));
    e.append(emr_eof());
    const auto bytes = write_metafile(read(finish_emf(e, 6)), true);
    const auto records = records_of(bytes);
    EXPECT_EQ(with_function(records, kMetaRectangle).size(), 1u);
    EXPECT_EQ(records.size(), 4u);  // map mode, window origin and extent, the rectangle
}

TEST(MetafileWrite, WideDashedPenIsDrawnAsDashPieces) {
    // A WMF pen wider than a pixel draws solid: the converter cuts the line into its dashes.
    Bytes e = emf_96dpi(2540, 2540);
    Bytes pen;
    pen.u32(95).u32(60);                     // EMR_EXTCREATEPEN, size
    pen.u32(1).u32(0).u32(0).u32(0).u32(0);  // ihPen, no bitmap
    pen.u32(0x00010007).u32(4);              // PS_GEOMETRIC | PS_USERSTYLE, width 4
    pen.u32(0).u32(0x0000FF).u32(0);         // solid brush, red, hatch
    pen.u32(2).u32(10).u32(10);              // two entries: dash 10, gap 10
    e.append(pen.v);
    e.append(emr(37, {1}));
    e.append(emr(27, {0, 50}));   // EMR_MOVETOEX
    e.append(emr(54, {95, 50}));  // EMR_LINETO: 95 long: dashes at 0, 20, 40, 60, 80
    // The pieces are the style's dashes, 10 long; the pen's round caps (its default) reach 2 past
    // each end, into the gaps.
    e.append(emr_eof());
    const auto records = records_of(write_metafile(read(finish_emf(e, 6)), true));
    const int k = units_per_pixel(96);
    const auto pens = with_function(records, kMetaCreatePenIndirect);
    ASSERT_EQ(pens.size(), 1u);
    EXPECT_EQ(pens[0].words[0] & 0xF, 0);  // PS_SOLID
    EXPECT_EQ(pens[0].words[1], 4 * k);
    const auto lines = with_function(records, kMetaPolyline);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4].words, (std::vector<std::int16_t>{2, std::int16_t(80 * k), std::int16_t(50 * k),
                                                         std::int16_t(90 * k), std::int16_t(50 * k)}));
}

TEST(MetafileWrite, ClipOfRectanglesClipsToThemNotToTheirBounds) {
    // Two boxes side by side, as a clip path and as a clip region: the clip is their bounds less
    // the gap between them.
    Bytes path;
    path.append(emr(59, {}));                // EMR_BEGINPATH
    path.append(emr(43, {10, 10, 20, 20}));  // EMR_RECTANGLE
    path.append(emr(43, {30, 10, 40, 20}));
    path.append(emr(60, {}));   // EMR_ENDPATH
    path.append(emr(67, {5}));  // EMR_SELECTCLIPPATH, RGN_COPY
    // EMR_EXTSELECTCLIPRGN, RGN_COPY; RGNDATA of two rectangles (device units: the picture's pixels).
    const auto region = emr(75, {64, 5, 32, 1, 2, 32, 10, 10, 40, 20, 10, 10, 20, 20, 30, 10, 40, 20});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> records;
        std::uint32_t count;
    };
    const Case cases[] = {{"clip path", path.v, 5}, {"clip region", region, 1}};
    const std::int16_t k = std::int16_t(units_per_pixel(96));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes e = emf_96dpi(2540, 2540);
        e.append(c.records);
        e.append(emr(43, {0, 0, 50, 50}));
        e.append(emr_eof());
        const auto records = records_of(write_metafile(read(finish_emf(e, c.count + 3)), true));
        const auto intersect = with_function(records, kMetaIntersectClipRect);
        ASSERT_EQ(intersect.size(), 1u);
        EXPECT_EQ(intersect[0].words, (std::vector<std::int16_t>{std::int16_t(20 * k), std::int16_t(40 * k),
                                                                 std::int16_t(10 * k), std::int16_t(10 * k)}));
        const auto exclude = with_function(records, kMetaExcludeClipRect);
        ASSERT_EQ(exclude.size(), 1u);
        EXPECT_EQ(exclude[0].words, (std::vector<std::int16_t>{std::int16_t(20 * k), std::int16_t(30 * k),
                                                               std::int16_t(10 * k), std::int16_t(20 * k)}));
    }
}

TEST(MetafileWrite, HatchedAndPatternPenStrokesAreFilledOutlines) {
    // A WMF pen has no brush: a wide pen's stroke becomes a polygon filled with the pen's brush.
    struct Case {
        const char* name;
        std::uint32_t brush_style;
        bool dib;
        std::uint16_t brush_function;
    };
    const Case cases[] = {
        {"hatched", 2, false, kMetaCreateBrushIndirect},
        {"DIB pattern", 5, true, kMetaDibCreatePatternBrush},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes e = emf_96dpi(2540, 2540);
        Bytes pen;
        pen.u32(95).u32(c.dib ? 52 + 44 : 52);          // EMR_EXTCREATEPEN, size
        pen.u32(1);                                     // ihPen
        if (c.dib) pen.u32(52).u32(40).u32(92).u32(4);  // offBmi, cbBmi, offBits, cbBits
        else pen.u32(0).u32(0).u32(0).u32(0);
        pen.u32(0x00010200).u32(4);                   // PS_GEOMETRIC | PS_ENDCAP_FLAT, width 4
        pen.u32(c.brush_style).u32(0xFF0000).u32(4);  // brush style, blue, HS_CROSS
        pen.u32(0);                                   // no style entries
        if (c.dib) {
            pen.u32(40).s32(1).s32(1).u16(1).u16(24);  // BITMAPINFOHEADER: 1 x 1, 24 bits
            pen.u32(0).u32(4).s32(0).s32(0).u32(0).u32(0);
            pen.u8(0x00).u8(0xFF).u8(0x00).u8(0);  // a green pixel, padded
        }
        e.append(pen.v);
        e.append(emr(37, {1}));
        e.append(emr(27, {10, 50}));  // EMR_MOVETOEX
        e.append(emr(54, {90, 50}));  // EMR_LINETO
        e.append(emr_eof());
        const auto bytes = write_metafile(read(finish_emf(e, 6)), true);
        const auto records = records_of(bytes);
        EXPECT_NO_THROW(read(bytes));
        EXPECT_TRUE(with_function(records, kMetaLineTo).empty());
        EXPECT_TRUE(with_function(records, kMetaPolyline).empty());
        ASSERT_EQ(with_function(records, c.brush_function).size(), 1u);
        const auto pens = with_function(records, kMetaCreatePenIndirect);
        ASSERT_EQ(pens.size(), 1u);
        EXPECT_EQ(pens[0].words[0], 5);  // PS_NULL: the outline is not stroked
        const auto polygons = with_function(records, kMetaPolygon);
        ASSERT_EQ(polygons.size(), 1u);
        // The stroke from (10, 50) to (90, 50), 4 wide with flat ends.
        const int k = units_per_pixel(96);
        const PolygonBounds bounds = bounds_of(polygons[0]);
        EXPECT_EQ(bounds.left, 10 * k);
        EXPECT_EQ(bounds.right, 90 * k);
        EXPECT_EQ(bounds.top, 48 * k);
        EXPECT_EQ(bounds.bottom, 52 * k);
    }
}

TEST(MetafileWrite, RegionRecordsBecomeBlitsOfTheirRectangles) {
    // One region rectangle (device units, here the picture's pixels): filled with a stock brush,
    // framed one pixel wide, inverted.
    const std::int32_t kGrayBrush = std::int32_t(0x80000002u);
    const std::initializer_list<std::int32_t> rgn = {32, 1, 1, 16, 10, 20, 30, 40, 10, 20, 30, 40};  // RGNDATA
    auto with_region = [&](std::uint32_t type, std::initializer_list<std::int32_t> head) {
        std::vector<std::int32_t> params{0, 0, 0, 0, 48};  // rclBounds, cbRgnData
        params.insert(params.end(), head);
        params.insert(params.end(), rgn);
        Bytes b;
        b.u32(type).u32(std::uint32_t(8 + 4 * params.size()));
        for (std::int32_t p : params) b.s32(p);
        return b.v;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> record;
        std::uint32_t rop;
        std::size_t blits;
        int first_height;  // pixels: the whole rectangle, or the frame's top side
    };
    const Case cases[] = {
        {"EMR_FILLRGN", with_region(71, {kGrayBrush}), 0x00F00021, 1, 20},
        {"EMR_FRAMERGN", with_region(72, {kGrayBrush, 1, 1}), 0x00F00021, 4, 1},
        {"EMR_INVERTRGN", with_region(73, {}), 0x00550009, 1, 20},
    };
    const std::int16_t k = std::int16_t(units_per_pixel(96));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes e = emf_96dpi(2540, 2540);
        e.append(c.record);
        e.append(emr_eof());
        const auto blits = with_function(records_of(write_metafile(read(finish_emf(e, 3)), true)), kMetaPatBlt);
        ASSERT_EQ(blits.size(), c.blits);
        EXPECT_EQ(std::uint32_t(std::uint16_t(blits[0].words[0]) | std::uint16_t(blits[0].words[1]) << 16), c.rop);
        // height, width, top, left: the first blit starts at the rectangle's corner.
        EXPECT_EQ(blits[0].words[4], 20 * k);
        EXPECT_EQ(blits[0].words[5], 10 * k);
        EXPECT_EQ(blits[0].words[2], c.first_height * k);
    }
}

TEST(MetafileWrite, DashesOfAUserStyleAreItsLogicalLengthsOnWholePixels) {
    // A pen 8 units wide at a third of a pixel per unit: its user style's dash of 20 units and gap
    // of 24 come to 6.67 and 8 pixels, the dash drawn 7 as the player draws it.
    Bytes e = emf_96dpi(2540, 2540);
    e.append(emr(17, {8}));         // EMR_SETMAPMODE MM_ANISOTROPIC
    e.append(emr(9, {300, 300}));   // EMR_SETWINDOWEXTEX
    e.append(emr(11, {100, 100}));  // EMR_SETVIEWPORTEXTEX
    Bytes pen;
    pen.u32(95).u32(60);                     // EMR_EXTCREATEPEN, size
    pen.u32(1).u32(0).u32(0).u32(0).u32(0);  // ihPen, no bitmap
    pen.u32(0x00010207).u32(8);              // PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_USERSTYLE, width 8
    pen.u32(0).u32(0x0000FF).u32(0);         // solid brush, red, hatch
    pen.u32(2).u32(20).u32(24);              // dash 20, gap 24
    e.append(pen.v);
    e.append(emr(37, {1}));
    e.append(emr(27, {0, 150}));    // EMR_MOVETOEX
    e.append(emr(54, {285, 150}));  // EMR_LINETO: 95 pixels
    e.append(emr_eof());
    const auto records = records_of(write_metafile(read(finish_emf(e, 9)), true));
    const double k = units_per_pixel(96);
    const auto lines = with_function(records, kMetaPolyline);
    ASSERT_EQ(lines.size(), 7u);  // dashes from 0, 15, 30, 45, 60, 75, 90
    EXPECT_EQ(lines[0].words[3], std::int16_t(std::lround(7 * k)));
    EXPECT_EQ(lines[1].words[1], std::int16_t(std::lround(15 * k)));
}

TEST(MetafileWrite, OnePixelStylesWmfLacksAreDrawnAsPieces) {
    // A cosmetic user style counts in units of three pixels; PS_ALTERNATE sets every other
    // pixel. The pieces are drawn with a solid pen through the pixels' centres.
    struct Case {
        const char* name;
        std::uint32_t style;
        std::size_t pieces;  // of a line 20 pixels long
        double first_end;    // pixels
    };
    const Case cases[] = {
        {"PS_USERSTYLE 2, 1", 0x7, 3, 6},  // dashes from 0, 9, 18
        {"PS_ALTERNATE", 0x8, 10, 1},
    };
    const double k = units_per_pixel(96);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes e = emf_96dpi(2540, 2540);
        Bytes pen;
        pen.u32(95).u32(60);                     // EMR_EXTCREATEPEN, size
        pen.u32(1).u32(0).u32(0).u32(0).u32(0);  // ihPen, no bitmap
        pen.u32(c.style).u32(1);                 // a cosmetic pen
        pen.u32(0).u32(0x0000FF).u32(0);         // solid brush, red, hatch
        pen.u32(2).u32(2).u32(1);                // style entries
        e.append(pen.v);
        e.append(emr(37, {1}));
        e.append(emr(18, {1}));       // EMR_SETBKMODE TRANSPARENT
        e.append(emr(27, {0, 50}));   // EMR_MOVETOEX
        e.append(emr(54, {20, 50}));  // EMR_LINETO
        e.append(emr_eof());
        const auto records = records_of(write_metafile(read(finish_emf(e, 7)), true));
        const auto pens = with_function(records, kMetaCreatePenIndirect);
        ASSERT_EQ(pens.size(), 1u);
        EXPECT_EQ(pens[0].words[0] & 0xF, 0);  // PS_SOLID
        const auto lines = with_function(records, kMetaPolyline);
        ASSERT_EQ(lines.size(), c.pieces);
        EXPECT_EQ(lines[0].words,
                  (std::vector<std::int16_t>{2, std::int16_t(std::lround(0.5 * k)), std::int16_t(std::lround(50.5 * k)),
                                             std::int16_t(std::lround((c.first_end + 0.5) * k)),
                                             std::int16_t(std::lround(50.5 * k))}));
    }
}

TEST(MetafileWrite, PenUnderUnequalScalingIsStrokedAsItsOutline) {
    // Three pixels a unit down, one across: a pen 4 units wide draws a level line 12 pixels thick.
    Bytes e = emf_96dpi(2540, 2540);
    e.append(emr(17, {8}));         // EMR_SETMAPMODE MM_ANISOTROPIC
    e.append(emr(9, {100, 100}));   // EMR_SETWINDOWEXTEX
    e.append(emr(11, {100, 300}));  // EMR_SETVIEWPORTEXTEX
    Bytes pen;
    pen.u32(95).u32(52);                     // EMR_EXTCREATEPEN, size
    pen.u32(1).u32(0).u32(0).u32(0).u32(0);  // ihPen, no bitmap
    pen.u32(0x00010200).u32(4);              // PS_GEOMETRIC | PS_ENDCAP_FLAT, width 4
    pen.u32(0).u32(0x00FF00).u32(0);         // solid brush, green, hatch
    pen.u32(0);                              // no style entries
    e.append(pen.v);
    e.append(emr(37, {1}));
    e.append(emr(27, {10, 20}));  // EMR_MOVETOEX
    e.append(emr(54, {50, 20}));  // EMR_LINETO
    e.append(emr_eof());
    const auto records = records_of(write_metafile(read(finish_emf(e, 9)), true));
    EXPECT_TRUE(with_function(records, kMetaLineTo).empty());
    const auto brushes = with_function(records, kMetaCreateBrushIndirect);
    ASSERT_EQ(brushes.size(), 1u);
    EXPECT_EQ(brushes[0].words[0], 0);                      // BS_SOLID
    EXPECT_EQ(std::uint16_t(brushes[0].words[1]), 0xFF00);  // green
    const auto polygons = with_function(records, kMetaPolygon);
    ASSERT_EQ(polygons.size(), 1u);
    const int k = units_per_pixel(96);
    const PolygonBounds bounds = bounds_of(polygons[0]);
    EXPECT_EQ(bounds.left, 10 * k);
    EXPECT_EQ(bounds.right, 50 * k);
    EXPECT_EQ(bounds.top, 54 * k);
    EXPECT_EQ(bounds.bottom, 66 * k);
}
