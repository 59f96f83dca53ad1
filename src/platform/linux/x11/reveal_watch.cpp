// Waiting for windows mapped back from the iconified state.
#include "platform/linux/x11/reveal_watch.h"

#include <algorithm>

namespace vesk::x11 {

namespace {

// Keeps a map from each window to the corner it was sent to, and holds readers back until those
// windows stand there or the deadline passes. revealed and moved write the map; await then repeats
// look, drop and sleep on the private connection until nothing is pending. lock_ guards the map
// and is held only for short accesses, while waiting_ is held for a whole wait, so targets can
// still change during one.
constexpr std::size_t maxPending = 4096;

} // namespace

std::unique_ptr<RevealWatch> RevealWatch::open(const std::string& displayName) {
    auto own = Connection::open(displayName);
    if (!own) {
        return nullptr;
    }
    return std::unique_ptr<RevealWatch>(new RevealWatch(std::move(own)));
}

RevealWatch::RevealWatch(std::unique_ptr<Connection> own)
    : own_(std::move(own)) {}

void RevealWatch::revealed(xcb_window_t window, Point origin) {
    std::lock_guard lock(lock_);
    // A new window that finds 4096 entries clears them all before it is added. This bounds the
    // map, and the windows cleared are no longer waited for.
    if (targets_.size() >= maxPending && targets_.count(window) == 0) {
        targets_.clear();
    }
    targets_[window] = origin;
}

void RevealWatch::moved(xcb_window_t window, Point origin) {
    std::lock_guard lock(lock_);
    // Only an existing entry is changed, so moving a window that is not coming back does not start
    // a wait for it.
    if (auto it = targets_.find(window); it != targets_.end()) {
        it->second = origin;
    }
}

std::optional<Point> RevealWatch::target(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    auto it = targets_.find(window);
    return it == targets_.end() ? std::nullopt : std::optional<Point>(it->second);
}

std::map<xcb_window_t, Point> RevealWatch::pending(std::optional<xcb_window_t> only) const {
    std::lock_guard lock(lock_);
    if (!only) {
        return targets_;
    }
    auto it = targets_.find(*only);
    if (it == targets_.end()) {
        return {};
    }
    return {*it};
}

void RevealWatch::drop(const std::map<xcb_window_t, Point>& waited,
                       const std::vector<xcb_window_t>& which) {
    std::lock_guard lock(lock_);
    for (xcb_window_t w : which) {
        auto it = targets_.find(w);
        auto asked = waited.find(w);
        // A window sent elsewhere meanwhile is awaited at its new target.
        if (it != targets_.end() && asked != waited.end() && it->second == asked->second) {
            targets_.erase(it);
        }
    }
}

void RevealWatch::watchRoot(bool on) {
    std::uint32_t mask = on ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(own_->raw(), own_->root(), XCB_CW_EVENT_MASK, &mask);
    own_->flush();
}

bool RevealWatch::awaitEvent(Deadline deadline) {
    do {
        if (own_->pollEvent()) {
            while (own_->pollEvent()) {
                // One look at the windows answers for every change so far.
            }
            return true;
        }
    } while (own_->awaitInput(deadline));
    return false;
}

void RevealWatch::await(std::optional<xcb_window_t> only, const Arrived& arrived,
                        Deadline deadline) {
    // Checked before waiting_ is taken, so a read with nothing pending does not queue behind
    // another wait or touch the connection.
    if (pending(only).empty()) {
        return;
    }
    std::lock_guard wait(waiting_);
    std::map<xcb_window_t, Point> waited = pending(only);
    if (waited.empty()) {
        return; // another wait saw them arrive
    }
    // The selection is in force before the first look: no change after it goes unseen.
    watchRoot(true);
    // Events that came up to here can be thrown away because the first look follows them. If the
    // sync fails, one look is still made but no event is waited for.
    bool watching = own_->sync(deadline) == WaitStatus::ok;
    while (own_->pollEvent()) {
    }
    for (;;) {
        drop(waited, arrived(waited, deadline));
        waited = pending(only);
        if (waited.empty()) {
            break;
        }
        if (!watching || !awaitEvent(deadline)) {
            // The windows are dropped by the targets last read, so one sent elsewhere since then
            // stays noted for the next wait.
            std::vector<xcb_window_t> late;
            for (const auto& entry : waited) {
                late.push_back(entry.first);
            }
            drop(waited, late);
            break;
        }
    }
    watchRoot(false);
}

} // namespace vesk::x11
