// The coordinate flip and screen identity shared by enumeration, spaces and placement.
#include "windowsystem/screen_geometry.h"

#include <algorithm>

namespace vesk {

double primaryTop(const std::vector<Screen>& screens) {
    return screens.empty() ? 0 : screens.front().frame.maxY();
}

Rect flipRect(const Rect& rect, double top) {
    // With top 900, a rectangle at y 100 and 200 high has maxY 300 and lands at y 600; flipping
    // that again gives 900 - 800 = 100.
    return {rect.minX(), top - rect.maxY(), rect.width, rect.height};
}

bool sameScreen(const Screen& a, const Screen& b) {
    if (a.displayNumber && b.displayNumber) {
        return *a.displayNumber == *b.displayNumber;
    }
    // Also reached when only one side has a number; such a pair then has to be equal as a whole.
    return a == b;
}

std::optional<Screen> currentScreen(const Screen& screen, const std::vector<Screen>& screens) {
    auto match = std::find_if(screens.begin(), screens.end(),
                              [&](const Screen& s) { return sameScreen(s, screen); });
    return match == screens.end() ? std::nullopt : std::optional<Screen>(*match);
}

} // namespace vesk
