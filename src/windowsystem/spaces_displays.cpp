// Spaces and screens: the active space of the managed display, its persistent key, which
// screen a window or the pointer is on, which screen may be managed, and the coordinate flip.
#include "windowsystem/placement_geometry.h"
#include "windowsystem/screen_geometry.h"
#include "windowsystem/window_server.h"

#include <algorithm>

namespace vesk {

std::optional<DisplaySpaces> WindowServer::displaySpaces() const {
    const std::optional<std::vector<DisplaySpaces>> displays = platform_.spaces.displays();
    if (!display.displayNumber) {
        return std::nullopt;
    }
    auto id = platform_.spaces.displayId(*display.displayNumber);
    if (!id || !displays) {
        return std::nullopt;
    }
    // An entry with the managed display's own id wins, wherever it stands in the list.
    for (const DisplaySpaces& entry : *displays) {
        if (entry.displayId == *id) {
            return entry;
        }
    }
    // No entry carries the id. The first one stands in only when display is the primary screen; on
    // another screen it could describe the wrong display, so the result is absent and
    // activeSpace() falls back to the platform's own answer.
    const std::vector<Screen> screens = platform_.screens.screens();
    if (!screens.empty() && sameScreen(display, screens.front()) && !displays->empty()) {
        return displays->front();
    }
    return std::nullopt;
}

SpaceId WindowServer::activeSpace() const {
    if (auto entry = displaySpaces()) {
        return entry->current;
    }
    return platform_.spaces.activeSpace();
}

std::optional<std::string> WindowServer::activeSpaceKey() const {
    const SpaceId space = activeSpace();
    auto entry = displaySpaces();
    if (!entry) {
        return std::nullopt;
    }
    // activeSpace() and this method each ask the platform for the displays, so the space may be
    // missing from the entry read here; there is then no key.
    auto match = std::find(entry->spaces.begin(), entry->spaces.end(), space);
    if (match == entry->spaces.end()) {
        return std::nullopt;
    }
    // The index counts from zero: with spaces 4, 7, 9 and 7 active, the key is "1" on the primary
    // screen and the display id followed by "/1" on another.
    const std::string index = std::to_string(match - entry->spaces.begin());
    const std::vector<Screen> screens = platform_.screens.screens();
    if ((!screens.empty() && sameScreen(display, screens.front())) || entry->displayId.empty()) {
        return index;
    }
    return entry->displayId + "/" + index;
}

Rect WindowServer::axRect(const Rect& rect) const {
    return flipRect(rect, primaryTop(platform_.screens.screens()));
}

std::optional<Screen> WindowServer::screenCovering(const Rect& rect) const {
    const std::vector<Screen> screens = platform_.screens.screens();
    if (screens.empty()) {
        return std::nullopt;
    }
    const double top = primaryTop(screens);
    std::size_t best = 0;
    // The first screen seeds the search and only a strictly larger area replaces it, so a window
    // split evenly between two screens goes to the earlier one. Screen frames are flipped because
    // rect has a top-left origin.
    double bestArea = overlapArea(rect, flipRect(screens.front().frame, top));
    for (std::size_t i = 1; i < screens.size(); ++i) {
        const double area = overlapArea(rect, flipRect(screens[i].frame, top));
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return bestArea > 0 ? std::optional<Screen>(screens[best]) : std::nullopt;
}

std::optional<Screen> WindowServer::screenOfWindow(WindowNumber window) const {
    auto frame = knownFrame(window);
    return frame ? screenCovering(*frame) : std::nullopt;
}

std::optional<Screen> WindowServer::screen(WindowNumber window) const {
    return owners_.contains(window) ? screenOfWindow(window) : std::nullopt;
}

std::optional<Screen> WindowServer::focusedScreen(ProcessId pid) const {
    auto window = focusedWindow(pid);
    return window ? screenOfWindow(*window) : std::nullopt;
}

std::optional<Screen> WindowServer::mouseScreen() const {
    const Point pointer = platform_.screens.pointerLocation();
    // The pointer test of unflipped coordinates: the left and top edges belong to a screen,
    // the right and bottom edges do not.
    for (const Screen& screen : platform_.screens.screens()) {
        const Rect& f = screen.frame;
        // With screens stacked at y 0 to 800 and 800 to 1600, a pointer at y 800 is on the lower
        // one only, so a shared edge never matches twice.
        if (pointer.x >= f.minX() && pointer.x < f.maxX() && pointer.y > f.minY() &&
            pointer.y <= f.maxY()) {
            return screen;
        }
    }
    return std::nullopt;
}

Screen WindowServer::managed(const std::optional<Screen>& wished) const {
    const std::vector<Screen> screens = platform_.screens.screens();
    const Screen primary = screens.empty() ? Screen{} : screens.front();
    const auto listed = platform_.spaces.displays();
    // A list the platform does not give counts as no displays, which leads to the primary screen.
    const std::size_t displays = listed ? listed->size() : 0;
    if (displays < 2 || !wished) {
        return primary;
    }
    // This returns the screen's entry from the fresh list, not the wished copy, whose frame may be
    // out of date; a detached screen gives the primary.
    return currentScreen(*wished, screens).value_or(primary);
}

Screen WindowServer::managedAtPointer() const {
    const auto listed = platform_.spaces.displays();
    const bool several = listed && listed->size() >= 2;
    return managed(several ? mouseScreen() : std::nullopt);
}

std::vector<Rect> WindowServer::otherScreenFrames(const std::vector<Screen>& screens,
                                                  double top) const {
    std::vector<Rect> others;
    for (const Screen& screen : screens) {
        // The managed display must not count against its own park corners. The caller passes the
        // top it also flips display with, so that all the rectangles share one coordinate system.
        if (!sameScreen(screen, display)) {
            others.push_back(flipRect(screen.frame, top));
        }
    }
    return others;
}

} // namespace vesk
