#include "platform/widgets/application.h"

#include <csignal>
#include <functional>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

#include "platform/graphics/errors.h"
#include "platform/graphics/work_budget.h"
#include "platform/widgets/deferred_icon_style.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/events.h"
#include "platform/widgets/form.h"
#include "platform/widgets/font_setup.h"

TApplication* Application = nullptr;

namespace {

// Tool tips appear only in windows whose show-hint switch is on.
class HintFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* form = widget ? qobject_cast<TForm*>(widget->window()) : nullptr;
        return form && !form->ShowHint;
    }
};

// Runs `action` once, after the window is first on the screen: a message box it may show then
// comes up over the window, which the window manager has placed and activated already.
class FirstExposure : public QObject {
public:
    FirstExposure(QWindow* window, std::function<void()> action) : QObject(window), action_(std::move(action)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const std::function<void()> action = std::move(action_);
                    deleteLater();
                    action();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

void handle_handler_exception(std::exception_ptr error) noexcept {
    if (Application) Application->HandleException(error);
}

TApplication::TApplication()
    : Title(QStringLiteral("Графический редактор")), font_setup_(std::make_unique<FontSetup>()) {
    Application = this;
    // The menu bar stays in the window, whose client area is laid out below it; a desktop's global
    // menu would take it out. Not asking the desktop for one also spares the start its round trip.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    qt_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setStyle(new DeferredIconStyle);
    font_setup_->application_made();
    // Qt's accessibility bridge asks the session bus whether a screen reader listens, waiting on
    // each answer. The first control made would ask; asked here, the waits pass while the other
    // thread fills Qt's font list, which that control needs too.
    QAccessible::isActive();
    QApplication::setApplicationName(QString::fromLatin1(program_name_));
    // Ties the window to the installed desktop entry (its name and icon) on Wayland too.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(program_name_));
    qt_->installEventFilter(new HintFilter(qt_.get()));
}

TApplication::~TApplication() {
    font_setup_.reset();
    forms_.clear();
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
    qt_.reset();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    // A save that reaches the process's file-size limit must fail with an error box, not end the
    // program and take the drawing with it.
    std::signal(SIGXFSZ, SIG_IGN);
    if (translator_) return;
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        translator_ = std::move(translator);
    }
}

void TApplication::adopt(std::unique_ptr<TForm> form) {
    if (!main_form_) main_form_ = form.get();
    forms_.push_back(std::move(form));
}

int TApplication::Run() {
    if (!main_form_) return 0;
    main_form_->Show();
    if (OnShown) new FirstExposure(main_form_->windowHandle(), [this] { fire(OnShown); });
    return QApplication::exec();
}

void TApplication::Terminate() { QCoreApplication::quit(); }

void TApplication::ShowException(const std::exception& E) { show_error_box(QString::fromUtf8(E.what())); }

void TApplication::show_error_box(const QString& text) {
    ErrorBox box(Title, text, main_form_);
    box.exec();
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
    // Work the user cancelled has stopped as asked: there is nothing to tell.
    try {
        std::rethrow_exception(error);
    } catch (const gfx::WorkCancelled&) {
        return;
    } catch (...) {
    }
    try {
        show_error_box(QString::fromStdString(gfx::text_of_failure(error)));
    } catch (...) {
        // Nothing is left to tell the user with; the event loop goes on.
    }
}
