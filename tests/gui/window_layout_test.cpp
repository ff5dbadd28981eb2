// The main window as laid out: frame, client area, every control's place and text, menus, the
// tool bar and its images, and the picture the drawing area starts with.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

#include <QFontDatabase>
#include <QFontInfo>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolTip>
#include <QWindow>

#include "app/main_window.h"
#include "dialog_driver.h"
#include "form_in_folder.h"
#include "picture_files/picture_io.h"
#include "platform/widgets/application.h"
#include "platform/widgets/font_setup.h"
#include "platform/widgets/form_font.h"

namespace fs = std::filesystem;

namespace {

// Tests that look at a shown form without changing the working folder. Each one gets its own form
// from ShownForm, so pictures, tips or sizes changed in one test are gone in the next.
class Window : public ShownForm {
protected:
    // Looks the bar up by type among the form's descendants. The result is null if there is none,
    // and callers use it without checking.
    QMenuBar* menu_bar() const { return form->findChild<QMenuBar*>(); }
};

// Keeps the menu's order. A true separator usually has an empty text, so it would not pass for the
// item made of underscores.
QStringList texts_of(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* action : actions) texts << action->text();
    return texts;
}

// Builds a bare form instead of using the fixture, because ShownForm::SetUp zeroes the four global
// corners itself and would hide a form that starts with other values. The boxes and the corners
// are meant to disagree here: the boxes show 1, 1, 100, 100 while the corners are still 0.
TEST(WindowAtStart, BoxesShowOneOneHundredHundredWhileCornersAreZero) {
    TForm1 form;
    EXPECT_EQ(form.Edit1->Text(), "1");
    EXPECT_EQ(form.Edit2->Text(), "1");
    EXPECT_EQ(form.Edit3->Text(), "100");
    EXPECT_EQ(form.Edit4->Text(), "100");
    EXPECT_EQ(X1, 0);
    EXPECT_EQ(Y1, 0);
    EXPECT_EQ(X2, 0);
    EXPECT_EQ(Y2, 0);
}

TEST_F(Window, FrameHasTheCaptionPlaceAndAFixedSizeOf530By412UnderTheMenuBar) {
    EXPECT_EQ(form->windowTitle(), "Графический редактор");
    EXPECT_EQ(form->pos(), QPoint(340, 175));
    // The bar's height depends on the font and style, so it is measured. The client area starts
    // below it, and the window is 412 plus that height: with a bar of 22, for example, 434.
    const int menu_height = menu_bar()->height();
    ASSERT_GT(menu_height, 0);
    EXPECT_EQ(menu_bar()->geometry(), QRect(0, 0, 530, menu_height));
    EXPECT_EQ(form->ClientArea()->geometry(), QRect(0, menu_height, 530, 412));
    EXPECT_EQ(form->size(), QSize(530, menu_height + 412));
    // Not sizable by dragging: the only sizes a drag may reach lie a screen's width away.
    EXPECT_EQ(form->minimumSize(), form->size());
    // Size steps are counted from the base size. With a base width of 530 and a step of at least
    // 16384, the next width a drag could reach is 16914 or more, while the window can still be
    // maximized.
    EXPECT_EQ(form->windowHandle()->baseSize(), form->size());
    EXPECT_GE(form->windowHandle()->sizeIncrement().width(), 16384);
    EXPECT_GE(form->windowHandle()->sizeIncrement().height(), 16384);
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
}

TEST_F(Window, EveryControlSitsAtItsPlaceInTheClientArea) {
    struct Placed {
        QWidget* control;
        QRect geometry;
    };
    // Geometry is relative to the parent, so the numbers mean places in the client area only
    // because the parent is checked as well. The class name in the message tells which kind of
    // control failed.
    for (const Placed& p : {Placed{form->ToolBar1, {0, 0, 530, 29}}, Placed{form->Image1, {8, 40, 361, 361}},
                            Placed{form->Label1, {392, 112, 13, 13}}, Placed{form->Label2, {392, 144, 13, 13}},
                            Placed{form->Label3, {392, 200, 13, 13}}, Placed{form->Label4, {392, 232, 13, 13}},
                            Placed{form->Edit1, {416, 112, 97, 21}}, Placed{form->Edit2, {416, 136, 97, 21}},
                            Placed{form->Edit3, {416, 200, 97, 21}}, Placed{form->Edit4, {416, 224, 97, 21}}}) {
        EXPECT_EQ(p.control->parentWidget(), form->ClientArea()) << p.control->metaObject()->className();
        EXPECT_EQ(p.control->geometry(), p.geometry) << p.control->metaObject()->className();
        EXPECT_TRUE(p.control->isVisible());
    }
    EXPECT_EQ(form->Label1->Caption(), "X1");
    EXPECT_EQ(form->Label2->Caption(), "Y1");
    EXPECT_EQ(form->Label3->Caption(), "X2");
    EXPECT_EQ(form->Label4->Caption(), "Y2");
}

TEST_F(Window, ToolButtonsStandAtTheirLeftEdgesWithTheirImages) {
    struct Button {
        TToolButton* button;
        int left;
        int image;
    };
    // Listed from left to right, which is not the order of the names or of the images. Each button
    // is 23 wide: 0, 23, then the separator at 46, whose 8 pixels put the next button at 54,
    // followed by 77, 100 and 123.
    for (const Button& b :
         {Button{form->ToolButton5, 0, 4}, Button{form->ToolButton6, 23, 5}, Button{form->ToolButton1, 54, 0},
          Button{form->ToolButton2, 77, 1}, Button{form->ToolButton3, 100, 2}, Button{form->ToolButton4, 123, 3}}) {
        SCOPED_TRACE(b.left);
        EXPECT_EQ(b.button->geometry(), QRect(b.left, 2, 23, 22));
        EXPECT_EQ(b.button->ImageIndex, b.image);
        EXPECT_FALSE(b.button->icon().isNull());
        EXPECT_EQ(b.button->iconSize(), QSize(16, 16));
        EXPECT_TRUE(b.button->text().isEmpty());
        EXPECT_EQ(b.button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(b.button->autoRaise());  // raised, not flat
        EXPECT_EQ(b.button->focusPolicy(), Qt::NoFocus);
    }
    // The separator fills the gap between the two groups: 23 + 23 = 46 is its left edge and 46 + 8
    // = 54 is where ToolButton1 begins.
    EXPECT_EQ(form->ToolButton7->Style, tbsSeparator);
    EXPECT_EQ(form->ToolButton7->geometry(), QRect(46, 2, 8, 22));
    EXPECT_EQ(form->ToolButton1->Hint, "Линия");
    EXPECT_EQ(form->ToolButton4->Hint, "Ластик");
}

// The buttons do carry Hint texts, but with ShowHint off these must not become Qt tool tips. Both
// the stored tip and the reaction to a tip request are checked.
TEST_F(Window, NoToolTipIsEverShown) {
    EXPECT_FALSE(form->ShowHint);
    for (TToolButton* button : {form->ToolButton1, form->ToolButton2, form->ToolButton3, form->ToolButton4,
                                form->ToolButton5, form->ToolButton6}) {
        EXPECT_TRUE(button->toolTip().isEmpty());
        const QPoint middle = button->rect().center();
        // This is the event Qt sends when the pointer rests on a widget. Sending it directly
        // avoids waiting for the hover delay.
        QHelpEvent event(QEvent::ToolTip, middle, button->mapToGlobal(middle));
        QCoreApplication::sendEvent(button, &event);
        EXPECT_FALSE(QToolTip::isVisible());
    }
    // Even a control given a tip by mistake stays silent in this window.
    form->Edit1->setToolTip("tip");
    // Edit1 now has a real tip, so an empty text can't be the reason that nothing shows: the
    // window has to hold the request back.
    QHelpEvent event(QEvent::ToolTip, {5, 5}, form->Edit1->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(form->Edit1, &event);
    EXPECT_FALSE(QToolTip::isVisible());
}

// The arrow a menu bar too narrow for its entries shows is read only when drawn, and is then the
// style's own.
TEST_F(Window, MenuBarArrowIsTheStylesOwnArrowWhenDrawn) {
    // The application's style has to be a proxy around another style. baseStyle() then gives the
    // arrow to compare with.
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    for (QStyle::StandardPixmap arrow :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon icon = style->standardIcon(arrow);
        EXPECT_FALSE(icon.isNull()) << arrow;
        // Asking for a pixmap is what makes the icon draw itself. Until then only the icon object
        // exists, and isNull() has to be false even so.
        const QImage drawn = icon.pixmap(16, 16).toImage();
        const QImage own = style->baseStyle()->standardIcon(arrow).pixmap(16, 16).toImage();
        // Without this check two empty images would compare as equal and the test would pass with
        // no arrow at all.
        ASSERT_FALSE(own.isNull()) << arrow;
        // Both sides are brought to one format, so that the comparison is about pixels and not
        // about how each image is stored.
        EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32), own.convertToFormat(QImage::Format_ARGB32)) << arrow;
    }
}

TEST_F(Window, ImageListHoldsSixTransparentImagesOfWhatTheButtonsDo) {
    ASSERT_EQ(form->ImageList1->Count(), 6);
    std::vector<QImage> images;
    for (int i = 0; i < 6; ++i) {
        // A fixed 32-bit format makes pixel() return alpha and colour in the same way for all six
        // images.
        const QImage image = form->ImageList1->Image(i).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(16, 16)) << i;
        EXPECT_TRUE(image.hasAlphaChannel()) << i;
        // Alpha is never negative, so a sum of 0 means that each of the three corners is fully
        // transparent.
        EXPECT_EQ(qAlpha(image.pixel(0, 15)) + qAlpha(image.pixel(15, 15)) + qAlpha(image.pixel(0, 0)), 0) << i;
        images.push_back(image);
    }
    // The colour tests accept a range instead of one exact value, so small changes of shade or
    // smoothing don't fail them. They do ask for full opacity, which keeps transparent pixels out.
    const auto black = [](QRgb c) { return qAlpha(c) == 255 && qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; };
    EXPECT_TRUE(black(images[0].pixel(2, 2)) && black(images[0].pixel(8, 8)) && black(images[0].pixel(13, 13)));
    EXPECT_EQ(qAlpha(images[0].pixel(13, 2)), 0);                                 // a diagonal, not a block
    EXPECT_TRUE(black(images[1].pixel(3, 3)) && black(images[1].pixel(12, 12)));  // filled square
    EXPECT_TRUE(black(images[2].pixel(8, 8)) && !black(images[2].pixel(2, 2)));   // filled disc
    // Counts the pixels of a 16 by 16 image for which `is` holds. The last three images are judged
    // by how much of a colour they contain, because no single point identifies them.
    const auto count = [](const QImage& image, auto is) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) n += is(image.pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto pale_grey_green = [](QRgb c) { return qAlpha(c) == 255 && qGreen(c) > qRed(c) && qRed(c) > 150; };
    const auto yellow = [](QRgb c) { return qAlpha(c) == 255 && qRed(c) > 180 && qGreen(c) > 150 && qBlue(c) < 100; };
    const auto green = [](QRgb c) { return qAlpha(c) == 255 && qGreen(c) > 120 && qRed(c) < 60 && qBlue(c) < 60; };
    const auto light_blue = [](QRgb c) { return qAlpha(c) == 255 && qBlue(c) > 200 && qRed(c) < 180 && qRed(c) > 60; };
    // Images 3, 4 and 5 belong to ToolButton4, ToolButton5 and ToolButton6. The limits are
    // minimums out of 256 pixels, so a drawing may change in detail as long as its main colours
    // stay.
    EXPECT_GT(count(images[3], pale_grey_green), 30);
    EXPECT_GT(count(images[4], yellow), 20);
    EXPECT_GT(count(images[4], green), 8);
    EXPECT_GT(count(images[5], light_blue), 30);
}

// The captions are compared with the order in which the menus show them, so moving an item fails
// here even if its text is right.
TEST_F(Window, MenusCarryTheirCaptionsWithoutMnemonicsOrShortcuts) {
    const QList<QAction*> top = menu_bar()->actions();
    EXPECT_EQ(texts_of(top), (QStringList{"Файл", "Графические примитивы"}));
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(texts_of(form->N1->SubMenu()->actions()), (QStringList{"Открыть", "Сохранить", "___________", "Выход"}));
    EXPECT_EQ(texts_of(form->N2->SubMenu()->actions()),
              (QStringList{"Линия", "Закрашенный прямоугольник", "Закрашенная окружность", "Очистить"}));
    for (TMenuItem* item :
         {form->N1, form->N2, form->N3, form->N4, form->N5, form->N6, form->N7, form->N8, form->N9, form->N10}) {
        // Checked on the action as well as on the caption, since the action is what Qt reads
        // shortcuts and "&" mnemonics from.
        EXPECT_TRUE(item->Action()->shortcut().isEmpty()) << item->Caption().toStdString();
        EXPECT_FALSE(item->Action()->text().contains('&')) << item->Caption().toStdString();
    }
    EXPECT_EQ(form->N9->Caption(), QString(11, '_'));
}

// Qt takes a single "&" in an action's text as a mnemonic mark and "&&" as a plain ampersand.
// SetCaption therefore doubles it on the way in, while Caption() still gives the text as it was
// set.
TEST(MenuCaption, AnAmpersandShowsAsItselfNotAsAMnemonic) {
    TMenuItem item(nullptr);
    item.SetCaption("Save & quit");
    EXPECT_EQ(item.Action()->text(), "Save && quit");
    EXPECT_EQ(item.Caption(), "Save & quit");
}

// The item looks like a separator but can be triggered like any other. The window is compared
// pixel by pixel before and after, so any visible effect fails the test.
TEST_F(Window, TheUnderscoreItemDoesNothing) {
    const QImage before = form->grab().toImage();
    form->N9->Action()->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(form->grab().toImage(), before);
}

// Each menu item and tool button as the user clicks it, told apart by what it leaves behind, so
// that a control bound to another command's handler fails.
enum class Ran { nothing, line, filled_rectangle, filled_circle, open, save, reload_background, exit, other };

std::ostream& operator<<(std::ostream& out, Ran ran) {
    // Indexed by the enum's value, so the order has to follow Ran exactly: nothing is 0, exit is 7
    // and other is 8. A new value needs its name at the same position. gtest uses this operator to
    // print a failed comparison.
    static const char* const names[] = {"nothing",           "line", "filled rectangle",
                                        "filled circle",     "open", "save",
                                        "reload background", "exit", "something else"};
    return out << names[int(ran)];
}

// Clicks one control on a fresh form and works out from the traces which command ran. The folder
// comes from FormInFolder and stays the same while the form is replaced for each control.
class CommandBindings : public FormInFolder {
protected:
    // The two drawings have to differ from each other and from the blank start picture, because
    // effect_of tells opening from reloading only by which of them is shown.
    const fs::path kOpened = fs::path(TEST_DATA_DIR) / "commands" / "rect-normal.bmp";
    const fs::path kBackground = fs::path(TEST_DATA_DIR) / "commands" / "ellipse-10-10-110-60.bmp";

    // Sizes are compared first, so the loops stay inside both bitmaps. One differing pixel is
    // enough for false.
    bool shows(const fs::path& file) const {
        const gfx::TPicture want = picture_files::load_picture(file.string());
        const gfx::TBitmap& a = *form->Image1->Picture().bitmap();
        const gfx::TBitmap& b = *want.bitmap();
        if (a.width() != b.width() || a.height() != b.height()) return false;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                if (a.pixel_color(x, y) != b.pixel_color(x, y)) return false;
        return true;
    }
    // Anything but white counts as paint, which works because a new form starts with an all-white
    // picture.
    bool painted(int x, int y) const { return form->Image1->Picture().bitmap()->pixel_color(x, y) != gfx::clWhite; }

    // Runs `click` on a fresh window whose corners are (10,10) and (110,60), in a folder holding a
    // fon.bmp of its own; colour dialogs are answered red, the open dialog with a drawing, the save
    // dialog with a new name.
    Ran effect_of(const std::function<void(TForm1&)>& click) {
        // The base versions are named outright, so only the form is renewed. FormInFolder's own
        // set-up does not run again, and the folder with its fon.bmp stays in place.
        ShownForm::TearDown();
        ShownForm::SetUp();
        // The handlers are called directly to set the corners, with no real mouse events involved.
        form->ImageMouseDown(form->Image1, mbLeft, TShiftState(), 10, 10);
        form->ImageMouseUp(form->Image1, mbLeft, TShiftState(), 110, 60);
        const fs::path saved = folder / "saved.bmp";
        // A file left by an earlier save would make every later command look like a save. Removing
        // a file that isn't there is no error.
        fs::remove(saved);
        // One answer serves both kinds of dialog, since it looks at the dialog it is given. A file
        // dialog gets the name that suits its mode, and any other dialog is answered with red.
        const Answer answer = [&](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog))
                answers::type_name(QString::fromStdString(
                    (files->acceptMode() == QFileDialog::AcceptOpen ? kOpened : saved).string()))(dialog);
            else answers::ok(QColor(255, 0, 0))(dialog);
        };
        // Two answers are supplied because a filled shape asks for two colours. A line asks for
        // one, and some commands ask for nothing.
        const auto seen = run_answering({answer, answer}, [&] { click(*form); });
        QCoreApplication::processEvents();

        // The clear traces come first: a hidden window, a new file, a known picture. Only what is
        // left is told apart by sampling pixels and counting colour dialogs.
        if (!form->isVisible()) return Ran::exit;
        if (fs::exists(saved)) return Ran::save;
        if (shows(kOpened)) return Ran::open;
        if (shows(kBackground)) return Ran::reload_background;
        // Between (10,10) and (110,60) the centre is (60,35). (20,15) lies on the diagonal, as 10
        // + (20 - 10) * 50 / 100 = 15. (105,15) is inside the rectangle but outside the ellipse
        // with half-axes 50 and 25: 0.81 + 0.64 = 1.45, more than 1. For (20,15) the sum is 0.64 +
        // 0.64 = 1.28, so the ellipse misses it too.
        const bool corner = painted(105, 15), middle = painted(60, 35), on_diagonal = painted(20, 15);
        const int colour_dialogs = count_of(seen, SeenDialog::color);
        // A line paints the centre and the diagonal point but not the corner. A rectangle paints
        // all three, and an ellipse only the centre.
        if (colour_dialogs == 1 && !corner && middle && on_diagonal) return Ran::line;
        if (colour_dialogs == 2 && corner && middle && on_diagonal) return Ran::filled_rectangle;
        if (colour_dialogs == 2 && !corner && middle && !on_diagonal) return Ran::filled_circle;
        // "Nothing" needs both no dialog and an unpainted centre. Every mixture that fits no
        // command becomes `other`, so it can't pass for one of them.
        return seen.empty() && !middle ? Ran::nothing : Ran::other;
    }
};

TEST_F(CommandBindings, EveryMenuItemAndToolButtonRunsItsOwnCommand) {
    // The working folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const fs::path cwd = fs::current_path();
    // The background gets a recognisable drawing, so a reload differs from a window that merely
    // stayed white.
    fs::copy_file(kBackground, folder / "fon.bmp");
    fs::current_path(folder);
    struct Binding {
        const char* control;
        std::function<void(TForm1&)> click;
        Ran command;
    };
    // A binding names a member of TForm1, not a control. effect_of destroys the form and makes
    // another before each click, so a pointer to a control taken here would be stale by then; the
    // member is looked up on the form passed in.
    const auto menu = [](TMenuItem* TForm1::*item) { return [item](TForm1& f) { (f.*item)->Action()->trigger(); }; };
    const auto button = [](TToolButton* TForm1::*b) { return [b](TForm1& f) { (f.*b)->click(); }; };
    // Each of the six tool buttons shares its command with a menu item, for instance N5 and
    // ToolButton1. EXPECT is used so that one wrong binding neither hides the others nor skips the
    // restoring of the working folder.
    for (const Binding& b :
         {Binding{"N3", menu(&TForm1::N3), Ran::open}, Binding{"N4", menu(&TForm1::N4), Ran::save},
          Binding{"N5", menu(&TForm1::N5), Ran::line}, Binding{"N6", menu(&TForm1::N6), Ran::filled_rectangle},
          Binding{"N7", menu(&TForm1::N7), Ran::filled_circle},
          Binding{"N8", menu(&TForm1::N8), Ran::reload_background}, Binding{"N9", menu(&TForm1::N9), Ran::nothing},
          Binding{"N10", menu(&TForm1::N10), Ran::exit},
          Binding{"ToolButton1", button(&TForm1::ToolButton1), Ran::line},
          Binding{"ToolButton2", button(&TForm1::ToolButton2), Ran::filled_rectangle},
          Binding{"ToolButton3", button(&TForm1::ToolButton3), Ran::filled_circle},
          Binding{"ToolButton4", button(&TForm1::ToolButton4), Ran::reload_background},
          Binding{"ToolButton5", button(&TForm1::ToolButton5), Ran::open},
          Binding{"ToolButton6", button(&TForm1::ToolButton6), Ran::save}})
        EXPECT_EQ(effect_of(b.click), b.command) << b.control;
    fs::current_path(cwd);
}

TEST_F(Window, DrawingAreaStartsWithTheWhite361By361Picture) {
    const gfx::TPicture& picture = form->Image1->Picture();
    ASSERT_TRUE(picture.is_bitmap());
    EXPECT_EQ(picture.bitmap()->width(), 361);
    EXPECT_EQ(picture.bitmap()->height(), 361);
    EXPECT_EQ(picture.bitmap()->bits_per_pixel(), 8);
    // Grabs what the widget really paints, as the checks above look only at the stored bitmap.
    const QImage shown = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(361, 361));
    // ASSERT stops at the first wrong pixel; EXPECT could report up to 361 * 361 = 130321
    // failures.
    for (int y = 0; y < 361; ++y)
        for (int x = 0; x < 361; ++x) ASSERT_EQ(shown.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST_F(Window, SmallerPictureShowsAtTheTopLeftOnTheWindowBackground) {
    // At 10 by 5 the last pixel is (9,4). The points (10,4) and (9,5) are the first ones outside,
    // to the right and below, so scaling, centring or an edge off by one would show.
    gfx::TBitmap red(10, 5, 24);
    red.fill(0xFF0000);
    form->Image1->SetPicture(gfx::TPicture(std::move(red)));
    const QImage shown = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = form->palette().color(QPalette::Window).rgb();
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(9, 4), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(10, 4), background);
    EXPECT_EQ(shown.pixel(9, 5), background);
    EXPECT_EQ(shown.pixel(360, 360), background);
}

TEST_F(Window, BitmapsOfEveryDepthShowTheirOwnColours) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        gfx::TBitmap bitmap = gfx::make_white_bitmap(3, 2, bits);
        // value_of gives the stored value for a colour at this depth, and color_of turns it back.
        // A shallow bitmap may not hold pure red, so the expected colour is what the bitmap itself
        // makes of it.
        const std::uint32_t red = bitmap.value_of({255, 0, 0});
        const std::uint32_t blue = bitmap.value_of({0, 0, 255});
        bitmap.set_pixel(1, 0, red);
        bitmap.set_pixel(2, 1, blue);
        // Read before the bitmap is moved into the picture on the next line; it must not be asked
        // afterwards.
        const gfx::TColor shown_red = bitmap.color_of(red), shown_blue = bitmap.color_of(blue);
        form->Image1->SetPicture(gfx::TPicture(std::move(bitmap)));
        const QImage shown = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 255, 255)) << bits;
        EXPECT_EQ(shown.pixel(1, 0), qRgb(shown_red.r, shown_red.g, shown_red.b)) << bits;
        EXPECT_EQ(shown.pixel(2, 1), qRgb(shown_blue.r, shown_blue.g, shown_blue.b)) << bits;
    }
}

TEST_F(Window, IconShowsOverTheWindowBackgroundWhereItIsTransparent) {
    gfx::TIcon icon;
    icon.shown = gfx::RgbaImage(2, 1);
    // The values are laid out as alpha, red, green, blue. The second pixel has red in it but alpha
    // 0, so red on the screen would mean that the alpha was ignored. (2,0) lies just outside the
    // icon and has to look the same as the transparent pixel.
    icon.shown.at(0, 0) = 0xFF00FF00;  // opaque green
    icon.shown.at(1, 0) = 0x00FF0000;  // fully transparent
    form->Image1->SetPicture(gfx::TPicture(std::move(icon)));
    const QImage shown = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = form->palette().color(QPalette::Window).rgb();
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(1, 0), background);
    EXPECT_EQ(shown.pixel(2, 0), background);
}

TEST_F(Window, ChangedPixelsShowAfterTheirRectangleIsInvalidated) {
    // Changes the picture already in the control instead of setting a new one, so the control is
    // told which part to repaint.
    gfx::TBitmap& bitmap = form->Image1->Picture().bitmap_to_modify();
    bitmap.set_pixel(100, 200, 249);  // red in the initial colour table
    // The rectangle ends one past the pixel in both directions. The neighbour at (101,200) is
    // checked to have stayed white.
    form->Image1->InvalidateRect({100, 200, 101, 201});
    const QImage shown = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(100, 200), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(101, 200), qRgb(255, 255, 255));
}

TEST_F(Window, BackgroundIsButtonFaceAndFontIsSmallSansSerif) {
    EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->Edit1->font().pixelSize(), 11);
    // The first of the faces that is installed is the one shown (fonts-liberation is set up).
    QString first_installed;
    // The list is in order of preference, and the first face found is kept. With only Liberation
    // Sans and Arial installed, for example, Liberation Sans is expected.
    for (const char* face : {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial"})
        if (first_installed.isEmpty() && QFontDatabase::families().contains(face, Qt::CaseInsensitive))
            first_installed = face;
    ASSERT_FALSE(first_installed.isEmpty());
    // QFontInfo tells which font is really used, whereas QFont::family() would only repeat the
    // name asked for.
    EXPECT_EQ(QFontInfo(form->font()).family(), first_installed);
    EXPECT_EQ(QFontInfo(form->Edit1->font()).family(), first_installed);
}

TEST_F(Window, TabGoesThroughTheFourBoxesInOrder) {
    std::vector<QWidget*> order;
    QWidget* w = form->Edit1;
    // The focus chain is a ring through the window's widgets, so the walk ends when it is back at
    // Edit1. The body has to run before the test, because it also starts there. Widgets that are
    // hidden or don't take Tab are passed over.
    do {
        if (w->focusPolicy() & Qt::TabFocus && w->isVisible()) order.push_back(w);
        w = w->nextInFocusChain();
    } while (w != form->Edit1);
    EXPECT_EQ(order, (std::vector<QWidget*>{form->Edit1, form->Edit2, form->Edit3, form->Edit4}));
}

TEST_F(Window, MaximisingWidensOnlyTheToolBar) {
    form->SetMaximized(true);
    // The new size may arrive as events after the call, so these are handled before anything is
    // measured. The same goes for the way back below.
    QCoreApplication::processEvents();
    // Needs a screen wider than 530; without a real change of width the following checks would
    // prove nothing.
    ASSERT_GT(form->width(), 530);
    EXPECT_EQ(form->ToolBar1->geometry(), QRect(0, 0, form->ClientArea()->width(), 29));
    EXPECT_EQ(form->Image1->geometry(), QRect(8, 40, 361, 361));
    EXPECT_EQ(form->Edit4->geometry(), QRect(416, 224, 97, 21));
    EXPECT_EQ(form->Label2->geometry(), QRect(392, 144, 13, 13));
    form->SetMaximized(false);
    QCoreApplication::processEvents();
    // Going back has to restore the exact client size, so the tool bar must shrink again as well.
    EXPECT_EQ(form->ClientArea()->size(), QSize(530, 412));
    EXPECT_EQ(form->ToolBar1->width(), 530);
}

// How the application makes its main form: the face edit boxes borrow while they are made, and the
// font set-up thread that runs beside.
TEST(MakingTheForm, LeavesTheApplicationsFaceAsItWasAndTheFormsControlsInTheFormsFace) {
    // Taken before the form is made, as it is what the application's font has to be equal to
    // afterwards.
    const QFont application_face = QApplication::font();
    TForm1* form = nullptr;
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(QApplication::font(), application_face);
    // Faces are compared as resolved by QFontInfo, so a substituted font counts as the same face
    // on both sides.
    const QString form_face = QFontInfo(form_font()).family();
    EXPECT_EQ(QFontInfo(form->Edit1->font()).family(), form_face);
    EXPECT_EQ(QFontInfo(form->Label1->font()).family(), form_face);
    // Drop-down menus are windows of their own: they take the application's face, as before.
    ASSERT_NE(form->N1->SubMenu(), nullptr);
    // font(widget) gives the application's font for that widget's class, which may differ from the
    // plain application font.
    EXPECT_EQ(form->N1->SubMenu()->font(), QApplication::font(form->N1->SubMenu()));
}

// Each pass makes a set-up object and destroys it at once. There is no value to check: the test
// passes by coming to its end, and a destructor that kept waiting would show as a hang.
TEST(FontSetup, EndsWithItsOwnerWhenNoApplicationIsEverMade) {
    // The thread waits for the application object after setting fontconfig up; an owner that goes
    // first must not wait for it for ever.
    for (int i = 0; i < 3; ++i) FontSetup setup;
    SUCCEED();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The application object comes before any widget and stays until the last test is done.
    // Initialize() runs first, so the tests see the style and fonts as the application has them.
    TApplication application;
    Application->Initialize();
    return RUN_ALL_TESTS();
}
