#include "platform/widgets/font_setup.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QStringList>

FontSetup::FontSetup() : worker_([this] { run(); }) {}

FontSetup::~FontSetup() {
    {
        const std::lock_guard lock(mutex_);
        if (application_ == Application::pending) application_ = Application::gone;
    }
    changed_.notify_all();
    worker_.join();
}

void FontSetup::application_made() {
    std::unique_lock lock(mutex_);
    application_ = Application::made;
    changed_.notify_all();
    changed_.wait(lock, [this] { return configured_; });
}

void FontSetup::run() {
    FcInit();
    std::unique_lock lock(mutex_);
    configured_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return application_ != Application::pending; });
    if (application_ == Application::gone) return;
    lock.unlock();
    QFontDatabase::families();
}
