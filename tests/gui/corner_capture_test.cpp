// Pressing and releasing mouse buttons on the drawing area, delivered through the window as the
// platform delivers them (the window picks the receiver and keeps the implicit grab).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include "app/main_window.h"
#include "platform/widgets/application.h"
#include "shown_form.h"

namespace {

// Fixture that sends mouse events to the form's native window, not to Image1, so Qt itself decides
// which widget receives them. The tests then compare the corner variables X1, Y1, X2 and Y2 with
// the texts of the four boxes.
class CornerCapture : public ShownForm {
protected:
    // Sends a mouse event to the window at a point given in Image1's coordinates.
    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF in_image) {
        // Points outside the image are translated like any other, so negative or very large
        // positions can be sent as well.
        const QPointF in_window = form->Image1->mapTo(form.get(), in_image);
        QMouseEvent event(type, in_window, in_window, form->mapToGlobal(in_window), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(form->windowHandle(), &event);
    }
    // As Qt reports it, the button is among those held during its press but no longer during its
    // release.
    void press(Qt::MouseButton button, QPointF at) { send(QEvent::MouseButtonPress, button, button, at); }
    void release(Qt::MouseButton button, QPointF at) { send(QEvent::MouseButtonRelease, button, Qt::NoButton, at); }

    std::vector<QString> boxes() const {
        return {form->Edit1->Text(), form->Edit2->Text(), form->Edit3->Text(), form->Edit4->Text()};
    }
};

using Boxes = std::vector<QString>;

TEST_F(CornerCapture, LeftDragInsideStoresBothCornersAndShowsThem) {
    press(Qt::LeftButton, {30, 40});
    release(Qt::LeftButton, {200, 150});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{X1, Y1, X2, Y2}), (std::array{30, 40, 200, 150}));
    EXPECT_EQ(boxes(), (Boxes{"30", "40", "200", "150"}));
}

// 360 is the last row of the 361-pixel area, so both edge values, 0 and 360, are covered.
TEST_F(CornerCapture, ClickWithoutMovingGivesEqualCorners) {
    press(Qt::LeftButton, {0, 360});
    release(Qt::LeftButton, {0, 360});
    EXPECT_EQ((std::array{X1, Y1, X2, Y2}), (std::array{0, 360, 0, 360}));
    EXPECT_EQ(boxes(), (Boxes{"0", "360", "0", "360"}));
}

// After a left press the image keeps receiving the mouse, so the release is stored wherever it
// happens, relative to the image's top left corner.
TEST_F(CornerCapture, LeftReleaseAboveAndLeftOfTheAreaArrivesNegative) {
    press(Qt::LeftButton, {10, 20});
    release(Qt::LeftButton, {-5, -25});  // over the form's client area
    EXPECT_EQ(boxes(), (Boxes{"10", "20", "-5", "-25"}));
    press(Qt::LeftButton, {10, 20});
    release(Qt::LeftButton, {-100, -300});  // beyond the window itself
    EXPECT_EQ(boxes(), (Boxes{"10", "20", "-100", "-300"}));
    press(Qt::LeftButton, {10, 20});
    release(Qt::LeftButton, {361, 400});  // past the last pixel
    EXPECT_EQ(boxes(), (Boxes{"10", "20", "361", "400"}));
}

TEST_F(CornerCapture, RightOrMiddleReleaseOutsideTheAreaIsIgnored) {
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        form->Edit3->SetText("keep3");
        form->Edit4->SetText("keep4");
        // Recognisable values in the variables and boxes show whether the release wrote to them.
        // The one at x = 400 must leave them alone, while the one at (360, 0), still inside the
        // area, must replace them.
        X2 = Y2 = 7;
        press(button, {50, 60});
        release(button, {400, 50});
        EXPECT_EQ(boxes(), (Boxes{"50", "60", "keep3", "keep4"}));
        EXPECT_EQ((std::array{X1, Y1, X2, Y2}), (std::array{50, 60, 7, 7}));
        press(button, {51, 61});
        release(button, {360, 0});
        EXPECT_EQ(boxes(), (Boxes{"51", "61", "360", "0"}));
    }
}

TEST_F(CornerCapture, RightReleaseOverTheAreaCountsEvenWhenPressedElsewhere) {
    press(Qt::RightButton, {-4, 100});  // on the form beside the area
    // The press landed on the form, so the boxes still hold the texts they opened with. The
    // release over the area then changes only the second corner.
    EXPECT_EQ(boxes(), (Boxes{"1", "1", "100", "100"}));
    release(Qt::RightButton, {5, 100});
    EXPECT_EQ(boxes(), (Boxes{"1", "1", "5", "100"}));
}

TEST_F(CornerCapture, SecondPressOfADoubleClickIsAPressAgain) {
    int presses = 0;
    // The original handler is copied before it is replaced, so the counting one can pass every
    // press on to it.
    const TMouseEvent handler = form->Image1->OnMouseDown;
    form->Image1->OnMouseDown = [&](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ++presses;
        handler(s, b, sh, x, y);
    };
    // As Qt delivers a double click: the second press is announced once more as a double click.
    press(Qt::LeftButton, {5, 5});
    release(Qt::LeftButton, {5, 5});
    press(Qt::LeftButton, {6, 7});
    // Two presses and this double click are three events, yet the count below must be 2: the
    // announcement of a press already seen is not a press of its own.
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {6, 7});
    release(Qt::LeftButton, {6, 7});
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(boxes(), (Boxes{"6", "7", "6", "7"}));
    // A double click that arrives without its press still counts as one.
    send(QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton, {8, 9});
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(form->Edit1->Text(), "8");
}

TEST_F(CornerCapture, PositionsWrapAsSigned16BitValues) {
    struct Case {
        double x;
        int shown;
    };
    // Values outside -32768 to 32767 move by 65536: 40000 - 65536 = -25536, -40000 + 65536 =
    // 25536, and 65536 becomes 0.
    for (const Case c :
         {Case{32767, 32767}, Case{32768, -32768}, Case{40000, -25536}, Case{-40000, 25536}, Case{65536, 0}}) {
        press(Qt::LeftButton, {10, 10});
        release(Qt::LeftButton, {c.x, 10});
        EXPECT_EQ(X2, c.shown) << c.x;
        EXPECT_EQ(form->Edit3->Text(), QString::number(c.shown)) << c.x;
    }
}

TEST_F(CornerCapture, TypedTextChangesNoCorner) {
    press(Qt::LeftButton, {30, 40});
    release(Qt::LeftButton, {31, 41});
    form->Edit1->setFocus();
    form->Edit1->selectAll();
    form->Edit1->insert("50");
    EXPECT_EQ(form->Edit1->Text(), "50");
    EXPECT_EQ(X1, 30);
    // The press rewrites the first two boxes, typed text included, and leaves 31 and 41 from the
    // earlier release.
    press(Qt::LeftButton, {9, 8});
    EXPECT_EQ(boxes(), (Boxes{"9", "8", "31", "41"}));
}

TEST_F(CornerCapture, EachPressAndReleaseReplacesItsCornerIndependently) {
    press(Qt::LeftButton, {1, 2});
    release(Qt::LeftButton, {3, 4});
    press(Qt::RightButton, {5, 6});  // never released over the area
    // A right release outside the area is ignored, so the new first corner (5, 6) stands beside
    // the old second one (3, 4).
    release(Qt::RightButton, {-50, 6});
    EXPECT_EQ((std::array{X1, Y1, X2, Y2}), (std::array{5, 6, 3, 4}));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Made before any fixture creates its form, since Qt allows no widget without an application
    // object.
    TApplication application;
    Application->Initialize();
    return RUN_ALL_TESTS();
}
