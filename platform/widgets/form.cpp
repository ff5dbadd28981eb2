#include "platform/widgets/form.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWindow>

#include "platform/widgets/application.h"
#include "platform/widgets/events.h"
#include "platform/widgets/form_font.h"
#include "platform/widgets/image.h"
#include "platform/widgets/menu.h"

namespace {

// The form's client area. A right or middle button captures nothing, so its release belongs to
// the image under the pointer even when the press happened elsewhere on the form; Qt would keep
// it with the widget that got the press.
class ClientPanel : public QWidget {
public:
    explicit ClientPanel(QWidget* parent) : QWidget(parent) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            if (auto* image = qobject_cast<TImage*>(childAt(event->position().toPoint()))) {
                image->release_from_parent(*event);
                return;
            }
        QWidget::mouseReleaseEvent(event);
    }
};

constexpr int kNoDragStep = 30000;

// The first local file among the dragged URLs, empty when there is none.
QString dropped_file(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

}  // namespace

TForm::TForm()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
    setFont(form_font());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);
    client_ = new ClientPanel(this);
    client_->setAutoFillBackground(true);
    setAcceptDrops(true);
}

void TForm::SetClientSize(int width, int height) {
    client_size_ = QSize(width, height);
    fit_size_constraints();
}

void TForm::SetPosition(int left, int top) {
    position_ = QPoint(left, top);
    move(position_);
}

void TForm::SetMenu(TMainMenu* menu) {
    menu_bar_ = menu ? menu->MenuBar() : nullptr;
    if (menu_bar_) {
        menu_bar_->setParent(this);
        menu_bar_->show();
    }
    fit_size_constraints();
}

void TForm::AlignTop(QWidget* control) {
    top_aligned_.emplace_back(control);
    place_children();
}

void TForm::Show() {
    create();
    fit_size_constraints();
    move(position_);
    show();
}

void TForm::SetMaximized(bool maximized) {
    setWindowState(maximized ? windowState() | Qt::WindowMaximized : windowState() & ~Qt::WindowMaximized);
}

int TForm::menu_height() const { return menu_bar_ ? menu_bar_->sizeHint().height() : 0; }

QSize TForm::normal_size() const { return {client_size_.width(), menu_height() + client_size_.height()}; }

void TForm::fit_size_constraints() {
    set_size_hints();
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) resize(normal_size());
    place_children();
}

void TForm::set_size_hints() {
    // A window manager offers to maximise a window only when it may grow, and then lets its frame
    // be dragged as well. Sizes are therefore allowed only in steps from the laid-out size that are
    // larger than any screen, which no drag can take; maximising does not go by steps.
    setMinimumSize(normal_size());
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (QWindow* window = windowHandle()) {
        window->setBaseSize(normal_size());
        window->setSizeIncrement(QSize(kNoDragStep, kNoDragStep));
    }
}

void TForm::place_children() {
    const int top = menu_height();
    if (menu_bar_) menu_bar_->setGeometry(0, 0, width(), top);
    client_->setGeometry(0, top, width(), std::max(0, height() - top));
    for (const auto& control : top_aligned_)
        if (control) control->setGeometry(0, 0, client_->width(), control->height());
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_children();
}

void TForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Restoring, the window manager puts the frame back where it was, at its laid-out size. No
    // resize may go out now: it would carry the place that Qt may still hold from the maximised
    // state, and move the frame there.
    if (event->type() == QEvent::WindowStateChange) {
        set_size_hints();
        place_children();
    }
}

void TForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::dragEnterEvent(QDragEnterEvent* event) {
    dragged_file_ = OnDropFile ? dropped_file(event->mimeData()) : QString();
    if (!dragged_file_.isEmpty()) event->acceptProposedAction();
}

void TForm::dragMoveEvent(QDragMoveEvent* event) {
    if (!dragged_file_.isEmpty()) event->acceptProposedAction();
}

void TForm::dragLeaveEvent(QDragLeaveEvent* event) {
    dragged_file_.clear();
    QWidget::dragLeaveEvent(event);
}

void TForm::dropEvent(QDropEvent* event) {
    // On X11 the dropped data is fetched from the dragging program once more; now and then that
    // comes back empty although it was there all through the drag. It is the same drag's file.
    QString file = dropped_file(event->mimeData());
    if (file.isEmpty()) file = dragged_file_;
    dragged_file_.clear();
    if (!OnDropFile || file.isEmpty()) return;
    event->acceptProposedAction();
    // Opened once the drop is over: an error box must not keep the dragging program waiting.
    QMetaObject::invokeMethod(
        this, [this, name = QFile::encodeName(file).toStdString()] { fire(OnDropFile, this, name); },
        Qt::QueuedConnection);
}
