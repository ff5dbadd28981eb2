#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/drawing/canvas.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/file_source.h"
#include "platform/graphics/drawing/raster_ellipse.h"
#include "platform/graphics/drawing/raster_stroke.h"
#include "tools/draw_script.h"

using namespace gfx;
namespace fs = std::filesystem;

namespace {

const fs::path kDrawCases = fs::path(TEST_DATA_DIR) / "draw";

// Pixels where a reference shows what nothing in its script draws: the drawing differs from the
// reference at exactly these pixels and matches it everywhere else.
struct KnownDifference {
    std::string name;
    std::set<std::pair<int, int>> pixels;  // x, y
    std::string reason;
};
const std::vector<KnownDifference> kKnownDifferences = {
    {"ellipse-narrow-pen-3",
     {{234, 8}, {232, 9}, {233, 9}, {234, 9}},
     "fill above the 5-wide ellipse 233 8 238 159, two rows over its outline and one pixel left of its "
     "box: a stray span of the re-creation"},
};

TBitmap read_bmp_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    FileSource source(fd);
    return read_bmp(source);
}

std::vector<std::string> case_names(bool info) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kDrawCases)) {
        if (entry.path().extension() != ".txt") continue;
        std::string name = entry.path().stem().string();
        if ((name.rfind("info-", 0) == 0) == info) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

fs::path run_folder() { return fs::temp_directory_path() / ("canvas_test_" + std::to_string(::getpid())); }

// A fresh folder for the files a script saves.
fs::path scratch_folder(const std::string& name) {
    fs::path folder = run_folder() / name;
    fs::create_directories(folder);
    return folder;
}

class RemoveRunFolder : public testing::Environment {
public:
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(run_folder(), ignored);
    }
};
testing::Environment* const kRemoveRunFolder = testing::AddGlobalTestEnvironment(new RemoveRunFolder);

// The pixels whose colour differs; none when the size or depth differs, which `same_format` tells.
std::set<std::pair<int, int>> differing_pixels(const TBitmap& a, const TBitmap& b, bool& same_format) {
    std::set<std::pair<int, int>> differ;
    same_format = a.width() == b.width() && a.height() == b.height() && a.bits_per_pixel() == b.bits_per_pixel();
    if (!same_format) return differ;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.pixel_color(x, y) == b.pixel_color(x, y))) differ.insert({x, y});
    return differ;
}

// Pixels whose colour differs, or -1 when the size or depth differs.
long count_differences(const TBitmap& a, const TBitmap& b) {
    bool same_format = false;
    const auto differ = differing_pixels(a, b, same_format);
    return same_format ? long(differ.size()) : -1;
}

class ReferenceDrawing : public testing::TestWithParam<std::string> {};

TEST_P(ReferenceDrawing, SavedBitmapHasThePlatformsPixels) {
    const std::string name = GetParam();
    const fs::path out = scratch_folder(name);
    tools::run_draw_script(kDrawCases / (name + ".txt"), out);
    bool same_format = false;
    const auto differ = differing_pixels(read_bmp_file(out / (name + ".bmp")),
                                         read_bmp_file(kDrawCases / (name + ".bmp")), same_format);
    ASSERT_TRUE(same_format);
    std::set<std::pair<int, int>> known;
    for (const KnownDifference& k : kKnownDifferences)
        if (k.name == name) known = k.pixels;
    EXPECT_EQ(differ, known) << differ.size() << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Draw, ReferenceDrawing, testing::ValuesIn(case_names(false)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string id = info.param;
                             for (char& c : id)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return id;
                         });

// Colours outside the table: drawn with the nearest table colour; only that it runs is checked.
TEST(ForeignColours, InfoCasesRunAndSave) {
    for (const std::string& name : case_names(true)) {
        const fs::path out = scratch_folder(name);
        EXPECT_NO_THROW(tools::run_draw_script(kDrawCases / (name + ".txt"), out)) << name;
        EXPECT_TRUE(fs::exists(out / (name + ".bmp"))) << name;
    }
}

TBitmap white(int width = 120, int height = 90, int bpp = 8) { return make_white_bitmap(width, height, bpp); }

TEST(Canvas, SwappedCornersDrawTheSameShape) {
    for (int pen : {1, 2, 3, 4, 5}) {
        TBitmap reference = white();
        TCanvas c(reference);
        c.Pen.Width = pen;
        c.Pen.Color = {255, 0, 0};
        c.Brush.Color = {0, 0, 255};
        c.Rectangle(10, 12, 57, 40);
        c.Ellipse(60, 20, 113, 81);
        const int orders[3][8] = {
            {57, 40, 10, 12, 113, 81, 60, 20}, {57, 12, 10, 40, 113, 20, 60, 81}, {10, 40, 57, 12, 60, 81, 113, 20}};
        for (const auto& o : orders) {
            TBitmap b = white();
            TCanvas s(b);
            s.Pen = c.Pen;
            s.Brush = c.Brush;
            s.Rectangle(o[0], o[1], o[2], o[3]);
            s.Ellipse(o[4], o[5], o[6], o[7]);
            EXPECT_EQ(count_differences(b, reference), 0) << "pen " << pen;
        }
    }
}

// The rows of the bitmap that hold any pixel.
std::pair<int, int> drawn_rows(const TBitmap& b) {
    int first = -1, last = -1;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (!(b.pixel_color(x, y) == clWhite)) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

TEST(Canvas, TallNarrowEllipseStopsWhereItsTraceReachesTheMiddleColumn) {
    struct Case {
        int left, top, right, bottom;
        int first_row, last_row;
    } cases[] = {
        {150, 100, 153, 340, 135, 304},  // 3 wide: the middle column's run above row 135 is cut
        {100, 10, 106, 180, 12, 177},    // 6 wide: the middle pair ends once it lies outside
        {100, 100, 102, 340, 100, 339},  // 2 wide: nothing to cut, top to bottom
        {100, 20, 140, 60, 20, 59},      // an ordinary ellipse fills its box
    };
    for (const Case& k : cases) {
        TBitmap b = white(361, 361);
        TCanvas c(b);
        c.Pen.Width = 1;
        c.Brush.Color = {0, 0, 255};
        c.Ellipse(k.left, k.top, k.right, k.bottom);
        EXPECT_EQ(drawn_rows(b), std::make_pair(k.first_row, k.last_row)) << k.left << "," << k.top;
    }
}

TEST(Canvas, EllipseOverTenTenToHundredTenSixtyIs100By50) {
    TBitmap b = white(361, 361);
    TCanvas c(b);
    c.Pen.Width = 1;
    c.Brush.Color = {0, 0, 255};
    c.Ellipse(10, 10, 110, 60);
    EXPECT_EQ(c.take_changed_rect(), (TRect{10, 10, 110, 60}));
    // The widest row and column reach exactly to the box's edges, right and bottom excluded.
    EXPECT_EQ(b.pixel_color(10, 35), clBlack);
    EXPECT_EQ(b.pixel_color(109, 35), clBlack);
    EXPECT_EQ(b.pixel_color(110, 35), clWhite);
    EXPECT_EQ(b.pixel_color(60, 10), clBlack);
    EXPECT_EQ(b.pixel_color(60, 59), clBlack);
    EXPECT_EQ(b.pixel_color(60, 60), clWhite);
    EXPECT_EQ(b.pixel_color(60, 35), (TColor{0, 0, 255}));
}

TEST(Canvas, HugeCoordinatesAreClippedNotWalked) {
    // A 45-degree line whose ends lie a billion pixels away draws what a line just crossing the
    // bitmap draws.
    TBitmap far = white(), near = white();
    TCanvas f(far), n(near);
    f.Pen.Width = n.Pen.Width = 3;
    f.MoveTo(-1000000000, -1000000000);
    f.LineTo(1000000000, 1000000000);
    n.MoveTo(-20, -20);
    n.LineTo(200, 200);
    EXPECT_EQ(count_differences(far, near), 0);

    // The extremes of the coordinate range: fills cover the bitmap, outlines lie outside it.
    for (int pen : {0, 1, 3}) {
        TBitmap b = white();
        TCanvas c(b);
        c.Pen.Width = pen;
        c.Brush.Color = {0, 0, 255};
        c.MoveTo(INT_MIN, INT_MIN);
        c.LineTo(INT_MAX, INT_MAX);
        c.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        EXPECT_EQ(b.pixel_color(0, 0), (TColor{0, 0, 255}));
        EXPECT_EQ(b.pixel_color(119, 89), (TColor{0, 0, 255}));
        c.Brush.Color = {255, 0, 0};
        c.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        EXPECT_EQ(b.pixel_color(60, 45), (TColor{255, 0, 0}));
        c.Ellipse(INT_MIN, -5, INT_MAX, 5);
        c.MoveTo(INT_MAX, INT_MIN);
        c.LineTo(INT_MIN, INT_MAX);
    }
}

// The canvas writes a filled ellipse's rows once each, fill and outline together: the pixels and
// the changed part are those of the whole fill and then the whole outline.
TEST(Canvas, EllipseRowsWrittenOnceMatchFillThenOutline) {
    struct Case {
        int left, top, right, bottom, pen, bpp;
    } cases[] = {
        {10, 10, 110, 80, 3, 8},    // inside the bitmap
        {-40, 30, 90, 200, 1, 24},  // cut off on the left and below
        {20, 5, 23, 85, 5, 4},      // tall and narrow
        {-5, -5, 125, 95, 64, 8},   // the widest pen whose spans are kept
        {30, 20, 100, 70, 65, 32},  // a wider one, written at once
        {60, 40, 61, 41, 2, 1},     // a single pixel
    };
    for (const Case& k : cases) {
        TBitmap canvas_drawn = white(120, 90, k.bpp), painted = white(120, 90, k.bpp);
        TCanvas c(canvas_drawn);
        c.Pen.Width = k.pen;
        c.Pen.Color = {255, 0, 0};
        c.Brush.Color = {0, 0, 255};
        c.Ellipse(k.left, k.top, k.right, k.bottom);
        SpanPainter fill(painted, painted.value_of(c.Brush.Color));
        fill_ellipse_box(fill, k.left, k.top, k.right, k.bottom, false);
        SpanPainter outline(painted, painted.value_of(c.Pen.Color));
        outline_ellipse_box(outline, k.left, k.top, k.right, k.bottom, k.pen);
        EXPECT_EQ(count_differences(canvas_drawn, painted), 0) << k.left << "," << k.top << " pen " << k.pen;
        TRect both = fill.touched();
        const TRect o = outline.touched();
        if (both.empty()) both = o;
        else if (!o.empty())
            both = {std::min(both.left, o.left), std::min(both.top, o.top), std::max(both.right, o.right),
                    std::max(both.bottom, o.bottom)};
        EXPECT_EQ(c.take_changed_rect(), both) << k.left << "," << k.top;
    }
}

TEST(Canvas, PenWidthZeroDrawsAsWidthOne) {
    TBitmap zero = white(), one = white();
    for (auto [bitmap, width] : {std::pair{&zero, 0}, std::pair{&one, 1}}) {
        TCanvas c(*bitmap);
        c.Pen.Width = width;
        c.MoveTo(3, 7);
        c.LineTo(100, 61);
        c.Rectangle(5, 5, 50, 30);
        c.Ellipse(40, 20, 110, 85);
    }
    EXPECT_EQ(count_differences(zero, one), 0);
}

TEST(Canvas, ChangedRectIsTheBoundingBoxOfTheDrawnPixels) {
    TBitmap b = white();
    TCanvas c(b);
    EXPECT_TRUE(c.take_changed_rect().empty());
    c.Pen.Width = 3;
    c.MoveTo(10, 10);
    c.LineTo(20, 10);  // rows 9..11, the round ends one pixel past the points
    EXPECT_EQ(c.take_changed_rect(), (TRect{9, 9, 22, 12}));
    EXPECT_TRUE(c.take_changed_rect().empty());
    c.Rectangle(-50, -50, -10, -10);  // wholly outside
    EXPECT_TRUE(c.take_changed_rect().empty());
    c.Rectangle(100, 80, 200, 200);  // clipped to the bitmap
    EXPECT_EQ(c.take_changed_rect(), (TRect{99, 79, 120, 90}));
}

TEST(Canvas, PenBlobIsTheEllipseOfItsSquare) {
    for (int width = 2; width <= 9; ++width) {
        TBitmap blob = white(20, 20), ellipse = white(20, 20);
        SpanPainter a(blob, 0), b(ellipse, 0);
        draw_pen_dot(a, {10, 10}, width);
        fill_ellipse_box(b, 10 - width / 2, 10 - width / 2, 10 - width / 2 + width, 10 - width / 2 + width, true);
        EXPECT_EQ(count_differences(blob, ellipse), 0) << "width " << width;
    }
}

// The outline is worked out row by row from stamps of its points taken a few at a time: its
// pixels and changed part are those of the pen drawn along the traced ring point by point.
TEST(Canvas, EllipseOutlineIsThePenAlongItsTracedRing) {
    struct Case {
        int left, top, right, bottom;
    } boxes[] = {
        {10, 10, 111, 80},   // odd width, even height
        {-40, 30, 90, 201},  // cut off on the left and below
        {20, 5, 23, 85},     // tall and narrow
        {50, 40, 52, 43},    // a few pixels
        {30, 20, 31, 21},    // a single pixel: a ring of one point
    };
    for (const Case& k : boxes)
        for (int pen : {1, 2, 3, 4, 7, 64}) {
            TBitmap rows = white(), points = white();
            SpanPainter by_rows(rows, 0), by_points(points, 0);
            outline_ellipse_box(by_rows, k.left, k.top, k.right, k.bottom, pen);
            std::vector<Point64> ring;
            const EllipseGrid g = ellipse_grid(k.left, k.top, k.right, k.bottom);
            trace_ring(g, trace_quarter(g), ring);
            draw_polyline(by_points, ring, true, pen);
            EXPECT_EQ(count_differences(rows, points), 0) << k.left << "," << k.top << " pen " << pen;
            EXPECT_EQ(by_rows.touched(), by_points.touched()) << k.left << "," << k.top << " pen " << pen;
        }
}

TEST(Canvas, DrawingDropsTheKeptRunLengthFile) {
    TBitmap b = white();
    b.origin().rle_file = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    TCanvas c(b);
    c.MoveTo(1, 1);
    c.LineTo(5, 5);
    EXPECT_FALSE(b.origin().rle_file);
}

TEST(Canvas, ColourMissingFromTheTableIsTheNearestTableColour) {
    TBitmap b = white(20, 20, 4);
    TCanvas c(b);
    c.Brush.Color = {0xF0, 0x10, 0x10};  // nearest of the 16 colours: FF0000
    c.Pen.Color = {0x70, 0x70, 0x70};    // nearest: 808080
    c.Rectangle(2, 2, 18, 18);
    EXPECT_EQ(b.pixel_color(10, 10), (TColor{0xFF, 0, 0}));
    EXPECT_EQ(b.pixel_color(2, 10), (TColor{0x80, 0x80, 0x80}));
}

// Writes a script into a scratch folder and returns the text of the error it raises.
std::string script_error(const std::string& text) {
    const fs::path folder = scratch_folder("bad");
    std::ofstream(folder / "bad.txt") << text;
    try {
        tools::run_draw_script(folder / "bad.txt", folder);
    } catch (const EditorError& e) {
        std::string what = e.what();
        return what.substr(what.find(".txt:") + 5);
    }
    return "";
}

TEST(DrawScript, BadScriptsAreRefusedWithTheLineAndTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"new 10 10 8\ncircle 1 2 3\n", "2: unknown command 'circle'"},
        {"new 10 10 8\nlineto 1 x2\n", "2: bad number 'x2'"},
        {"new 10 10 8\nlineto 1 99999999999\n", "2: bad number '99999999999'"},
        {"new 10 10 8\npen 3 12345G\n", "2: bad colour '12345G' (six hex digits expected)"},
        {"new 10 10 8\nbrush FFF\n", "2: bad colour 'FFF' (six hex digits expected)"},
        {"new 10 10 7\n", "1: bad bits per pixel 7 (1, 4, 8, 16, 24 or 32)"},
        {"new 0 10 8\n", "1: bad size 0 x 10"},
        {"new 40000 10 8\n", "1: size 40000 x 10 too big (at most 32768 pixels a side and 1073741824 bytes)"},
        {"new 32768 32768 32\n", "1: size 32768 x 32768 too big (at most 32768 pixels a side and 1073741824 bytes)"},
        {"# nothing yet\nmoveto 1 1\n", "2: no bitmap yet ('new' or 'open' first)"},
        {"new 10 10 8\nrectangle 1 2 3\n", "2: 'rectangle' takes 4 arguments"},
        {"new 10 10 8\npen -1 000000\n", "2: bad pen width '-1'"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(script_error(text), error) << text;
}

}  // namespace
