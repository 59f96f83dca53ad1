// Bringing parked windows back: the restore walk, used when pausing or quitting and when an
// application stops being managed; pausing and resuming.
#include "engine/controller.h"
#include "windowsystem/screen_geometry.h"

namespace vesk {

void Controller::unpark(const std::function<bool(WindowNumber)>& predicate) {
    const std::vector<Screen> screens = platform_.screens.screens();
    const double top = primaryTop(screens);
    for (const auto& [space, deck] : decks_) {
        // A space whose screen was disconnected comes back on the managed screen, or on the
        // primary screen when that one went too.
        std::optional<Screen> target;
        if (auto remembered = spaceScreen_.find(space); remembered != spaceScreen_.end()) {
            target = currentScreen(remembered->second, screens);
        }
        if (!target) {
            target = currentScreen(windows_.display, screens);
        }
        if (!target && !screens.empty()) {
            target = screens.front();
        }
        const Rect usable = target ? target->visibleFrame : windows_.display.visibleFrame;
        const Rect rect{usable.minX(), top - usable.maxY(), usable.width, usable.height};
        const auto shown = visible_.find(space);
        for (const Card& card : deck.cards) {
            const std::vector<Rect> slots = windowFrames(card, rect);
            for (std::size_t i = 0; i < slots.size(); ++i) {
                const WindowNumber window = card.windows[i];
                if (shown != visible_.end() && shown->second.contains(window)) {
                    continue;
                }
                if (!predicate(window)) {
                    continue;
                }
                place(window, slots[i]);
            }
        }
    }
}

void Controller::restoreAll() {
    unpark([](WindowNumber) { return true; });
    for (const auto& [space, deck] : decks_) {
        const std::vector<WindowNumber> all = deck.allWindows();
        visible_[space] = std::set<WindowNumber>(all.begin(), all.end());
    }
}

void Controller::setPaused(bool paused) {
    if (paused_ == paused) {
        return;
    }
    if (paused) {
        restoreAll();
        paused_ = true;
    } else {
        paused_ = false;
        sync();
    }
}

} // namespace vesk
