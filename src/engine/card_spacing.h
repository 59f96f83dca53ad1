// The spacing that applies to one card: its own values, else the controller's global ones.
#pragma once

#include "model/card.h"

namespace vesk {

/// The gap, horizontal and vertical margins a card is laid out with. A card's own horizontal
/// margin also stands in for its vertical one, ahead of the global vertical margin.
inline Spacing effectiveSpacing(const Card& card, const Spacing& global) {
    return Spacing{
        card.gap.value_or(global.gap),
        card.margin.value_or(global.margin),
        card.marginY ? *card.marginY : (card.margin ? *card.margin : global.marginY),
    };
}

} // namespace vesk
