// Bringing parked windows back: the restore walk, used when pausing or quitting and when an
// application stops being managed.
#include "engine/controller.h"
#include "windowsystem/screen_geometry.h"

namespace vesk {

void Controller::unpark(const std::function<bool(WindowNumber)>& predicate) {
    const std::vector<Screen> screens = platform_.screens.screens();
    const double top = primaryTop(screens);
    for (const auto& [space, deck] : decks) {
        // A space whose screen was disconnected comes back on the managed screen, or on the
        // primary screen when that one went too.
        std::optional<Screen> target;
        if (auto remembered = spaceScreen.find(space); remembered != spaceScreen.end()) {
            target = currentScreen(remembered->second, screens);
        }
        if (!target) {
            target = currentScreen(windows.display, screens);
        }
        if (!target && !screens.empty()) {
            target = screens.front();
        }
        const Rect usable = target ? target->visibleFrame : windows.display.visibleFrame;
        const Rect rect{usable.minX(), top - usable.maxY(), usable.width, usable.height};
        const auto shown = visible.find(space);
        for (const Card& card : deck.cards) {
            const std::vector<Rect> slots = windowFrames(card, rect);
            for (std::size_t i = 0; i < slots.size(); ++i) {
                const WindowNumber window = card.windows[i];
                if (shown != visible.end() && shown->second.contains(window)) {
                    continue;
                }
                if (!predicate(window)) {
                    continue;
                }
                place(window, slots[i], std::nullopt, false, false);
            }
        }
    }
}

void Controller::restoreAll() {
    unpark([](WindowNumber) { return true; });
    for (const auto& [space, deck] : decks) {
        const std::vector<WindowNumber> all = deck.allWindows();
        visible[space] = std::set<WindowNumber>(all.begin(), all.end());
    }
}

} // namespace vesk
