// Conversions between the bottom-left origin of screens and the top-left origin of windows.
#pragma once

#include "model/geometry.h"
#include "platform/screens.h"

#include <vector>

namespace vesk {

/// maxY of the primary (first) screen's frame: the top edge in bottom-left coordinates; 0
/// without screens.
double primaryTop(const std::vector<Screen>& screens);

/// x stays, y becomes top - maxY, size stays. Its own inverse for the same top.
Rect flipRect(const Rect& rect, double top);

} // namespace vesk
