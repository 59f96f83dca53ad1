// Window numbers that outlive the reuse of X window ids.
#include "platform/linux/x11/window_numbers.h"

#include <limits>

namespace vesk::x11 {

WindowNumbers::WindowNumbers(std::function<unsigned int()> answered)
    : answered_(std::move(answered)) {}

WindowNumber WindowNumbers::number(xcb_window_t window) {
    const unsigned int answered = answered_ ? answered_() : 0;
    std::lock_guard lock(lock_);
    if (auto it = numbers_.find(window); it != numbers_.end()) {
        return it->second.number;
    }
    WindowNumber number = window;
    if (window >= firstReissued || !used_.insert(window).second) {
        number = next_++;
    }
    numbers_[window] = Named{number, answered};
    windows_[number] = window;
    return number;
}

std::optional<xcb_window_t> WindowNumbers::window(WindowNumber number) {
    std::lock_guard lock(lock_);
    if (auto it = windows_.find(number); it != windows_.end()) {
        auto named = numbers_.find(it->second);
        if (named != numbers_.end() && named->second.gone) {
            return std::nullopt;
        }
        return it->second;
    }
    if (number >= firstReissued || number == XCB_WINDOW_NONE || !used_.insert(number).second) {
        return std::nullopt;
    }
    // An id never named before is the number it would have been given. The caller knew the
    // window without a reply of ours, so no creation seen later can be older than its name.
    numbers_[number] = Named{number, std::numeric_limits<unsigned int>::max()};
    windows_[number] = number;
    return number;
}

void WindowNumbers::retire(xcb_window_t window) {
    std::lock_guard lock(lock_);
    auto it = numbers_.find(window);
    if (it == numbers_.end()) {
        return;
    }
    windows_.erase(it->second.number);
    numbers_.erase(it);
}

void WindowNumbers::markGone(xcb_window_t window) {
    std::lock_guard lock(lock_);
    if (auto it = numbers_.find(window); it != numbers_.end()) {
        it->second.gone = true;
    }
}

bool WindowNumbers::gone(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    auto it = numbers_.find(window);
    return it != numbers_.end() && it->second.gone;
}

void WindowNumbers::created(xcb_window_t window, unsigned int sequence) {
    std::lock_guard lock(lock_);
    auto it = numbers_.find(window);
    if (it == numbers_.end() || it->second.answered > sequence) {
        return;
    }
    windows_.erase(it->second.number);
    numbers_.erase(it);
}

} // namespace vesk::x11
