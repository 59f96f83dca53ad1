// A deck: the ordered cards of one desktop space and the index of the card on screen.
#pragma once

#include "model/card.h"
#include "model/ids.h"

#include <iosfwd>
#include <optional>
#include <vector>

namespace vesk {

/// Every mutating operation returns true when it changed the deck; callers save and present
/// only then. With cards present, `current` is a valid index after every operation; an empty
/// deck has `current` 0.
struct Deck {
    std::vector<Card> cards;
    int current = 0;

    /// All windows, card by card in deck order, each card's in slot order.
    std::vector<WindowNumber> allWindows() const;

    /// True when `current` is a valid index into `cards`.
    bool hasCurrent() const;

    /// Index of the first card holding the window.
    std::optional<int> cardIndex(WindowNumber window) const;

    /// Folds the current managed windows of the space into the deck: vanished windows leave,
    /// new ones get single-window cards right after the current card, focus picks the card.
    void sync(const std::vector<WindowNumber>& present, std::optional<WindowNumber> focused);

    bool mergeWithNext();
    bool cycleLayout();
    bool split();
    bool arrange(WindowNumber window, Layout layout, int slot);
    bool moveWindow(WindowNumber window, int toCard);
    bool detach(WindowNumber window);
    bool absorb(int index, int at);

    friend bool operator==(const Deck&, const Deck&) = default;
};

/// A compact one-line description, e.g. `[[1,2] sideBySide (0.6, 0.5)] *[3] full`, so that a
/// failing test reads as a clear difference.
std::ostream& operator<<(std::ostream& out, const Deck& deck);

} // namespace vesk
