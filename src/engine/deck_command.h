// DeckCommand: what a hot key, a URL or a settings tile asks of the active space's deck.
#pragma once

#include <cstdint>

namespace vesk {

enum class DeckCommand : std::uint8_t {
    next,        ///< refresh, then show the next card (no wrap-around)
    previous,    ///< refresh, then show the previous card
    moveUp,      ///< move the current card one place towards the front; the strip flashes
    moveDown,    ///< move the current card one place towards the back; the strip flashes
    merge,       ///< join the current card and the next one
    cycleLayout, ///< the current card's next layout
    split,       ///< give the current card's last window a card of its own
};

} // namespace vesk
