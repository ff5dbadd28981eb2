#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Readies the fonts on a thread of its own while the main thread connects to the display and makes
// the main form: first fontconfig reads its configuration, then, once Qt's application object
// exists, Qt fills its font list. The first text laid out would otherwise wait for both.
class FontSetup {
public:
    FontSetup();
    // Returns once the thread is done, or at once if it has not begun filling Qt's font list.
    ~FontSetup();
    FontSetup(const FontSetup&) = delete;
    FontSetup& operator=(const FontSetup&) = delete;

    // Called once Qt's application object exists; returns once fontconfig is set up, so that the
    // caller's own uses of it cannot set it up a second time beside the thread.
    void application_made();

private:
    enum class Application { pending, made, gone };

    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool configured_ = false;
    Application application_ = Application::pending;
    std::jthread worker_;  // last: starts once the state above exists
};
