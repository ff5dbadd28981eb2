#include "platform/widgets/background_work.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/widgets/progress_window.h"

namespace {

// Closing a window waits, as its other input does, until the work has ended; the progress window
// itself may be closed (which asks the work to stop).
class CloseDeferral : public QObject {
public:
    explicit CloseDeferral(const QWidget* except) : except_(except) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CloseDeferral() override {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const QPointer<QWidget>& window : asked_)
            if (window) QTimer::singleShot(0, window, [w = window.data()] { w->close(); });
    }

    void allow(const QWidget* window) { except_ = window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || watched == except_) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow()) return false;
        if (!asked_.contains(window)) asked_.push_back(window);
        event->ignore();
        return true;
    }

private:
    const QWidget* except_;
    QList<QPointer<QWidget>> asked_;
};

// The worker is waited for however the wait ends; when it ends early, the work is asked to stop.
class WorkerThread {
public:
    WorkerThread(std::function<void()> run, gfx::CancelFlag& cancel) : cancel_(cancel) {
        try {
            thread_ = std::thread(run);
        } catch (const std::system_error&) {
            // No thread to be had: the work runs here, the windows waiting for it.
            run();
        }
    }
    ~WorkerThread() {
        if (!thread_.joinable()) return;
        cancel_.store(true);
        thread_.join();
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    gfx::CancelFlag& cancel_;
    std::thread thread_;
};

}  // namespace

void run_in_background(QWidget& owner, const std::string& doing,
                       const std::function<void(const gfx::CancelFlag&)>& work) {
    gfx::CancelFlag cancel{false};
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QEventLoop loop;
    WorkerThread worker(
        [&] {
            try {
                work(cancel);
            } catch (...) {
                failure = std::current_exception();
            }
            done.store(true);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        },
        cancel);

    CloseDeferral deferral(nullptr);
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
    patience.start(kProgressWindowDelay);
    // A loop left for neither reason was told to end by the application, which is quitting and
    // would run no loop again: the work is asked to stop and waited for.
    if (!done.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    bool quitting = !done.load() && patience.isActive();

    if (!done.load() && !quitting) {
        QWidget* window = owner.window();
        ProgressWindow progress(window->windowTitle(), QString::fromStdString(doing), cancel, window);
        deferral.allow(&progress);
        progress.show();
        loop.exec();
        quitting = !done.load();
        progress.hide();
    }
    if (quitting) cancel.store(true);
    worker.join();
    if (failure) std::rethrow_exception(failure);
}
