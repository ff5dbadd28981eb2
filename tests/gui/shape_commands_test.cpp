// The line, filled rectangle and filled circle commands as the user runs them from the menu and
// the tool bar: the colour dialogs they open and in what order, the colours they draw with, the
// pixels they leave (against drawings the platform made for the same steps), and the error for a
// picture that is not a bitmap.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>

#include "app/main_window.h"
#include "dialog_driver.h"
#include "picture_files/picture_io.h"
#include "platform/graphics/errors.h"
#include "platform/widgets/application.h"
#include "shown_form.h"

namespace fs = std::filesystem;
using namespace answers;

namespace {

const QColor kRed(0xFF, 0, 0), kGreen(0, 0xFF, 0), kBlue(0, 0, 0xFF), kBlack(0, 0, 0);

gfx::TColor tcolor(QColor c) { return {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())}; }

struct Command {
    const char* name;
    std::function<void(TForm1&)> run;
};

// Each command from its menu item and from its tool button, through the bindings the user clicks.
const Command kLineMenu{"N5", [](TForm1& f) { f.N5->Action()->trigger(); }};
const Command kLineButton{"ToolButton1", [](TForm1& f) { f.ToolButton1->click(); }};
const Command kRectangleMenu{"N6", [](TForm1& f) { f.N6->Action()->trigger(); }};
const Command kRectangleButton{"ToolButton2", [](TForm1& f) { f.ToolButton2->click(); }};
const Command kCircleMenu{"N7", [](TForm1& f) { f.N7->Action()->trigger(); }};
const Command kCircleButton{"ToolButton3", [](TForm1& f) { f.ToolButton3->click(); }};

gfx::TBitmap reference(const std::string& name) {
    gfx::TPicture picture = picture_files::load_picture(std::string(TEST_DATA_DIR "/commands/") + name);
    return *picture.bitmap();
}

void expect_same_pixels(const gfx::TBitmap& got, const gfx::TBitmap& want) {
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    ASSERT_EQ(got.bits_per_pixel(), want.bits_per_pixel());
    int differing = 0;
    std::string first;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel_color(x, y) != want.pixel_color(x, y) && differing++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(differing, 0) << "first at " << first;
}

class ShapeCommands : public ShownForm {
protected:
    // A window as at start: initial picture, black colour dialog, all corners 0.
    void fresh_window() {
        TearDown();
        SetUp();
    }

    // Marks the corners as the user does: a press at the first, a release at the second.
    void mark(int x1, int y1, int x2, int y2) {
        form->ImageMouseDown(form->Image1, mbLeft, TShiftState(), x1, y1);
        form->ImageMouseUp(form->Image1, mbLeft, TShiftState(), x2, y2);
    }
    std::vector<SeenDialog> run(const Command& command, std::vector<Answer> given) {
        return run_answering(std::move(given), [&] { command.run(*form); });
    }
    const gfx::TBitmap& bitmap() { return *form->Image1->Picture().bitmap(); }
};

std::vector<QColor> presets(const std::vector<SeenDialog>& seen) {
    std::vector<QColor> colors;
    for (const auto& d : seen) {
        EXPECT_EQ(d.kind, SeenDialog::color);
        colors.push_back(d.preset);
    }
    return colors;
}

// All three commands before any press (corners 0: degenerate shapes at the top-left corner, their
// dialogs still shown), then one click without a drag for each command from the tool bar.
TEST_F(ShapeCommands, CommandsBeforeAnyPressAndAfterClicksWithoutADragMatchThePlatform) {
    EXPECT_EQ(presets(run(kLineMenu, {cancel()})), (std::vector<QColor>{kBlack}));
    EXPECT_EQ(presets(run(kRectangleMenu, {ok(kRed), ok(kBlue)})), (std::vector<QColor>{kBlack, kRed}));
    EXPECT_EQ(presets(run(kCircleMenu, {ok(kRed), ok(kBlue)})), (std::vector<QColor>{kBlue, kRed}));

    mark(120, 130, 120, 130);
    EXPECT_EQ(presets(run(kLineButton, {ok(kGreen)})), (std::vector<QColor>{kBlue}));
    // OK twice on the unchanged dialog: outline and fill of one colour.
    mark(150, 130, 150, 130);
    EXPECT_EQ(presets(run(kRectangleButton, {ok_unchanged(), ok_unchanged()})), (std::vector<QColor>{kGreen, kGreen}));
    mark(200, 130, 200, 130);
    EXPECT_EQ(presets(run(kCircleButton, {ok_unchanged(), ok_unchanged()})), (std::vector<QColor>{kGreen, kGreen}));

    expect_same_pixels(bitmap(), reference("session-start.bmp"));
}

struct Shape {
    const Command* command;
    int press_x, press_y, release_x, release_y;
};

struct ReferenceCase {
    const char* what;
    std::vector<Shape> shapes;
    QColor outline, fill;
    const char* reference;
};

TEST_F(ShapeCommands, ShapesBetweenTheMarkedCornersMatchThePlatform) {
    const ReferenceCase cases[] = {
        {"an ellipse 100 wide and 50 high", {{&kCircleMenu, 10, 10, 110, 60}}, kRed, kBlue, "ellipse-10-10-110-60.bmp"},
        {"the same ellipse with the corners swapped",
         {{&kCircleButton, 110, 60, 10, 10}},
         kRed,
         kBlue,
         "ellipse-10-10-110-60.bmp"},
        {"a rectangle", {{&kRectangleMenu, 50, 60, 300, 200}}, kRed, kBlue, "rect-normal.bmp"},
        {"the same rectangle with the corners swapped",
         {{&kRectangleButton, 300, 200, 50, 60}},
         kRed,
         kBlue,
         "rect-normal.bmp"},
        {"ellipses of drags released outside the area, clipped",
         {{&kCircleMenu, 100, 100, -60, -60},
          {&kCircleMenu, 300, 300, 420, 420},
          {&kCircleButton, 50, 230, -50, 150},
          {&kCircleButton, 320, 80, 420, -10}},
         kRed,
         kGreen,
         "ellipse-partly-outside.bmp"},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        form->Image1->SetPicture(gfx::TPicture());
        for (const Shape& s : c.shapes) {
            mark(s.press_x, s.press_y, s.release_x, s.release_y);
            EXPECT_EQ(run(*s.command, {ok(c.outline), ok(c.fill)}).size(), 2u);
        }
        expect_same_pixels(bitmap(), reference(c.reference));
    }
}

TEST_F(ShapeCommands, ACancelledLineIsDrawnInTheColourConfirmedLast) {
    struct Case {
        const char* what;
        std::vector<Answer> one_per_line;
        QColor last_line;
    };
    const Case cases[] = {
        {"black before any confirmation", {cancel()}, kBlack},
        {"the colour confirmed before", {ok(kRed), cancel()}, kRed},
        {"a colour picked and then cancelled is not taken", {ok(kRed), pick_then_cancel(kBlue)}, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_window();
        int y = 0;
        for (std::size_t i = 0; i < c.one_per_line.size(); ++i) {
            y = 40 + 30 * int(i);
            mark(20, y, 300, y);
            EXPECT_EQ(run(kLineMenu, {c.one_per_line[i]}).size(), 1u);
        }
        EXPECT_EQ(bitmap().pixel_color(160, y), tcolor(c.last_line));
        EXPECT_EQ(bitmap().pixel_color(160, y + 3), gfx::clWhite) << "the pen is 3 pixels wide";
        EXPECT_EQ(bitmap().pixel_color(160, y + 1), tcolor(c.last_line)) << "the pen is 3 pixels wide";
    }
}

TEST_F(ShapeCommands, TheFirstDialogGivesTheOutlineTheSecondTheFill) {
    struct Case {
        const char* what;
        Answer first, second;
        QColor outline, fill;
    };
    const Case cases[] = {
        {"two colours", ok(kRed), ok(kBlue), kRed, kBlue},
        {"OK twice on an unchanged dialog: one colour", ok(kGreen), ok_unchanged(), kGreen, kGreen},
        {"the first cancelled: the outline in the colour held", cancel(), ok(kBlue), kBlack, kBlue},
        {"the second cancelled: the fill in the colour of the first", ok(kRed), cancel(), kRed, kRed},
    };
    for (const Command* command : {&kRectangleMenu, &kCircleButton}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command->name) + ": " + c.what);
            fresh_window();
            mark(40, 40, 201, 151);
            run(*command, {c.first, c.second});
            // Left edge of the figure at its middle height, and its centre.
            EXPECT_EQ(bitmap().pixel_color(40, 95), tcolor(c.outline));
            EXPECT_EQ(bitmap().pixel_color(120, 95), tcolor(c.fill));
            EXPECT_EQ(form->ColorDialog1->Color, tcolor(c.fill));
        }
    }
}

// A 1 x 1 icon file: one 32-bit image.
std::vector<std::uint8_t> tiny_icon_file() {
    return {
        0,  0, 1,   0,   1,  0,                     // ICONDIR: reserved, type 1 (icon), one image
        1,  1, 0,   0,   1,  0, 32, 0,              // entry: 1 x 1, no colour count, reserved, 1 plane, 32 bits
        48, 0, 0,   0,   22, 0, 0,  0,              // entry: 48 bytes of image at offset 22
        40, 0, 0,   0,   1,  0, 0,  0, 2, 0, 0, 0,  // BITMAPINFOHEADER: size 40, width 1, height 2 (image + mask)
        1,  0, 32,  0,   0,  0, 0,  0, 0, 0, 0, 0,  // 1 plane, 32 bits, BI_RGB, image size 0
        0,  0, 0,   0,   0,  0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0,  // resolution, colours used, important
        0,  0, 255, 255,                                        // the pixel: red, opaque (B, G, R, A)
        0,  0, 0,   0,                                          // AND mask row, padded to 4 bytes
    };
}

TEST_F(ShapeCommands, OnAnIconEveryShapeCommandFailsBeforeAnyDialog) {
    const fs::path file = fs::temp_directory_path() / "shape_commands_test_icon.ico";
    const auto bytes = tiny_icon_file();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    form->Image1->SetPicture(picture_files::load_picture(file.string()));
    fs::remove(file);
    ASSERT_TRUE(form->Image1->Picture().is_icon());
    form->ColorDialog1->Color = tcolor(kGreen);
    mark(10, 10, 100, 100);

    for (const Command* command :
         {&kLineMenu, &kLineButton, &kRectangleMenu, &kRectangleButton, &kCircleMenu, &kCircleButton}) {
        SCOPED_TRACE(command->name);
        const auto seen = run(*command, {ok(kRed), ok(kBlue)});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, SeenDialog::error_box);
        EXPECT_EQ(seen[0].text.toStdString(), gfx::kCanOnlyModifyBitmap);
        EXPECT_EQ(form->ColorDialog1->Color, tcolor(kGreen));
        EXPECT_TRUE(form->Image1->Picture().is_icon());
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application;
    return RUN_ALL_TESTS();
}
