// Park requests and the positions window managers gave them.
#include "platform/linux/x11/parked_windows.h"

#include <cmath>

namespace vesk::x11 {

namespace {

constexpr std::size_t maxParkedWindows = 4096;
/// How far a parked window may be found from where it was left and still count as untouched.
constexpr double stillThere = 1;

} // namespace

bool ParkedWindows::isParkFrame(const Rect& frame, const Rect& root) {
    if (!frame.intersects(root)) {
        return true;
    }
    Rect shared = frame.intersection(root);
    return shared.width * shared.height <= 1;
}

void ParkedWindows::parked(xcb_window_t window, Point asked) {
    std::lock_guard lock(lock_);
    if (windows_.size() >= maxParkedWindows && windows_.count(window) == 0) {
        // Windows come and go; a full table is started again (their reads then tell the truth).
        windows_.clear();
    }
    windows_[window] = Entry{asked, std::nullopt};
}

void ParkedWindows::placed(xcb_window_t window) {
    std::lock_guard lock(lock_);
    windows_.erase(window);
}

Point ParkedWindows::reported(xcb_window_t window, Point actual) {
    std::lock_guard lock(lock_);
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        return actual;
    }
    Entry& entry = it->second;
    if (!entry.given) {
        entry.given = actual;
    } else if (std::fabs(entry.given->x - actual.x) > stillThere ||
               std::fabs(entry.given->y - actual.y) > stillThere) {
        windows_.erase(it);
        return actual;
    }
    return entry.asked;
}

} // namespace vesk::x11
