#include "platform/widgets/tool_bar.h"

#include <QPainter>

#include "platform/widgets/image_list.h"

TToolBar::TToolBar(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void TToolBar::SetImages(const TImageList* images) {
    images_ = images;
    for (auto* button : findChildren<TToolButton*>(Qt::FindDirectChildrenOnly)) button->ShowImage();
}

void TToolBar::paintEvent(QPaintEvent*) {
    // An etched line: shadow above, highlight below.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
}

TToolButton::TToolButton(TToolBar* bar, TToolButtonStyle style, int left, int top, int width)
    : QToolButton(bar), Style(style), ImageIndex(-1) {
    setFocusPolicy(Qt::NoFocus);
    setEnabled(style != tbsSeparator);
    setGeometry(left, top, width, bar->ButtonHeight);
}

TToolButton::TToolButton(TToolBar* bar, int left, int top, int image_index)
    : QToolButton(bar), Style(tbsButton), ImageIndex(image_index) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    ShowImage();
    setGeometry(left, top, bar->ButtonWidth, bar->ButtonHeight);
    connect(this, &QToolButton::clicked, this, [this] { fire(OnClick, this); });
}

void TToolButton::ShowImage() {
    auto* bar = qobject_cast<TToolBar*>(parentWidget());
    if (Style != tbsButton || !bar || !bar->Images()) return;
    setIcon(bar->Images()->Image(ImageIndex));
    setIconSize(QSize(bar->Images()->Width, bar->Images()->Height));
}

void TToolButton::paintEvent(QPaintEvent* event) {
    if (Style == tbsSeparator) return;
    QToolButton::paintEvent(event);
}
