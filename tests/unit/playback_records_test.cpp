// Playback of small enhanced and placeable Windows metafiles built byte by byte: where figures land,
// what stays transparent, and records that lie about their sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "platform/graphics/byte_source.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "platform/metafile_playback/play_metafile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
Bytes record(std::uint32_t type, std::span<const std::uint32_t> fields) {
    Bytes r;
    put32(r, type);
    put32(r, std::uint32_t(8 + 4 * fields.size()));
    for (std::uint32_t f : fields) put32(r, f);
    return r;
}
Bytes record(std::uint32_t type, std::initializer_list<std::uint32_t> fields) {
    return record(type, std::span<const std::uint32_t>(fields.begin(), fields.size()));
}

// An enhanced metafile of 100 x 100 pixels whose reference device is a 96 dpi display, so that
// device units are output pixels.
gfx::TMetafile emf(const std::vector<Bytes>& records) {
    Bytes body;
    for (const Bytes& r : records) body.insert(body.end(), r.begin(), r.end());
    const Bytes eof = record(14, {0, 16, 20});
    Bytes file;
    put32(file, 1);                                                 // EMR_HEADER
    put32(file, 88);                                                // its size
    for (std::uint32_t v : {0u, 0u, 99u, 99u}) put32(file, v);      // rclBounds
    for (std::uint32_t v : {0u, 0u, 2646u, 2646u}) put32(file, v);  // rclFrame, 0.01 mm: 100 px
    put32(file, 0x464D4520);                                        // " EMF"
    put32(file, 0x10000);                                           // version
    put32(file, std::uint32_t(88 + body.size() + eof.size()));      // nBytes
    put32(file, std::uint32_t(2 + records.size()));                 // nRecords
    put16(file, 4);                                                 // nHandles
    put16(file, 0);                                                 // reserved
    put32(file, 0);                                                 // nDescription
    put32(file, 0);                                                 // offDescription
    put32(file, 0);                                                 // nPalEntries
    put32(file, 960);                                               // szlDevice: 960 x 960 pixels ...
    put32(file, 960);
    put32(file, 254);  // ... on 254 x 254 mm
    put32(file, 254);
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), eof.begin(), eof.end());
    return gfx::read_metafile(gfx::MemorySource(file));
}
gfx::TMetafile emf(std::initializer_list<Bytes> records) { return emf(std::vector<Bytes>(records)); }

constexpr std::uint32_t EMR_MOVETOEX = 27, EMR_LINETO = 54, EMR_RECTANGLE = 43, EMR_POLYGON = 3,
                        EMR_CREATEBRUSHINDIRECT = 39, EMR_SELECTOBJECT = 37, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
                        EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_SETMAPMODE = 17, EMR_INTERSECTCLIPRECT = 30;
constexpr std::uint32_t kNullPen = 0x80000008;
constexpr std::uint32_t kRedBrush = 0x000000FF;  // COLORREF of red

Bytes red_brush_selected_a() { return record(EMR_CREATEBRUSHINDIRECT, {1, 0, kRedBrush, 0}); }
Bytes select(std::uint32_t index) { return record(EMR_SELECTOBJECT, {index}); }

bool red(std::uint32_t argb) { return argb == 0xFFFF0000u; }
bool transparent(std::uint32_t argb) { return (argb >> 24) == 0; }

TEST(Playback, RectangleWithoutPenLeavesRightAndBottomEdgeUndrawnAndTheRestTransparent) {
    const auto shown = playback::play_metafile(
        emf({red_brush_selected_a(), select(1), select(kNullPen), record(EMR_RECTANGLE, {10, 20, 30, 40})}));
    ASSERT_EQ(shown.width, 100);
    ASSERT_EQ(shown.height, 100);
    EXPECT_TRUE(red(shown.at(10, 20)));
    EXPECT_TRUE(red(shown.at(28, 38)));
    // With no pen Windows leaves out one more pixel column and row than with one.
    EXPECT_TRUE(transparent(shown.at(29, 39)));
    EXPECT_TRUE(transparent(shown.at(9, 20)));
    EXPECT_TRUE(transparent(shown.at(50, 50)));
}

TEST(Playback, RectangleOutlinedByAWidePenIsCentredOnItsRightAndBottomEdgesToo) {
    // A pen four pixels wide around (10, 10)-(30, 30): columns 8..11 and 28..31 (not 27..30).
    constexpr std::uint32_t EMR_CREATEPEN = 38, kNullBrush = 0x80000005;
    const auto shown = playback::play_metafile(emf({record(EMR_CREATEPEN, {1, 0, 4, 0, kRedBrush}), select(1),
                                                    select(kNullBrush), record(EMR_RECTANGLE, {10, 10, 30, 30})}));
    EXPECT_TRUE(transparent(shown.at(7, 20)));
    EXPECT_TRUE(red(shown.at(8, 20)));
    EXPECT_TRUE(red(shown.at(11, 20)));
    EXPECT_TRUE(transparent(shown.at(12, 20)));
    EXPECT_TRUE(transparent(shown.at(27, 20)));
    EXPECT_TRUE(red(shown.at(31, 20)));
    EXPECT_TRUE(transparent(shown.at(32, 20)));
    EXPECT_TRUE(red(shown.at(20, 31)));
    EXPECT_TRUE(transparent(shown.at(20, 32)));
}

TEST(Playback, EllipseWithAOnePixelPenFillsItsBoxLeavingOutTheRightAndBottomEdges) {
    constexpr std::uint32_t EMR_CREATEPEN = 38, EMR_ELLIPSE = 42;
    const auto shown = playback::play_metafile(emf({record(EMR_CREATEPEN, {1, 0, 0, 0, kRedBrush}), select(1),
                                                    record(EMR_CREATEBRUSHINDIRECT, {2, 0, 0x00FF0000, 0}), select(2),
                                                    record(EMR_ELLIPSE, {10, 10, 21, 21})}));
    // Columns and rows 10..20: the box's right and bottom edges (21) are left out.
    for (auto [x, y] : {std::pair{15, 10}, {10, 15}, {20, 15}, {15, 20}})
        EXPECT_TRUE(red(shown.at(x, y))) << x << "," << y;
    EXPECT_EQ(shown.at(15, 15), 0xFF0000FFu);  // the blue brush inside
    for (auto [x, y] : {std::pair{10, 10}, {21, 15}, {15, 21}, {9, 15}})
        EXPECT_TRUE(transparent(shown.at(x, y))) << x << "," << y;
}

TEST(Playback, TwoFiguresOfOnePathAreNotJoinedByTheirClose) {
    // Two squares far apart in one path: closing the second must not draw back to the first.
    const auto shown = playback::play_metafile(
        emf({red_brush_selected_a(), select(1), select(kNullPen), record(EMR_BEGINPATH, {}),
             record(EMR_MOVETOEX, {10, 10}), record(EMR_LINETO, {20, 10}), record(EMR_LINETO, {20, 20}),
             record(EMR_LINETO, {10, 20}), record(EMR_CLOSEFIGURE, {}), record(EMR_MOVETOEX, {70, 70}),
             record(EMR_LINETO, {80, 70}), record(EMR_LINETO, {80, 80}), record(EMR_LINETO, {70, 80}),
             record(EMR_CLOSEFIGURE, {}), record(EMR_ENDPATH, {}), record(EMR_FILLPATH, {0, 0, 99, 99})}));
    EXPECT_TRUE(red(shown.at(15, 15)));
    EXPECT_TRUE(red(shown.at(75, 75)));
    EXPECT_TRUE(transparent(shown.at(45, 45)));
    EXPECT_TRUE(transparent(shown.at(60, 30)));
}

TEST(Playback, FixedMappingModeMeasuresAtNinetySixDotsPerInch) {
    // MM_LOENGLISH: 0.01 inch a unit, y up. 50 units are 48 pixels at 96 dpi.
    const auto shown =
        playback::play_metafile(emf({red_brush_selected_a(), select(1), select(kNullPen), record(EMR_SETMAPMODE, {4}),
                                     record(EMR_RECTANGLE, {0, 0, 50, std::uint32_t(-50)})}));
    EXPECT_TRUE(red(shown.at(2, 2)));
    EXPECT_TRUE(red(shown.at(46, 46)));
    EXPECT_TRUE(transparent(shown.at(52, 20)));
    EXPECT_TRUE(transparent(shown.at(20, 52)));
}

TEST(Playback, ClipRectangleKeepsFiguresInside) {
    const auto shown = playback::play_metafile(
        emf({red_brush_selected_a(), select(1), select(kNullPen), record(EMR_INTERSECTCLIPRECT, {0, 0, 50, 50}),
             record(EMR_RECTANGLE, {10, 10, 90, 90})}));
    EXPECT_TRUE(red(shown.at(49, 49)));
    EXPECT_TRUE(transparent(shown.at(50, 49)));
    EXPECT_TRUE(transparent(shown.at(80, 80)));
}

TEST(Playback, RegionRecordsTakeAStockBrushByItsFlaggedNumber) {
    constexpr std::uint32_t EMR_FILLRGN = 71, EMR_FRAMERGN = 72, kBlackBrush = 0x80000004;
    // One region rectangle (10, 10)-(30, 30) in device units, here the picture's pixels.
    const std::initializer_list<std::uint32_t> rgn = {32, 1, 1, 16, 10, 10, 30, 30, 10, 10, 30, 30};
    auto region_record = [&](std::uint32_t type, std::initializer_list<std::uint32_t> head) {
        std::vector<std::uint32_t> fields{0, 0, 99, 99, 48};  // rclBounds, cbRgnData
        fields.insert(fields.end(), head);
        fields.insert(fields.end(), rgn);
        return record(type, fields);
    };
    struct Case {
        const char* name;
        Bytes record;
        bool inside_inked;
    };
    const Case cases[] = {
        {"EMR_FILLRGN", region_record(EMR_FILLRGN, {kBlackBrush}), true},
        {"EMR_FRAMERGN", region_record(EMR_FRAMERGN, {kBlackBrush, 1, 1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = playback::play_metafile(emf({c.record}));
        EXPECT_EQ(shown.at(10, 20), 0xFF000000u);
        EXPECT_EQ(shown.at(29, 20), 0xFF000000u);
        EXPECT_EQ(transparent(shown.at(20, 20)), !c.inside_inked);
        EXPECT_TRUE(transparent(shown.at(30, 20)));
    }
}

TEST(Playback, FigurePointsBetweenPixelsMoveToTheNearestPixelCorner) {
    // A tenth-scale world transform puts the corners at 10.4 and 19.6 (left square) and 40.6 and
    // 49.4 (right square): each edge moves to the nearest whole pixel before the fill.
    constexpr std::uint32_t EMR_SETWORLDTRANSFORM = 35, kTenth = 0x3DCCCCCD;  // 0.1f
    const auto shown =
        playback::play_metafile(emf({red_brush_selected_a(), select(1), select(kNullPen),
                                     record(EMR_SETWORLDTRANSFORM, {kTenth, 0, 0, kTenth, 0, 0}),
                                     record(EMR_POLYGON, {0, 0, 99, 99, 4, 104, 104, 196, 104, 196, 196, 104, 196}),
                                     record(EMR_POLYGON, {0, 0, 99, 99, 4, 406, 406, 494, 406, 494, 494, 406, 494})}));
    EXPECT_TRUE(red(shown.at(10, 10)));
    EXPECT_TRUE(red(shown.at(19, 19)));
    EXPECT_TRUE(transparent(shown.at(20, 15)));
    EXPECT_TRUE(transparent(shown.at(40, 45)));
    EXPECT_TRUE(red(shown.at(41, 41)));
    EXPECT_TRUE(red(shown.at(48, 48)));
    EXPECT_TRUE(transparent(shown.at(49, 45)));
}

TEST(Playback, PenWidthIsTheDistanceBetweenThePixelsItsEndsLandOn) {
    // Scale 0.167 and offset 1.335: a pen 8 units wide is 1.336 pixels, but its ends (logical 0 and
    // 8) land on pixels 1 and 3, so the line along y = 200 (pixel 35) is two pixels thick.
    constexpr std::uint32_t EMR_SETWORLDTRANSFORM = 35, EMR_CREATEPEN = 38;
    constexpr std::uint32_t kScale = 0x3E2B020C, kOffset = 0x3FAAE148;  // 0.167f, 1.335f
    const auto shown =
        playback::play_metafile(emf({record(EMR_SETWORLDTRANSFORM, {kScale, 0, 0, kScale, kOffset, kOffset}),
                                     record(EMR_CREATEPEN, {1, 0, 8, 0, kRedBrush}), select(1),
                                     record(EMR_MOVETOEX, {60, 200}), record(EMR_LINETO, {500, 200})}));
    EXPECT_TRUE(transparent(shown.at(40, 33)));
    EXPECT_TRUE(red(shown.at(40, 34)));
    EXPECT_TRUE(red(shown.at(40, 35)));
    EXPECT_TRUE(transparent(shown.at(40, 36)));
}

// A geometric pen made by EMR_EXTCREATEPEN: solid, flat ends, mitred joins.
Bytes geometric_pen(std::uint32_t width) {
    constexpr std::uint32_t EMR_EXTCREATEPEN = 95, kStyle = 0x10000 | 0x200 | 0x2000;
    return record(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, kStyle, width, 0, kRedBrush, 0, 0});
}

// The red run of row y (or column x) as [first, last]; {-1, -1} when none.
std::pair<int, int> red_run(const gfx::RgbaImage& shown, int at, bool row) {
    std::pair<int, int> run{-1, -1};
    for (int i = 0; i < (row ? shown.width : shown.height); ++i)
        if (red(row ? shown.at(i, at) : shown.at(at, i))) {
            if (run.first < 0) run.first = i;
            run.second = i;
        }
    return run;
}

TEST(Playback, OddWidthStrokeLiesHalfAPixelAcrossEachSegmentAlongItsMinorAxis) {
    // From (20, 10) to (30, 40): a steep segment, so the half pixel goes right. A row where the
    // line passes a pixel centre (x 21 at y 13) takes four pixels, x - 1 to x + 2, and one a third
    // past it three.
    const auto shown = playback::play_metafile(
        emf({geometric_pen(3), select(1), record(EMR_MOVETOEX, {20, 10}), record(EMR_LINETO, {30, 40})}));
    EXPECT_EQ(red_run(shown, 13, true), std::make_pair(20, 23));
    EXPECT_EQ(red_run(shown, 14, true), std::make_pair(21, 23));
    EXPECT_EQ(red_run(shown, 15, true), std::make_pair(21, 23));
}

// The red runs of row y, left to right, at most `most` of them.
std::vector<std::pair<int, int>> red_runs(const gfx::RgbaImage& shown, int y, std::size_t most) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < shown.width && runs.size() <= most; ++x) {
        if (!red(shown.at(x, y))) continue;
        if (runs.empty() || runs.back().second != x - 1) runs.push_back({x, x});
        else runs.back().second = x;
    }
    if (runs.size() > most) runs.resize(most);
    return runs;
}

TEST(Playback, DashesOfAWidePenAlongAFlatLineCoverWholePixelsFromItsStart) {
    // A line from (10, 20) to (190, 20): dashes 3 pen widths long and gaps 1 (user style: 4 on,
    // 2 off, 8 on, 2 off), caps included. A pen of odd width lies half a pixel below the line and
    // its square caps end on whole pixels; a round tip of even width is a disc centred on its point.
    constexpr std::uint32_t EMR_EXTCREATEPEN = 95, kGeometric = 0x10000, kSquare = 0x100, kFlat = 0x200, PS_DASH = 1,
                            PS_USERSTYLE = 7;
    using Runs = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        Bytes pen;
        int top, bottom;    // the rows the line covers
        Runs middle, edge;  // the first dashes along row 20, and along the top and bottom rows
    };
    auto pen = [&](std::uint32_t style, std::uint32_t width, std::initializer_list<std::uint32_t> entries) {
        std::vector<std::uint32_t> fields{
            1, 0, 0, 0, 0, kGeometric | style, width, 0, kRedBrush, 0, std::uint32_t(entries.size())};
        fields.insert(fields.end(), entries);
        Bytes r;
        put32(r, EMR_EXTCREATEPEN);
        put32(r, std::uint32_t(8 + 4 * fields.size()));
        for (std::uint32_t f : fields) put32(r, f);
        return r;
    };
    const Case cases[] = {
        {"flat, width 4",
         pen(kFlat | PS_DASH, 4, {}),
         18,
         21,
         {{10, 21}, {26, 37}, {42, 53}, {58, 69}},
         {{10, 21}, {26, 37}, {42, 53}, {58, 69}}},
        {"round, width 4",
         pen(PS_DASH, 4, {}),
         18,
         21,
         {{8, 19}, {24, 35}, {40, 51}, {56, 67}},
         {{9, 18}, {25, 34}, {41, 50}, {57, 66}}},
        {"square, width 5",
         pen(kSquare | PS_DASH, 5, {}),
         18,
         22,
         {{8, 21}, {28, 41}, {48, 61}, {68, 81}},
         {{8, 21}, {28, 41}, {48, 61}, {68, 81}}},
        {"user style, flat, width 3",
         pen(kFlat | PS_USERSTYLE, 3, {4, 2, 8, 2}),
         19,
         21,
         {{10, 13}, {16, 23}, {26, 29}, {32, 39}},
         {{10, 13}, {16, 23}, {26, 29}, {32, 39}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = playback::play_metafile(
            emf({c.pen, select(1), record(EMR_MOVETOEX, {10, 20}), record(EMR_LINETO, {190, 20})}));
        EXPECT_EQ(red_runs(shown, 20, 4), c.middle);
        EXPECT_EQ(red_runs(shown, c.top, 4), c.edge);
        EXPECT_EQ(red_runs(shown, c.bottom, 4), c.edge);
        EXPECT_TRUE(red_runs(shown, c.top - 1, 1).empty());
        EXPECT_TRUE(red_runs(shown, c.bottom + 1, 1).empty());
    }
}

TEST(Playback, SquareCapsOfDashesAlongASlantedLineReachHalfThePenWidth) {
    // From (10, 40) to (190, 100), a square-capped dashed pen 5 wide: each dash's caps reach the
    // full half width past its ends (the half pixel short is for level and upright lines only), so
    // rows 41 and 47, which cross the first two dashes near their ends, take one pixel more at each.
    constexpr std::uint32_t EMR_EXTCREATEPEN = 95, kGeometricSquareDash = 0x10101;
    const Bytes pen = record(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, kGeometricSquareDash, 5, 0, kRedBrush, 0, 0});
    const auto shown =
        playback::play_metafile(emf({pen, select(1), record(EMR_MOVETOEX, {10, 40}), record(EMR_LINETO, {190, 100})}));
    const struct {
        int row;
        std::pair<int, int> run;
    } cases[] = {{41, {7, 22}}, {47, {25, 41}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(red_runs(shown, c.row, 1), (std::vector<std::pair<int, int>>{c.run}));
    }
    // Near the diagonal, from (20, 90) up to (80, 20), a dash's start cap reaches half the width
    // along the major axis (the rows, here): rows 75 and 60, crossing the start caps of the second
    // and third dashes, take one pixel more at their left.
    const auto steep =
        playback::play_metafile(emf({pen, select(1), record(EMR_MOVETOEX, {20, 90}), record(EMR_LINETO, {80, 20})}));
    EXPECT_EQ(red_runs(steep, 60, 1), (std::vector<std::pair<int, int>>{{42, 49}}));
    EXPECT_EQ(red_runs(steep, 75, 1), (std::vector<std::pair<int, int>>{{29, 36}}));
}

// A flat-capped geometric pen 3 wide with the user style 4 on, 2 off, 8 on, 2 off.
Bytes user_style_pen_3_wide() {
    constexpr std::uint32_t EMR_EXTCREATEPEN = 95, kGeometricFlatUserStyle = 0x10207;
    return record(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, kGeometricFlatUserStyle, 3, 0, kRedBrush, 0, 4, 4, 2, 8, 2});
}

TEST(Playback, DashesOfOddWidthAlongASlantedLineLieHalfAPixelFurtherOn) {
    // From (10, 40) to (190, 100), a flat-capped pen 3 wide, user style 4 on, 2 off, 8 on, 2 off:
    // the dashes' whole-pixel ends (10, 40), (13, 41), (15, 41) and (23, 44) are carried half a
    // pixel to the right along the line, so that row 40 starts at column 11, not 10, and the
    // first dash takes column 13 of row 41.
    const Bytes pen = user_style_pen_3_wide();
    const auto shown =
        playback::play_metafile(emf({pen, select(1), record(EMR_MOVETOEX, {10, 40}), record(EMR_LINETO, {190, 100})}));
    using Runs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(red_runs(shown, 39, 1), (Runs{{11, 13}}));
    EXPECT_EQ(red_runs(shown, 40, 2), (Runs{{11, 13}, {16, 18}}));
    EXPECT_EQ(red_runs(shown, 41, 1).front(), std::make_pair(10, 13));
}

TEST(Playback, FlatDashesOfOddWidthAlongAShallowLineNearTheDiagonalLieHalfAPixelBack) {
    // From (10, 10) to (90, 80), 7 in 8, a flat-capped pen 3 wide, user style 4 on, 2 off, 8 on, 2
    // off: each dash starts half a pixel of the major axis before its whole-pixel start (10, 10),
    // (14, 13) or (22, 20), so that the pixel below and left of it, 0.07 before that start, is drawn.
    const Bytes pen = user_style_pen_3_wide();
    const auto shown =
        playback::play_metafile(emf({pen, select(1), record(EMR_MOVETOEX, {10, 10}), record(EMR_LINETO, {90, 80})}));
    const struct { int row, first; } cases[] = {{11, 9}, {14, 13}, {21, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto runs = red_runs(shown, c.row, 1);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.front().first, c.first);
    }
}

TEST(Playback, OddWidthStrokeLiesHalfAPixelAboveAShallowSegmentFallingToTheRight) {
    // From (10, 40) to (190, 100), a pen 3 wide: at column 32 the line passes y 47.5, and the
    // stroke centred on 47 takes rows 46 to 48 (47 to 49 were it below); its mirror image, rising
    // to the right through y 52.5 there, lies below: rows 52 to 54.
    const auto falling = playback::play_metafile(
        emf({geometric_pen(3), select(1), record(EMR_MOVETOEX, {10, 40}), record(EMR_LINETO, {190, 100})}));
    EXPECT_EQ(red_run(falling, 32, false), std::make_pair(46, 48));
    const auto rising = playback::play_metafile(
        emf({geometric_pen(3), select(1), record(EMR_MOVETOEX, {10, 60}), record(EMR_LINETO, {190, 0})}));
    EXPECT_EQ(red_run(rising, 32, false), std::make_pair(52, 54));
}

TEST(Playback, ASteepStrokeReachesWholeHalfPixelsAboveAndBelowItsPoints) {
    // A pen 3 wide from (20, 80) up to (50, 20), a slope of 2: its sides lie 1.5 pixels along each
    // row from the line and 0.75 along its column, taken as 1: every row takes 4 pixels, where
    // 3.75 apart they would take 3 and 4 in turn.
    const auto shown = playback::play_metafile(
        emf({geometric_pen(3), select(1), record(EMR_MOVETOEX, {20, 80}), record(EMR_LINETO, {50, 20})}));
    for (int y = 30; y < 70; ++y) {
        const auto run = red_run(shown, y, true);
        EXPECT_EQ(run.second - run.first + 1, 4) << "row " << y;
    }
}

TEST(Playback, WideStrokeWidensAlongTheMinorAxisOnlyUpToASlopeOfOneInRootTwo) {
    // A pen 8 wide. Along a steep segment of slope 1 in 2 its sides lie 4 pixels from the line
    // along each row, 10 pixels apart; along the diagonal they would lie 16 apart by that rule,
    // but stay 4 times the square root of 1.5 from the line across it: 13.9 along a row.
    const auto shown = playback::play_metafile(
        emf({geometric_pen(8), select(1), record(EMR_MOVETOEX, {20, 10}), record(EMR_LINETO, {40, 50}),
             record(EMR_MOVETOEX, {50, 10}), record(EMR_LINETO, {90, 50})}));
    for (int y : {25, 26, 27, 28}) {
        const auto runs = red_runs(shown, y, 2);
        ASSERT_EQ(runs.size(), 2u) << "row " << y;
        EXPECT_EQ(runs[0].second - runs[0].first + 1, 10) << "row " << y;
        EXPECT_GE(runs[1].second - runs[1].first + 1, 13) << "row " << y;
        EXPECT_LE(runs[1].second - runs[1].first + 1, 14) << "row " << y;
    }
}

TEST(Playback, NearTheDiagonalAShallowStrokeIsNarrowerThanASteepOne) {
    // A pen 10 wide along a segment of slope 7 in 6 and its mirror image in the diagonal, 6 in 7:
    // the steep one's sides lie 5 times the square root of 1.5 from the line, 16.1 pixels apart
    // along a row; the shallow one's 5.5 from it, 14.5 apart down a column.
    const struct {
        const char* name;
        std::uint32_t x1, y1;
        bool row;
        int shortest, longest;
    } cases[] = {{"steep", 70, 80, true, 16, 17}, {"shallow", 80, 70, false, 14, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = playback::play_metafile(
            emf({geometric_pen(10), select(1), record(EMR_MOVETOEX, {10, 10}), record(EMR_LINETO, {c.x1, c.y1})}));
        for (int at = 40; at < 46; ++at) {
            const auto run = red_run(shown, at, c.row);
            EXPECT_GE(run.second - run.first + 1, c.shortest) << at;
            EXPECT_LE(run.second - run.first + 1, c.longest) << at;
        }
    }
}

TEST(Playback, NearTheDiagonalAnEvenWidthStrokeLiesHalfAPixelUpOrDownAndAnOddOneOnItsPoints) {
    // Along segments nearer the diagonal than a slope of 1 in the square root of 2 the half pixel
    // goes by the width the other way round: a pen 4 wide lies half a pixel down where the segment
    // rises to the right and up where it falls, pens 3 and 5 wide lie on the points. Each solid run
    // checked is a pixel over from where the other centring puts it. A dotted pen's dot is drawn as
    // its segment runs, centred, widened and ended square to it, even where the dot's ends on whole
    // pixels run otherwise: from (51, 54) to (53, 51) steeper, from (66, 36) to (69, 33) diagonally.
    constexpr std::uint32_t EMR_EXTCREATEPEN = 95, kGeometricFlatMiter = 0x10000 | 0x200 | 0x2000, PS_DOT = 2;
    const struct {
        const char* name;
        std::uint32_t style, width;
        std::uint32_t x0, y0, x1, y1;
        int at;
        bool row;
        std::pair<int, int> run;
    } cases[] = {
        {"even, steep, rising", 0, 4, 20, 90, 50, 50, 57, true, {43, 48}},
        {"even, steep, falling", 0, 4, 60, 10, 90, 50, 15, true, {62, 67}},
        {"even, shallow, falling", 0, 4, 10, 10, 50, 40, 13, false, {9, 14}},
        {"even, shallow, rising", 0, 4, 50, 90, 90, 60, 53, false, {86, 90}},
        {"odd, steep, rising", 0, 3, 20, 90, 50, 50, 55, true, {44, 48}},
        {"odd, shallow, falling", 0, 5, 10, 10, 50, 40, 13, false, {9, 15}},
        {"dotted, middle of a dot", PS_DOT, 4, 20, 90, 80, 20, 52, true, {50, 53}},
        {"dotted, end of a dot", PS_DOT, 4, 20, 90, 80, 20, 54, true, {51, 54}},
        {"dotted, start of a dot", PS_DOT, 4, 20, 90, 80, 20, 34, true, {65, 69}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes pen =
            record(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, kGeometricFlatMiter | c.style, c.width, 0, kRedBrush, 0, 0});
        const auto shown = playback::play_metafile(
            emf({pen, select(1), record(EMR_MOVETOEX, {c.x0, c.y0}), record(EMR_LINETO, {c.x1, c.y1})}));
        EXPECT_EQ(red_run(shown, c.at, c.row), c.run);
    }
}

TEST(Playback, NearTheDiagonalARoundTipOfEvenWidthStaysOnItsPoint) {
    // A round-capped pen 4 wide from (20, 20) falling to (60, 55) and rising from (20, 80) to
    // (60, 45): the band lies half a pixel up or down, but each start cap is the disc of radius 2
    // about its point: of the first, column 18 takes rows 19 and 20 (not 18, were it moved up), of
    // the second column 19 rows 78 to 81 (not 79 to 81, were it moved down).
    constexpr std::uint32_t EMR_EXTCREATEPEN = 95, kGeometricRound = 0x10000;
    const Bytes pen = record(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, kGeometricRound, 4, 0, kRedBrush, 0, 0});
    const struct {
        const char* name;
        std::uint32_t y0, x1, y1;
        int column;
        std::pair<int, int> run;
    } cases[] = {{"falling", 20, 60, 55, 18, {19, 20}}, {"rising", 80, 60, 45, 19, {78, 81}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = playback::play_metafile(
            emf({pen, select(1), record(EMR_MOVETOEX, {20, c.y0}), record(EMR_LINETO, {c.x1, c.y1})}));
        EXPECT_EQ(red_run(shown, c.column, false), c.run);
    }
}

TEST(Playback, GeometricPenUnderUnequalScalingIsItsTipMappedAsAnEllipse) {
    // Window 100 x 100 on a viewport 200 x 100: a pen 5 units wide is 10 pixels across an upright
    // line and 5 across a flat one.
    constexpr std::uint32_t EMR_SETWINDOWEXTEX = 9, EMR_SETVIEWPORTEXTEX = 11, MM_ANISOTROPIC = 8;
    const auto shown = playback::play_metafile(
        emf({record(EMR_SETMAPMODE, {MM_ANISOTROPIC}), record(EMR_SETWINDOWEXTEX, {100, 100}),
             record(EMR_SETVIEWPORTEXTEX, {200, 100}), geometric_pen(5), select(1), record(EMR_MOVETOEX, {10, 10}),
             record(EMR_LINETO, {10, 40}), record(EMR_MOVETOEX, {20, 70}), record(EMR_LINETO, {40, 70})}));
    const auto upright = red_run(shown, 25, true), flat = red_run(shown, 60, false);
    EXPECT_EQ(upright.second - upright.first + 1, 10);
    EXPECT_EQ(flat.second - flat.first + 1, 5);
}

// A geometric pen of the user style `entries` (logical units), solid red.
Bytes geometric_user_style_pen(std::uint32_t cap, std::uint32_t width, std::initializer_list<std::uint32_t> entries) {
    constexpr std::uint32_t EMR_EXTCREATEPEN = 95, kGeometric = 0x10000, PS_USERSTYLE = 7;
    std::vector<std::uint32_t> fields{
        1, 0, 0, 0, 0, kGeometric | cap | PS_USERSTYLE, width, 0, kRedBrush, 0, std::uint32_t(entries.size())};
    fields.insert(fields.end(), entries);
    return record(EMR_EXTCREATEPEN, fields);
}

// Logical units of 0.08 pixels (100 units to 8), as drawing programs write their files.
std::vector<Bytes> units_of_eight_hundredths() {
    constexpr std::uint32_t EMR_SETWINDOWEXTEX = 9, EMR_SETVIEWPORTEXTEX = 11, MM_ANISOTROPIC = 8;
    return {record(EMR_SETMAPMODE, {MM_ANISOTROPIC}), record(EMR_SETWINDOWEXTEX, {100, 100}),
            record(EMR_SETVIEWPORTEXTEX, {8, 8})};
}

TEST(Playback, UserStyleOfAGeometricPenAboutAPixelWideIsInLogicalUnits) {
    // A line from (10, 20) to (90, 20) in a pen drawn one pixel wide whose style is 4 pixels on, 2
    // off: in device units, and in units of 0.08 pixels (a pen 13 units wide, style 50 on, 25 off).
    constexpr std::uint32_t kFlat = 0x200;
    const std::vector<std::pair<int, int>> dashes = {{10, 13}, {16, 19}, {22, 25}, {28, 31}};
    const struct {
        const char* name;
        std::vector<Bytes> records;
    } cases[] = {
        {"device units",
         {geometric_user_style_pen(kFlat, 1, {4, 2}), select(1), record(EMR_MOVETOEX, {10, 20}),
          record(EMR_LINETO, {90, 20})}},
        {"units of 0.08 pixels",
         [] {
             std::vector<Bytes> r = units_of_eight_hundredths();
             for (Bytes b : {geometric_user_style_pen(kFlat, 13, {50, 25}), select(1), record(EMR_MOVETOEX, {125, 250}),
                             record(EMR_LINETO, {1125, 250})})
                 r.push_back(b);
             return r;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = playback::play_metafile(emf(c.records));
        EXPECT_EQ(red_runs(shown, 20, 4), dashes);
        EXPECT_TRUE(red_runs(shown, 19, 1).empty());
        EXPECT_TRUE(red_runs(shown, 21, 1).empty());
    }
}

TEST(Playback, DashesOfAUserStyleRepeatByItsLengthsTheirCapsReachingIntoTheGaps) {
    // Along y = 50 from x = 10: round-capped dots 8 pixels wide of the style 1 on, 12 off repeat
    // every 13 pixels, each 1 + 8 long (its caps past both ends); flat dashes 3.04 pixels wide of
    // the style 12 on, 6 off (in units of 0.08 pixels: 38 wide, 150 on, 75 off) every 18, each 12
    // long. In pixels the units' lengths are whole: 18, not 3 widths of 5.92 on 3.95 off.
    constexpr std::uint32_t kRound = 0, kFlat = 0x200;
    std::vector<Bytes> dashes = units_of_eight_hundredths();
    for (Bytes b : {geometric_user_style_pen(kFlat, 38, {150, 75}), select(1), record(EMR_MOVETOEX, {125, 625}),
                    record(EMR_LINETO, {1225, 625})})
        dashes.push_back(b);
    const struct {
        const char* name;
        std::vector<Bytes> records;
        int period, length;
    } cases[] = {
        {"round dots, style 1-12, width 8",
         {geometric_user_style_pen(kRound, 8, {1, 12}), select(1), record(EMR_MOVETOEX, {10, 50}),
          record(EMR_LINETO, {95, 50})},
         13,
         9},
        {"flat dashes, style 12-6, width 3.04", dashes, 18, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runs = red_runs(playback::play_metafile(emf(c.records)), 50, 5);
        ASSERT_EQ(runs.size(), 5u);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].second - runs[i].first + 1, c.length) << "dash " << i;
            if (i > 0) {
                EXPECT_EQ(runs[i].first - runs[i - 1].first, c.period) << "dash " << i;
            }
        }
    }
}

TEST(Playback, OnePixelLinesIncludeTheirStartAndLeaveOutTheirEndWhicheverWayTheyRun) {
    constexpr std::uint32_t EMR_CREATEPEN = 38;
    const auto shown =
        playback::play_metafile(emf({record(EMR_CREATEPEN, {1, 0, 0, 0, kRedBrush}), select(1),
                                     record(EMR_MOVETOEX, {10, 20}), record(EMR_LINETO, {10, 10}),  // up
                                     record(EMR_MOVETOEX, {40, 30}), record(EMR_LINETO, {30, 30}),  // left
                                     record(EMR_MOVETOEX, {50, 30}), record(EMR_LINETO, {60, 30}),  // right
                                     record(EMR_CREATEPEN, {2, 0, 1, 0, kRedBrush}), select(2),     // one unit wide
                                     record(EMR_MOVETOEX, {50, 40}), record(EMR_LINETO, {60, 40})}));
    EXPECT_TRUE(red(shown.at(10, 20)));
    EXPECT_TRUE(red(shown.at(10, 11)));
    EXPECT_TRUE(transparent(shown.at(10, 10)));
    EXPECT_TRUE(red(shown.at(40, 30)));
    EXPECT_TRUE(red(shown.at(31, 30)));
    EXPECT_TRUE(transparent(shown.at(30, 30)));
    EXPECT_TRUE(red(shown.at(50, 30)));
    EXPECT_TRUE(red(shown.at(59, 30)));
    EXPECT_TRUE(transparent(shown.at(60, 30)));
    EXPECT_TRUE(red(shown.at(50, 40)));
    EXPECT_TRUE(transparent(shown.at(49, 40)));
    EXPECT_TRUE(red(shown.at(59, 40)));
    EXPECT_TRUE(transparent(shown.at(60, 40)));
}

TEST(Playback, OnePixelLineTakesTheNearestPixelAcrossEachStepAndTheLowerOneHalfway) {
    // From (10, 10) to (14, 11): a quarter pixel down a step; at 12 the line is halfway.
    constexpr std::uint32_t EMR_CREATEPEN = 38;
    const auto shown = playback::play_metafile(
        emf({record(EMR_CREATEPEN, {1, 0, 0, 0, kRedBrush}), select(1), record(EMR_MOVETOEX, {10, 10}),
             record(EMR_LINETO, {14, 11}),
             // a line reaching far outside the picture on both sides, drawn across it
             record(EMR_MOVETOEX, {std::uint32_t(-4000000), 50}), record(EMR_LINETO, {4000000, 50})}));
    EXPECT_TRUE(red(shown.at(11, 10)));
    EXPECT_TRUE(red(shown.at(12, 10)));
    EXPECT_TRUE(transparent(shown.at(12, 11)));
    EXPECT_TRUE(red(shown.at(13, 11)));
    EXPECT_TRUE(transparent(shown.at(14, 11)));
    for (int x : {0, 50, 99}) EXPECT_TRUE(red(shown.at(x, 50))) << x;
}

TEST(Playback, EscapementTurnsClockwiseAsSeenOnAMappingWithYUp) {
    // 270 degrees counter-clockwise in logical space, where y points up: the text runs up the
    // picture from its reference point (50, 50), not down.
    constexpr std::uint32_t EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11,
                            EMR_SETBKMODE = 18, EMR_SETTEXTCOLOR = 24, EMR_EXTCREATEFONTINDIRECTW = 82,
                            EMR_EXTTEXTOUTW = 84, kOne = 0x3F800000;
    const auto shown = playback::play_metafile(
        emf({record(EMR_SETMAPMODE, {8}), record(EMR_SETWINDOWEXTEX, {100, std::uint32_t(-100)}),
             record(EMR_SETVIEWPORTEXTEX, {100, 100}), record(EMR_SETWINDOWORGEX, {0, 100}),
             record(EMR_EXTCREATEFONTINDIRECTW, {1,          std::uint32_t(-20),
                                                 0,          2700,
                                                 2700,       400,
                                                 0,          0,  // height .. flags
                                                 0x00720041, 0x00610069,
                                                 0x0000006C, 0,
                                                 0,          0,
                                                 0,          0,  // "Arial"
                                                 0,          0,
                                                 0,          0,
                                                 0,          0,
                                                 0,          0}),
             select(1), record(EMR_SETTEXTCOLOR, {kRedBrush}), record(EMR_SETBKMODE, {1}),
             record(EMR_EXTTEXTOUTW,
                    {0,          0,          99,        99, 1, kOne, kOne,           // bounds, graphics mode, scales
                     50,         50,         5,         76, 0, 0,    0,    0, 0, 0,  // reference, 5 characters at 76
                     0x00490049, 0x00490049, 0x00000049})}));                        // "IIIII"
    int above = 0, below = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (red(shown.at(x, y))) ++(y < 50 ? above : below);
    EXPECT_GT(above, 20);
    EXPECT_EQ(below, 0);
}

TEST(Playback, StretchedBitmapShowsTheSourcePixelUnderEachPixelCentre) {
    // Red, blue and green pixels shrunk onto two: the centres (0.5 and 1.5 of 2) lie on the red
    // and the green source pixel (0.75 and 2.25 of 3); sampling at pixel corners would give blue.
    constexpr std::uint32_t EMR_STRETCHDIBITS = 81;
    const auto shown = playback::play_metafile(
        emf({record(EMR_STRETCHDIBITS,
                    {0,          0,          99,  99,                // bounds
                     10,         10,         0,   0,          3, 1,  // destination x, y; source x, y, width, height
                     80,         40,         120, 12,                // header offset and size, bits offset and size
                     0,          0x00CC0020, 2,   1,           // DIB_RGB_COLORS, SRCCOPY, destination width and height
                     40,         3,          1,   0x00180001,  // BITMAPINFOHEADER: size, 3 x 1, one plane of 24 bits
                     0,          12,         0,   0,          0, 0,  // BI_RGB, image size, resolution, colours
                     0xFFFF0000, 0xFF000000, 0})}));                 // blue-green-red bytes: red, blue, green, padding
    EXPECT_TRUE(red(shown.at(10, 10)));
    EXPECT_EQ(shown.at(11, 10), 0xFF00FF00u);
    EXPECT_TRUE(transparent(shown.at(12, 10)));
}

TEST(Playback, ClipOfSeveralSquaresSetAgainAfterClippingWasTurnedOffKeepsThinStripsInside) {
    // Qt's raster engine let thin fills through a region of many rectangles set after clipping had
    // been switched off.
    constexpr std::uint32_t EMR_SELECTCLIPPATH = 67, EMR_EXTSELECTCLIPRGN = 75, RGN_COPY = 5;
    auto squares_clip = [](std::uint32_t top) {
        Bytes b = record(EMR_BEGINPATH, {});
        for (std::uint32_t x : {10u, 30u, 50u}) {
            const Bytes r = record(EMR_RECTANGLE, {x, top, x + 5, top + 5});
            b.insert(b.end(), r.begin(), r.end());
        }
        for (const Bytes& r : {record(EMR_ENDPATH, {}), record(EMR_SELECTCLIPPATH, {RGN_COPY})})
            b.insert(b.end(), r.begin(), r.end());
        return b;
    };
    auto strip = [](std::uint32_t y) {
        return record(EMR_POLYGON, {0, 0, 99, 99, 4, 0, y, 99, y, 99, y + 1, 0, y + 1});
    };
    const auto shown =
        playback::play_metafile(emf({red_brush_selected_a(), select(1), select(kNullPen), squares_clip(60), strip(61),
                                     record(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY}), strip(80),  // no clip
                                     squares_clip(10), strip(12)}));
    EXPECT_TRUE(red(shown.at(11, 61)));
    EXPECT_TRUE(red(shown.at(20, 80)));
    EXPECT_TRUE(red(shown.at(11, 12)));
    EXPECT_TRUE(red(shown.at(51, 12)));
    EXPECT_TRUE(transparent(shown.at(20, 12)));
    EXPECT_TRUE(transparent(shown.at(40, 12)));
}

TEST(Playback, HalftoneStretchingBlendsNeighbouringSourcePixels) {
    // A black and a white pixel stretched over eight: with HALFTONE the pixels between them are
    // grey; with COLORONCOLOR each is black or white.
    constexpr std::uint32_t EMR_SETSTRETCHBLTMODE = 21, EMR_STRETCHDIBITS = 81;
    auto stretch_at = [](std::uint32_t y) {
        return record(
            EMR_STRETCHDIBITS,
            {0,          0,         99,  99,         10, y,          0, 0, 2, 1,  // bounds, destination, source
             80,         40,        120, 8,          0,  0x00CC0020, 8, 1,        // header, bits, SRCCOPY, 8 x 1
             40,         2,         1,   0x00180001, 0,  8,          0, 0, 0, 0,  // 2 x 1, 24 bits
             0xFF000000, 0x0000FFFF});                                            // black, white, padding
    };
    const auto shown = playback::play_metafile(
        emf({record(EMR_SETSTRETCHBLTMODE, {4}), stretch_at(10), record(EMR_SETSTRETCHBLTMODE, {3}), stretch_at(20)}));
    auto grey = [](std::uint32_t argb) {
        const std::uint32_t r = (argb >> 16) & 0xFF;
        return r > 0x20 && r < 0xE0;
    };
    int halftone_grey = 0, plain_grey = 0;
    for (int x = 10; x < 18; ++x) {
        halftone_grey += grey(shown.at(x, 10));
        plain_grey += grey(shown.at(x, 20));
    }
    EXPECT_GT(halftone_grey, 0);
    EXPECT_EQ(plain_grey, 0);
}

TEST(Playback, PolygonClaimingMorePointsThanItsRecordHoldsDrawsOnlyWhatIsThere) {
    // A polygon record says 100000 points but holds three: no read past the record, the three
    // points drawn.
    const auto shown =
        playback::play_metafile(emf({red_brush_selected_a(), select(1), select(kNullPen),
                                     record(EMR_POLYGON, {0, 0, 99, 99, 100000, 10, 10, 90, 10, 10, 90})}));
    EXPECT_TRUE(red(shown.at(20, 20)));
    EXPECT_TRUE(transparent(shown.at(80, 80)));
}

TEST(Playback, RecordsCutShortAndUnknownRecordsAreSkipped) {
    const auto shown = playback::play_metafile(
        emf({record(EMR_RECTANGLE, {10}),        // box cut off
             record(0x7777, {1, 2, 3}),          // no such record
             record(EMR_SELECTOBJECT, {12345}),  // no such object
             red_brush_selected_a(), select(1), select(kNullPen), record(EMR_RECTANGLE, {10, 10, 20, 20})}));
    EXPECT_TRUE(red(shown.at(15, 15)));
}

// A placeable Windows metafile, by default with a bounding box 0..1000 at 1000 units per inch:
// 96 x 96 pixels; `records` as 16-bit words, the end-of-file record added.
gfx::TMetafile placeable_wmf(std::initializer_list<std::vector<std::uint16_t>> records, std::uint16_t width = 1000,
                             std::uint16_t height = 1000, std::uint16_t units_per_inch = 1000) {
    Bytes f;
    put32(f, 0x9AC6CDD7);                                                                     // key
    put16(f, 0);                                                                              // hmf
    for (std::uint16_t v : {std::uint16_t(0), std::uint16_t(0), width, height}) put16(f, v);  // bounding box
    put16(f, units_per_inch);
    put32(f, 0);  // reserved
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i + 1 < f.size(); i += 2) checksum ^= std::uint16_t(f[i] | (f[i + 1] << 8));
    put16(f, checksum);
    Bytes body;
    std::uint32_t largest = 3;
    auto add = [&](const std::vector<std::uint16_t>& function_and_params) {
        const auto words = std::uint32_t(2 + function_and_params.size());
        largest = std::max(largest, words);
        put32(body, words);
        for (std::uint16_t v : function_and_params) put16(body, v);
    };
    for (const auto& r : records) add(r);
    add({0x0000});  // EOF
    put16(f, 1);    // META_HEADER: type
    put16(f, 9);    // header size in words
    put16(f, 0x300);
    put32(f, std::uint32_t(9 + body.size() / 2));
    put16(f, 2);  // objects
    put32(f, largest);
    put16(f, 0);
    f.insert(f.end(), body.begin(), body.end());
    return gfx::read_metafile(gfx::MemorySource(f));
}

TEST(Playback, PlaceableWindowsMetafileWindowFillsThePicture) {
    // A rectangle over the right half.
    const auto shown = playback::play_metafile(placeable_wmf({
        {0x02FC, 0, 0x00FF, 0x0000, 0},  // CREATEBRUSHINDIRECT: solid red
        {0x012D, 0},                     // SELECTOBJECT 0
        {0x02FA, 5, 0, 0, 0, 0},         // CREATEPENINDIRECT: PS_NULL
        {0x012D, 1},                     // SELECTOBJECT 1
        {0x041B, 1000, 1000, 0, 500},    // RECTANGLE bottom, right, top, left
    }));
    ASSERT_EQ(shown.width, 96);
    EXPECT_TRUE(transparent(shown.at(40, 40)));
    EXPECT_TRUE(red(shown.at(50, 40)));
    EXPECT_TRUE(red(shown.at(94, 94)));
}

TEST(Playback, PlaceableMetafileDrawsAtWholeReferencePixelsOfItsFrame) {
    // 841 x 673 units at 606 an inch: a frame of 3525 x 2821 hundredths of a millimetre, 133.23 x
    // 106.62 pixels at 96 dpi, drawn over 133 x 107 whole pixels and then stretched onto the
    // 133 x 107 picture: x shrinks by 133 / 133.23, y grows by 107 / 106.62. The band from
    // (0, 588) to (820, 673) then spans columns 0..128 and starts at row 94 (not 129 and 93).
    const auto shown = playback::play_metafile(placeable_wmf(
        {
            {0x02FC, 0, 0x00FF, 0x0000, 0},                   // CREATEBRUSHINDIRECT: solid red
            {0x012D, 0},                                      // SELECTOBJECT 0
            {0x02FA, 5, 0, 0, 0, 0},                          // CREATEPENINDIRECT: PS_NULL
            {0x012D, 1},                                      // SELECTOBJECT 1
            {0x0324, 4, 0, 588, 820, 588, 820, 673, 0, 673},  // POLYGON
        },
        841, 673, 606));
    ASSERT_EQ(shown.width, 133);
    ASSERT_EQ(shown.height, 107);
    EXPECT_TRUE(red(shown.at(128, 100)));
    EXPECT_TRUE(transparent(shown.at(129, 100)));
    EXPECT_TRUE(red(shown.at(10, 94)));
    EXPECT_TRUE(transparent(shown.at(10, 93)));
}

TEST(Playback, BlitsWithoutABitmapSkipTheReservedWordBeforeTheirSize) {
    // PATCOPY over x 0..500, y 100..200 (pixels 0..47, 9..18) and x 500..1000, y 500..600.
    const auto shown = playback::play_metafile(placeable_wmf({
        {0x02FC, 0, 0x00FF, 0x0000, 0},                         // CREATEBRUSHINDIRECT: solid red
        {0x012D, 0},                                            // SELECTOBJECT 0
        {0x0940, 0x0021, 0x00F0, 0, 0, 0, 100, 500, 100, 0},    // DIBBITBLT: rop, src y x, reserved, h w y x
        {0x0922, 0x0021, 0x00F0, 0, 0, 0, 100, 500, 500, 500},  // BITBLT, the same fields
    }));
    EXPECT_TRUE(red(shown.at(10, 12)));
    EXPECT_TRUE(transparent(shown.at(10, 30)));
    EXPECT_TRUE(red(shown.at(60, 50)));
    EXPECT_TRUE(transparent(shown.at(60, 60)));
}

}  // namespace
