// The simulated screen list and pointer.
#include "platform/sim/sim_screens.h"

namespace vesk::sim {

// Answers from the desktop's state at the moment of each call, so a scripted change shows in the
// next one; only the pointer read count is kept here.
SimScreens::SimScreens(SimDesktop& desktop)
    : desktop_(desktop) {}

std::vector<Screen> SimScreens::screens() {
    return desktop_.read([](const SimDesktopState& s) {
        std::vector<Screen> result;
        for (const SimScreen& x : s.screens) {
            Screen screen{x.frame, x.visibleFrame, std::nullopt, x.name};
            // The number is left out, not passed as 0, when the screen has none.
            if (x.hasDisplayNumber) {
                screen.displayNumber = x.displayNumber;
            }
            result.push_back(std::move(screen));
        }
        return result;
    });
}

Point SimScreens::pointerLocation() {
    ++pointerReads_;
    return desktop_.read([](const SimDesktopState& s) { return s.pointer; });
}

} // namespace vesk::sim
