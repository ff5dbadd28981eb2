#pragma once

#include <optional>

#include <QImage>
#include <QWidget>

#include "platform/graphics/drawing/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/widgets/events.h"

class QMouseEvent;

// The drawing area: holds one picture and paints it at its top-left corner at its own size, not
// scaled; where the picture is smaller the window's background shows.
//
// Mouse: any button press (and the second press of a double click) raises OnMouseDown. A left
// press captures the mouse, so its release raises OnMouseUp wherever the pointer is; a right or
// middle release raises it only over the image. Positions are in the image's coordinates as
// signed 16-bit values.
class TImage : public QWidget {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent);

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    gfx::TPicture& Picture() { return picture_; }
    const gfx::TPicture& Picture() const { return picture_; }
    // Swaps in a whole new picture (the old one is freed) and repaints all.
    void SetPicture(gfx::TPicture picture);

    // Repaints the part of the area that a drawing changed (nothing for an empty rectangle).
    void InvalidateRect(const gfx::TRect& rect);
    void Invalidate();

    // A release whose press went to another control of the form, now over this image.
    void release_from_parent(const QMouseEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press(QMouseEvent* event, bool double_click);
    void release(const QMouseEvent& event, QPointF position);
    QPointF position_of(const QMouseEvent& event) const;
    const QImage& composed_picture();

    gfx::TPicture picture_;
    bool left_captured_ = false;
    std::optional<TMouseButton> pressed_last_;  // the button of a press not yet followed by a release
    // Icons and metafiles are composed on the background once and kept while they are shown.
    QImage composed_;
    const void* composed_from_ = nullptr;
    std::optional<QPointF> unrounded_global_;  // of the last button event the platform gave a window
};
