#pragma once

#include <QPointer>

#include "platform/graphics/drawing/color.h"

class QWidget;

// The colour chooser: a modal dialog opened preset to Color. Only a confirmation changes Color;
// custom colours defined in a confirmed dialog stay for the rest of the run and are never stored
// on disk.
class TColorDialog {
public:
    explicit TColorDialog(QWidget* owner);

    gfx::TColor Color = gfx::clBlack;

    // Shows the dialog and returns whether the user confirmed it.
    bool Execute();

private:
    QPointer<QWidget> owner_;
};
