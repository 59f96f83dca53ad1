// Conversions between the bottom-left origin of screens and the top-left origin of windows.
#pragma once

#include "model/geometry.h"
#include "platform/screens.h"

#include <optional>
#include <vector>

namespace vesk {

/// maxY of the primary (first) screen's frame: the top edge in bottom-left coordinates; 0
/// without screens.
double primaryTop(const std::vector<Screen>& screens);

/// x stays, y becomes top - maxY, size stays. Its own inverse for the same top.
Rect flipRect(const Rect& rect, double top);

/// Whether a and b are the same screen: by display number when both have one, so that a screen
/// whose usable area changed (a panel appeared) is still itself; by equality otherwise.
bool sameScreen(const Screen& a, const Screen& b);

/// The entry of screens that is the same screen as `screen`, as it is now.
std::optional<Screen> currentScreen(const Screen& screen, const std::vector<Screen>& screens);

} // namespace vesk
