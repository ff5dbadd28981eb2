#pragma once

#include <QDialog>

#include "platform/graphics/work_budget.h"

class QPushButton;

// The small window shown while a long open or save runs: what is being done, a busy bar and
// "Отмена". Cancel, Esc and the close box ask the work to stop through `cancel`; the window stays
// until whoever runs the work closes it, once the work has stopped.
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    ProgressWindow(const QString& title, const QString& doing, gfx::CancelFlag& cancel, QWidget* parent);

    QPushButton* cancel_button() const { return cancel_button_; }

public slots:
    void reject() override;

private:
    gfx::CancelFlag& cancel_;
    QPushButton* cancel_button_;
};
