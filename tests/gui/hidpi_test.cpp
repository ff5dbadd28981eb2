// The drawing area on a screen of twice the density: each picture pixel covers a 2 x 2 block of
// screen pixels in exactly its colour (no smoothing), and the mouse reports picture pixels.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QWindow>

#include "app/main_window.h"
#include "platform/graphics/drawing/bitmap.h"
#include "platform/graphics/drawing/canvas.h"
#include "platform/widgets/application.h"
#include "shown_form.h"

namespace {

constexpr int kScale = 2;
constexpr int kArea = 361;

// A checkerboard of single pixels, which any smoothing or half-pixel offset would blur, with
// coloured corners so that a shifted or cut picture shows.
gfx::TBitmap checkerboard() {
    gfx::TBitmap bitmap = gfx::make_white_bitmap(kArea, kArea, 24);
    for (int y = 0; y < kArea; ++y)
        for (int x = 0; x < kArea; ++x)
            if ((x + y) % 2) bitmap.set_pixel(x, y, bitmap.value_of({0, 0, 0}));
    bitmap.set_pixel(0, 0, bitmap.value_of({255, 0, 0}));
    bitmap.set_pixel(kArea - 1, 0, bitmap.value_of({0, 255, 0}));
    bitmap.set_pixel(0, kArea - 1, bitmap.value_of({0, 0, 255}));
    bitmap.set_pixel(kArea - 1, kArea - 1, bitmap.value_of({255, 255, 0}));
    return bitmap;
}

class HighDensity : public ShownForm {
protected:
    // The drawing area as the screen shows it, in screen pixels.
    QImage shown() const {
        const QPixmap grabbed = form->Image1->grab();
        EXPECT_EQ(grabbed.devicePixelRatio(), kScale);
        return grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Every screen pixel against the picture pixel under it; stops at the first difference.
    static void expect_blocks_of(const QImage& screen, const gfx::TBitmap& picture) {
        ASSERT_EQ(screen.size(), QSize(kArea * kScale, kArea * kScale));
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const gfx::TColor c = picture.pixel_color(x / kScale, y / kScale);
                const QRgb want = qRgb(c.r, c.g, c.b);
                if (screen.pixel(x, y) != want) {
                    FAIL() << "screen pixel " << x << "," << y << " is " << std::hex << screen.pixel(x, y)
                           << ", picture pixel " << std::dec << x / kScale << "," << y / kScale << " is " << std::hex
                           << want;
                }
            }
    }

    void press_and_release(QPointF from, QPointF to) {
        send(QEvent::MouseButtonPress, Qt::LeftButton, from);
        send(QEvent::MouseButtonRelease, Qt::NoButton, to);
    }

private:
    // A mouse event in the window, at a point given in Image1's logical coordinates.
    void send(QEvent::Type type, Qt::MouseButtons held, QPointF in_image) {
        const QPointF in_window = form->Image1->mapTo(form.get(), in_image);
        QMouseEvent event(type, in_window, in_window, form->mapToGlobal(in_window), Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(form->windowHandle(), &event);
    }
};

TEST_F(HighDensity, EachPicturePixelIsASharpTwoByTwoBlock) {
    ASSERT_EQ(form->Image1->devicePixelRatio(), kScale);
    const gfx::TBitmap picture = checkerboard();
    form->Image1->SetPicture(gfx::TPicture(picture));
    expect_blocks_of(shown(), picture);
}

TEST_F(HighDensity, ShapeOnTheInitialPictureIsSharp) {
    // The 8-bit initial picture goes through its colour table on the way to the screen.
    gfx::TBitmap& bitmap = form->Image1->Picture().bitmap_to_modify();
    gfx::TCanvas canvas(bitmap);
    canvas.Pen.Width = 3;
    canvas.Pen.Color = gfx::TColor{255, 0, 0};
    canvas.Brush.Color = gfx::TColor{0, 0, 255};
    canvas.Ellipse(11, 21, 70, 50);
    form->Image1->InvalidateRect(canvas.take_changed_rect());
    expect_blocks_of(shown(), bitmap);
}

TEST_F(HighDensity, MouseReportsPicturePixels) {
    struct Case {
        QPointF press, release;
        std::array<int, 4> corners;
    };
    const Case cases[] = {
        {{10, 20}, {200, 150}, {10, 20, 200, 150}},
        // Screen pixels 21, 41 and 721, 721: the second screen pixel of a picture pixel's block.
        {{10.5, 20.5}, {360.5, 360.5}, {10, 20, 360, 360}},
        {{0, 0}, {-0.5, -0.5}, {0, 0, -1, -1}},
    };
    for (const Case& c : cases) {
        press_and_release(c.press, c.release);
        EXPECT_EQ((std::array{X1, Y1, X2, Y2}), c.corners);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Before Qt's application exists: the whole program sees a screen of twice the density.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
    TApplication application;
    Application->Initialize();
    return RUN_ALL_TESTS();
}
