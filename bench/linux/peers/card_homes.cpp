/*
 * Remembers where windows stood when their side was shown and later counts those that stand
 * elsewhere. Both sides have to be taken before the rest is worked out, because the rest is
 * whatever neither list holds. The count reads each frame from the server again.
 */
#include "card_homes.h"

#include "windowsystem/placement_geometry.h"

#include <algorithm>
#include <cmath>

namespace vesk::bench {

namespace {

const Rect screen{0, 0, 1440, 900};

bool near(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2 &&
           std::abs(a.width - b.width) <= 2 && std::abs(a.height - b.height) <= 2;
}

} // namespace

bool parkedFrame(const Rect& frame) {
    // An area of 9 allows a corner of 3 by 3; a strip of 1 by 10 already counts as on screen.
    return overlapArea(frame, screen) <= 9;
}

void CardHomes::take(test::XProbe& probe, int side, const std::vector<xcb_window_t>& windows) {
    auto& homes = homes_[static_cast<std::size_t>(side)];
    homes.clear();
    for (xcb_window_t window : windows) {
        auto frame = probe.frame(window);
        // Parked or unreadable windows are left out, so a side can end with fewer homes than
        // windows given.
        if (frame && !parkedFrame(*frame)) {
            homes.emplace_back(window, *frame);
        }
    }
}

void CardHomes::parkTheRest(const std::vector<xcb_window_t>& all) {
    parkedAlways_.clear();
    for (xcb_window_t window : all) {
        auto home = [window](const auto& entry) { return entry.first == window; };
        if (std::none_of(homes_[0].begin(), homes_[0].end(), home) &&
            std::none_of(homes_[1].begin(), homes_[1].end(), home)) {
            parkedAlways_.push_back(window);
        }
    }
}

int CardHomes::misplaced(test::XProbe& probe, int side) const {
    int wrong = 0;
    for (std::size_t each = 0; each < homes_.size(); ++each) {
        const bool shown = static_cast<int>(each) == side;
        for (const auto& [window, home] : homes_[each]) {
            auto frame = probe.frame(window);
            // The test for a missing frame comes first, so an empty one is never dereferenced.
            wrong += !frame || (shown ? !near(*frame, home) : !parkedFrame(*frame));
        }
    }
    for (xcb_window_t window : parkedAlways_) {
        auto frame = probe.frame(window);
        wrong += !frame || !parkedFrame(*frame);
    }
    return wrong;
}

} // namespace vesk::bench
