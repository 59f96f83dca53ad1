// Card construction, the card-frame rule and printing of cards.
#include "model/card.h"

#include <ostream>
#include <utility>

namespace vesk {

// Builds cards whose layout fits their windows, then works out the spacing and slot rectangles
// they are shown with, and prints them. The constructor accepts a requested layout only if it has
// one slot per window, so three windows with a two-slot layout get the default for three. The
// frame computation first resolves the spacing and then chooses between the card's place and its
// own layout.
Card::Card(std::vector<WindowNumber> windows, std::optional<Layout> layout)
    : windows(std::move(windows))
    , layout(Layout::full) {
    // Counts through the member, because the parameter of the same name has already been moved
    // from.
    const int count = static_cast<int>(this->windows.size());
    this->layout = layout && layout->slotCount() == count ? *layout : Layout::defaultLayout(count);
}

Spacing effectiveSpacing(const Card& card, const Spacing& global) {
    return Spacing{
        card.gap.value_or(global.gap),
        card.margin.value_or(global.margin),
        card.marginY ? *card.marginY : (card.margin ? *card.margin : global.marginY),
    };
}

std::vector<Rect> frames(const Card& card, const Rect& in, const Spacing& global) {
    const auto [gap, margin, marginY] = effectiveSpacing(card, global);
    // A place counts only for a single window and a slot that exists in its layout; otherwise the
    // card's own layout is used, so the index below stays in range.
    if (card.windows.size() == 1 && card.place && card.place->slot >= 0 &&
        card.place->slot < card.place->layout.slotCount()) {
        // The whole placed layout is computed with the neutral split, not the card's, and just the
        // chosen slot is returned.
        const auto slots = card.place->layout.frames(in, gap, margin, marginY, neutralSplit);
        return {slots[static_cast<std::size_t>(card.place->slot)]};
    }
    return card.layout.frames(in, gap, margin, marginY, card.split);
}

std::ostream& operator<<(std::ostream& out, const Card& card) {
    out << "[";
    for (std::size_t i = 0; i < card.windows.size(); ++i) {
        out << (i == 0 ? "" : ",") << card.windows[i];
    }
    out << "] " << card.layout;
    if (card.split != neutralSplit) {
        out << " " << card.split;
    }
    printOwnSpacing(out, card.gap, card.margin, card.marginY, card.place);
    return out;
}

void printOwnSpacing(std::ostream& out, const std::optional<double>& gap,
                     const std::optional<double>& margin, const std::optional<double>& marginY,
                     const std::optional<Card::Place>& place) {
    if (gap) {
        out << " gap " << *gap;
    }
    if (margin) {
        out << " margin " << *margin;
    }
    if (marginY) {
        out << " marginY " << *marginY;
    }
    if (place) {
        out << " place " << *place;
    }
}

std::ostream& operator<<(std::ostream& out, const Card::Place& place) {
    return out << "(" << place.layout << ", " << place.slot << ")";
}

std::ostream& operator<<(std::ostream& out, const Spacing& spacing) {
    return out << "(gap " << spacing.gap << ", margin " << spacing.margin << ", marginY "
               << spacing.marginY << ")";
}

} // namespace vesk
