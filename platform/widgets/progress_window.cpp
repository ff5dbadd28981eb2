#include "platform/widgets/progress_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(const QString& title, const QString& doing, gfx::CancelFlag& cancel, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      cancel_(cancel),
      cancel_button_(new QPushButton(QStringLiteral("Отмена"))) {
    setWindowTitle(title);
    // Tells it apart from the error boxes, which carry the same title, for window managers and tests.
    setWindowRole(QStringLiteral("progress"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(doing));
    auto* bar = new QProgressBar;
    // The work cannot say how far it has got: the bar only shows that it goes on.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(cancel_button_, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProgressWindow::reject);
    layout->addWidget(buttons);
    setMinimumWidth(300);
    setFixedHeight(sizeHint().height());
}

void ProgressWindow::reject() {
    cancel_.store(true);
    cancel_button_->setEnabled(false);
}
