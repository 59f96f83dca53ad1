// Placing the program's windows through the script, off the main thread.
#include "platform/linux/plasma/own_window_placement.h"

#include "platform/kwin/kwin_screens.h"

#include <unistd.h>

namespace vesk::plasma {

// Frames pass from the caller's thread to a serial queue through waiting_, the only state lock_
// guards. A job takes its title's frame out, flips it into KWin's coordinates and has the script
// place the window. found_ needs no lock because only these jobs, which run one at a time, touch
// it.
OwnWindowPlacement::OwnWindowPlacement(Dispatch& dispatch, kwin::KWinWindowSystem& windows)
    : windows_(windows)
    , queue_(dispatch.serialQueue("com.halvorin.vesk.own-windows")) {}

OwnWindowPlacement::~OwnWindowPlacement() {
    queue_.reset();
}

void OwnWindowPlacement::place(const std::string& title, const Rect& frame) {
    {
        std::lock_guard guard(lock_);
        const bool queued = waiting_.contains(title);
        waiting_[title] = frame;
        if (queued) {
            return;
        }
    }
    queue_->async([this, title] { run(title); });
}

// With a first screen spanning y 0 to 1080, a frame at y 100 and 200 high gets its top at 1080 -
// 100 - 200 = 780.
std::optional<Rect> OwnWindowPlacement::kwinFrame(const Rect& frame) {
    const std::vector<kwin::ScriptScreen> screens = windows_.screens();
    if (screens.empty()) {
        return std::nullopt;
    }
    // The flip is its own inverse: the same height turns KWin's frames into the screens' points.
    return kwin::flipped(frame, screens.front().frame.maxY());
}

void OwnWindowPlacement::run(const std::string& title) {
    Rect frame;
    {
        std::lock_guard guard(lock_);
        auto it = waiting_.find(title);
        if (it == waiting_.end()) {
            return;
        }
        frame = it->second;
        // Taken out before the slow work, so that a frame told from here on queues a new job.
        waiting_.erase(it);
    }
    const std::optional<Rect> target = kwinFrame(frame);
    if (!target) {
        return;
    }
    // A remembered window may be gone; the second round then starts from a fresh lookup.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto known = found_.find(title);
        if (known == found_.end()) {
            const std::optional<WindowNumber> window = windows_.waitForWindow(::getpid(), title);
            if (!window) {
                return;
            }
            known = found_.emplace(title, *window).first;
        }
        const WriteResult result = windows_.placeOwnWindow(known->second, *target);
        if (result.outcome != WriteOutcome::gone) {
            return;
        }
        found_.erase(known);
    }
}

} // namespace vesk::plasma
