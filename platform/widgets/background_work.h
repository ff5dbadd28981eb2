#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/graphics/work_budget.h"

class QWidget;

// How long work may run before the progress window shows: quick work shows nothing at all.
inline constexpr std::chrono::milliseconds kProgressWindowDelay{500};

// Runs `work` on a thread of its own while this thread waits for it. Meanwhile the windows repaint
// and can be moved, but user input waits until the work has ended, so the command that started it
// still runs as one piece and no other starts. Work still running after kProgressWindowDelay gets a
// progress window over `owner`'s window, with its title, saying `doing` (UTF-8); its Cancel sets the flag that `work`
// is given. Whatever `work` throws is thrown here once it has ended: gfx::WorkCancelled when it
// stopped on Cancel.
void run_in_background(QWidget& owner, const std::string& doing,
                       const std::function<void(const gfx::CancelFlag&)>& work);
