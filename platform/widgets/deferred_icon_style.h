#pragma once

#include <QProxyStyle>

// The application's own style, except that the arrows of menu and tool bars too narrow for their
// entries are read only when first drawn. Every menu bar asks for its arrow when it is made, and
// reading that image makes Qt look through all of its image-format plug-ins, a millisecond or two
// of the window's start for an arrow that a window as wide as ours never shows.
class DeferredIconStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override;
};
