// Conversion between the global top-left-origin coordinates and the screens' bottom-left ones.
#pragma once

#include "model/geometry.h"
#include "platform/screens.h"

namespace vesk {

/// H of the conversion: the maximum y of the primary (first) screen's frame, 0 without screens.
inline double primaryScreenTop(Screens& screens) {
    const std::vector<Screen> all = screens.screens();
    return all.empty() ? 0 : all.front().frame.maxY();
}

/// A rectangle in the other convention: x stays, y becomes top − maxY. Its own inverse.
constexpr Rect flipped(const Rect& r, double top) {
    return {r.x, top - r.maxY(), r.width, r.height};
}

/// A point in the other convention: y becomes top − y.
constexpr Point flipped(Point p, double top) {
    return {p.x, top - p.y};
}

} // namespace vesk
