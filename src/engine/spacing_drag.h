// The rules of a spacing drag in grab mode: how far a drag moves a card's gap or margins, the
// limits that keep the card usable, and the value label.
#pragma once

#include "model/card.h"
#include "model/geometry.h"
#include "model/spacing_zone.h"

#include <optional>
#include <string>

namespace vesk {

/// The current card's effective spacing when a spacing drag began: the gap, and the horizontal
/// (width) and vertical (height) margins.
struct SpacingStart {
    double gap = 0;
    Size margin;
    friend bool operator==(const SpacingStart&, const SpacingStart&) = default;
};

/// Upper limit of a gap, for a card's own and the global one.
inline constexpr double maximumGap = 80;
/// Upper limit of the global margins.
inline constexpr double maximumGlobalMargin = 120;
/// A spacing drag always leaves the card an inner area at least this large (when the screen
/// allows it).
inline constexpr Size minimumInnerArea{240, 160};

/// The nearest whole point, halves away from zero (never negative zero).
double wholePoints(double value);

/// The largest own margins a card may have on the usable area `area`: half of what leaves the
/// least inner area, at least 0 (width: horizontal, height: vertical).
Size cardMarginLimits(const Rect& area);

/// Brings a card's own gap and margins that came from elsewhere (a hand-edited groups file)
/// into what a spacing drag can set on `area`: gap 0 ... 80, margins 0 ... cardMarginLimits.
/// A horizontal margin standing in for an absent vertical one that would exceed the vertical
/// limit gets that limit as the card's own vertical margin.
void limitCardSpacing(Card& card, const Rect& area);

/// One move of a spacing drag: sets the card's own gap, or its margin and marginY, from the
/// drag's start values and `grow` (the drag distance in the zone's growing direction), within
/// the limits for the usable area `area`. Returns the label to show; absent, with the card
/// unchanged, when the area leaves no room to scale margins in.
std::optional<std::string> adjustCardSpacing(Card& card, const SpacingZone::Kind& kind, Vector grow,
                                             const SpacingStart& start, const Rect& area);

} // namespace vesk
