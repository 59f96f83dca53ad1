// The user's commands on the active space's deck, the gestures' begin and end, and the one rule
// of which screen they work on.
#include "engine/controller.h"

#include <utility>

namespace vesk {

void Controller::aimUnlessHolding(const std::optional<Screen>& preferred) {
    if (holding_) {
        return;
    }
    if (preferred) {
        aim(preferred);
    } else {
        aimAtPointer();
    }
}

bool Controller::run(DeckCommand command) {
    switch (command) {
    case DeckCommand::next:
    case DeckCommand::previous:
        refresh();
        return step(command == DeckCommand::next ? 1 : -1);
    case DeckCommand::moveUp:
        return reorder(-1);
    case DeckCommand::moveDown:
        return reorder(1);
    case DeckCommand::merge:
        return changeDeck([](Deck& deck) { return deck.mergeWithNext(); });
    case DeckCommand::cycleLayout:
        return changeDeck([](Deck& deck) { return deck.cycleLayout(); });
    case DeckCommand::split:
        return changeDeck([](Deck& deck) { return deck.split(); });
    }
    return false;
}

bool Controller::reorder(int delta) {
    const bool moved = changeDeck([delta](Deck& deck) {
        const int count = static_cast<int>(deck.cards.size());
        const int i = deck.current;
        const int j = i + delta;
        if (i < 0 || i >= count || j < 0 || j >= count) {
            return false;
        }
        std::swap(deck.cards[static_cast<std::size_t>(i)], deck.cards[static_cast<std::size_t>(j)]);
        deck.current = j;
        return true;
    });
    // The user always sees where the card went, also when it could not move.
    flashStrip();
    return moved;
}

void Controller::beginGesture() {
    aimAtPointer();
    stripHide_.cancel();
    if (const auto space = refresh()) {
        showStrip(*space);
    }
}

void Controller::endGesture() {
    if (!holding_) {
        strip_.hide();
    }
}

} // namespace vesk
