#pragma once

#include <atomic>
#include <cstdint>

#include "platform/graphics/errors.h"

namespace gfx {

// The most work one picture may take to read, show or convert, in units of about a pixel written
// (see the players' charges). The largest real picture seen, an enhanced metafile of 190 million
// pixels, takes 0.53e9 units to render; this is eight times that, and stops the costliest files a
// megabyte can make within a few seconds.
inline constexpr std::uint64_t kPictureWorkLimit = std::uint64_t(1) << 32;

// Thrown when the user stops a long open or save: the picture and the file stay as they were.
struct WorkCancelled {};

// Thrown when a picture asks for more work than any real picture needs.
struct WorkLimitReached {};

// A stop request from the interface thread, read by the thread doing the work.
using CancelFlag = std::atomic<bool>;

// Counts the work of reading, showing or converting one picture (records read, pixels written,
// edges walked...). The count, not the clock, decides when to stop, so a file gives the same
// result on a fast machine and a slow one; a stop request is noticed at the next charge.
class WorkBudget {
public:
    explicit WorkBudget(std::uint64_t limit, const CancelFlag* cancel = nullptr) : limit_(limit), cancel_(cancel) {}

    void charge(std::uint64_t units) {
        spent_ += units;
        if (spent_ > limit_) throw WorkLimitReached{};
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) throw WorkCancelled{};
    }
    std::uint64_t spent() const { return spent_; }

private:
    std::uint64_t spent_ = 0;
    std::uint64_t limit_;
    const CancelFlag* cancel_;
};

// Makes `budget` the one charged by charge_work() on this thread while the scope lives, so the
// drawing code deep below a load or save needs no budget passed through every call.
class WorkScope {
public:
    explicit WorkScope(WorkBudget& budget);
    ~WorkScope();
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;

private:
    WorkBudget* outer_;
};

// Charges this thread's budget, if a scope has set one.
void charge_work(std::uint64_t units);

// Runs `work` with a budget of one picture's work (or `limit`) current; past it, fails with the
// user-facing `too_long` message.
template <class Work>
decltype(auto) within_picture_budget(const char* too_long, Work&& work, const CancelFlag* cancel = nullptr,
                                     std::uint64_t limit = kPictureWorkLimit) {
    WorkBudget budget(limit, cancel);
    const WorkScope scope(budget);
    try {
        return work();
    } catch (const WorkLimitReached&) {
        throw EditorError(too_long);
    }
}

}  // namespace gfx
