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
    // A window parked again while iconified stays iconified.
    auto it = windows_.find(window);
    bool hidden = it != windows_.end() && it->second.hidden;
    Point kept = it != windows_.end() ? it->second.kept : Point{};
    windows_[window] = Entry{asked, std::nullopt, hidden, kept};
}

void ParkedWindows::placed(xcb_window_t window) {
    std::lock_guard lock(lock_);
    windows_.erase(window);
}

void ParkedWindows::hid(xcb_window_t window, Point kept) {
    std::lock_guard lock(lock_);
    if (auto it = windows_.find(window); it != windows_.end()) {
        it->second.hidden = true;
        it->second.kept = kept;
    }
}

bool ParkedWindows::hidden(xcb_window_t window) {
    std::lock_guard lock(lock_);
    auto it = windows_.find(window);
    return it != windows_.end() && it->second.hidden;
}

void ParkedWindows::revealing(xcb_window_t window) {
    std::lock_guard lock(lock_);
    windows_.erase(window);
    if (ownMaps_.size() >= maxParkedWindows) {
        ownMaps_.clear();
    }
    ++ownMaps_[window];
}

std::optional<Point> ParkedWindows::mappedByAnother(xcb_window_t window) {
    std::lock_guard lock(lock_);
    if (auto own = ownMaps_.find(window); own != ownMaps_.end()) {
        if (--own->second == 0) {
            ownMaps_.erase(own);
        }
        return std::nullopt;
    }
    auto it = windows_.find(window);
    if (it == windows_.end() || !it->second.hidden) {
        return std::nullopt;
    }
    Point kept = it->second.kept;
    windows_.erase(it);
    return kept;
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
    } else if (!entry.hidden && (std::fabs(entry.given->x - actual.x) > stillThere ||
                                 std::fabs(entry.given->y - actual.y) > stillThere)) {
        // An iconified window is not moved by the user; it stays parked until it is mapped.
        windows_.erase(it);
        return actual;
    }
    return entry.asked;
}

} // namespace vesk::x11
