// Pure geometry of the write side: where a parked window goes and when a placed one is
// re-centred.
#pragma once

#include "model/geometry.h"

#include <optional>
#include <vector>

namespace vesk {

/// The window size assumed for choosing a park corner when the window's size is not known;
/// large enough to overlap any neighbouring screen it could reach.
inline constexpr Size unknownParkSize{8000, 8000};

/// True when every coordinate is a finite number: a frame a window system reports otherwise is
/// no frame at all.
bool isFinite(const Rect& rect);

/// The area two rectangles share; 0 when they do not overlap.
double overlapArea(const Rect& a, const Rect& b);

/// The top-left corner that parks a window of size `window` off `display` (top-left origin),
/// leaving a 1 x 1 point corner on the display's bottom edge: hanging off the bottom-right
/// corner, unless hanging off the bottom-left corner covers strictly less of the `others`
/// screens.
Point parkTarget(const Rect& display, const std::vector<Rect>& others, Size window);

/// Where to move a window that was sized to `target` but ended up `actual`: centred on the
/// target when the application kept it more than one point larger in either direction,
/// otherwise absent (left where it is).
std::optional<Point> recenteredOrigin(const Rect& target, Size actual);

} // namespace vesk
