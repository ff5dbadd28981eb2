#include "platform/widgets/image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/graphics/drawing/show_picture.h"
#include "platform/widgets/picture_image.h"

namespace {

// Pointer positions travel as signed 16-bit values and wrap around beyond them.
int as_pointer_coordinate(qreal value) { return std::int16_t(std::uint16_t(std::int64_t(std::floor(value)) & 0xFFFF)); }

std::optional<TMouseButton> button_of(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return mbLeft;
        case Qt::RightButton: return mbRight;
        case Qt::MiddleButton: return mbMiddle;
        default: return std::nullopt;
    }
}

TShiftState shift_of(const QMouseEvent& event, bool double_click) {
    TShiftState shift;
    const Qt::KeyboardModifiers keys = event.modifiers();
    const Qt::MouseButtons buttons = event.buttons();
    if (keys & Qt::ShiftModifier) shift << ssShift;
    if (keys & Qt::AltModifier) shift << ssAlt;
    if (keys & Qt::ControlModifier) shift << ssCtrl;
    if (buttons & Qt::LeftButton) shift << ssLeft;
    if (buttons & Qt::RightButton) shift << ssRight;
    if (buttons & Qt::MiddleButton) shift << ssMiddle;
    if (double_click) shift << ssDouble;
    return shift;
}

const void* identity_of(const gfx::TPicture& picture) {
    if (const gfx::TIcon* icon = picture.icon()) return icon->file_bytes.get();
    if (const gfx::TMetafile* metafile = picture.metafile()) return metafile->shown.get();
    return nullptr;
}

}  // namespace

TImage::TImage(QWidget* parent) : QWidget(parent) { QCoreApplication::instance()->installEventFilter(this); }

void TImage::SetPicture(gfx::TPicture picture) {
    picture_ = std::move(picture);
    composed_ = QImage();
    composed_from_ = nullptr;
    update();
}

void TImage::InvalidateRect(const gfx::TRect& rect) {
    if (rect.empty()) return;
    update(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
}

void TImage::Invalidate() { update(); }

const QImage& TImage::composed_picture() {
    const void* identity = identity_of(picture_);
    if (composed_.isNull() || composed_from_ != identity) {
        const int w = std::min(gfx::shown_width(picture_), width());
        const int h = std::min(gfx::shown_height(picture_), height());
        const QColor background = palette().color(QPalette::Window);
        const gfx::TColor on{std::uint8_t(background.red()), std::uint8_t(background.green()),
                             std::uint8_t(background.blue())};
        composed_ = rgba_to_qimage(gfx::show_picture(picture_, on, std::max(w, 0), std::max(h, 0)));
        composed_from_ = identity;
    }
    return composed_;
}

void TImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (const gfx::TBitmap* bitmap = picture_.bitmap()) {
        const QRect shown = QRect(0, 0, bitmap->width(), bitmap->height()) & rect();
        for (const QRect& dirty : event->region()) {
            const QRect part = dirty & shown;
            if (!part.isEmpty()) painter.drawImage(part.topLeft(), bitmap_part_to_qimage(*bitmap, part));
        }
        return;
    }
    const QImage& composed = composed_picture();
    for (const QRect& dirty : event->region()) {
        const QRect part = dirty & composed.rect();
        if (!part.isEmpty()) painter.drawImage(part.topLeft(), composed, part);
    }
}

void TImage::press(QMouseEvent* event, bool double_click) {
    const auto button = button_of(event->button());
    if (!button) return;
    // Qt announces the second press of a double click as a press followed by a double click;
    // it is one press.
    const bool announced = double_click && pressed_last_ == button;
    pressed_last_ = *button;
    if (announced) return;
    if (*button == mbLeft) left_captured_ = true;
    const QPointF at = position_of(*event);
    fire(OnMouseDown, this, *button, shift_of(*event, double_click), as_pointer_coordinate(at.x()),
         as_pointer_coordinate(at.y()));
}

void TImage::release(const QMouseEvent& event, QPointF position) {
    const auto button = button_of(event.button());
    if (!button) return;
    pressed_last_.reset();
    const bool captured = left_captured_;
    if (*button == mbLeft) left_captured_ = false;
    const QPoint pixel(int(std::floor(position.x())), int(std::floor(position.y())));
    if (!captured && !rect().contains(pixel)) return;
    fire(OnMouseUp, this, *button, shift_of(event, false), as_pointer_coordinate(position.x()),
         as_pointer_coordinate(position.y()));
}

void TImage::mousePressEvent(QMouseEvent* event) { press(event, false); }

void TImage::mouseDoubleClickEvent(QMouseEvent* event) { press(event, true); }

void TImage::mouseReleaseEvent(QMouseEvent* event) { release(*event, position_of(*event)); }

void TImage::release_from_parent(const QMouseEvent& event) { release(event, position_of(event)); }

// Qt Widgets rounds pointer positions to whole logical pixels. Where a logical pixel is more than one
// screen pixel that rounding can name the next picture pixel, so the position is taken from the
// platform's event to the window, seen before the rounding.
QPointF TImage::position_of(const QMouseEvent& event) const {
    const QPointF global = unrounded_global_ && unrounded_global_->toPoint() == event.globalPosition().toPoint()
                               ? *unrounded_global_
                               : event.globalPosition();
    return global - mapToGlobal(QPointF(0, 0));
}

bool TImage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (watched->isWindowType()) unrounded_global_ = static_cast<QMouseEvent*>(event)->globalPosition();
            break;
        default: break;
    }
    return false;
}
