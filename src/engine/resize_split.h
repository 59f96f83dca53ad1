// The split point that follows the edge a user dragged when resizing one window of a card.
#pragma once

#include "model/card.h"
#include "model/geometry.h"

#include <cstddef>
#include <optional>

namespace vesk {

/// Limits of the split point of the two-dimensional layouts.
inline constexpr double minimumSplit = 0.15;
inline constexpr double maximumSplit = 0.85;
/// Limits of the column boundaries (fractions of the width left for windows) and the least
/// distance between them.
inline constexpr double minimumBoundary = 0.1;
inline constexpr double maximumBoundary = 0.9;
inline constexpr double boundaryDistance = 0.1;
/// How far an edge may be from its slot's edge and still count as not moved, in points.
inline constexpr double edgeTolerance = 1;

/// The split the card gets when its window at `index` now has the frame `actual`, in the
/// usable area `area` laid out with `spacing` (the card's effective values). Edges that meet
/// the inner area's border leave their axis unchanged. Absent when the window has no slot or
/// the area leaves no room to measure against (the split would not be a number).
std::optional<Point> splitAfterResize(const Card& card, std::size_t index, const Rect& actual,
                                      const Rect& area, const Spacing& spacing);

} // namespace vesk
