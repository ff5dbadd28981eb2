#pragma once

#include <QString>
#include <QToolButton>
#include <QWidget>

#include "platform/widgets/events.h"

class TImageList;

// A bar of image buttons with an etched border line along its top edge.
class TToolBar : public QWidget {
    Q_OBJECT

public:
    explicit TToolBar(QWidget* parent);

    int ButtonWidth = 23;
    int ButtonHeight = 22;

    // The images the buttons show, by their ImageIndex.
    void SetImages(const TImageList* images);
    const TImageList* Images() const { return images_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TImageList* images_ = nullptr;
};

enum TToolButtonStyle { tbsButton, tbsSeparator };

// A button of a tool bar: its image only, raised (not flat), never focused by the keyboard. A
// separator is an empty gap.
class TToolButton : public QToolButton {
    Q_OBJECT

public:
    TToolButton(TToolBar* bar, TToolButtonStyle style, int left, int top, int width);
    TToolButton(TToolBar* bar, int left, int top, int image_index);

    const TToolButtonStyle Style;
    const int ImageIndex;
    // Kept but never shown: the window shows no hints.
    QString Hint;
    TNotifyEvent OnClick;

    // Shows the image of ImageIndex from the bar's image list.
    void ShowImage();

protected:
    void paintEvent(QPaintEvent* event) override;
};
