// Turning a deck into saved cards, and regrouping a fresh deck after saved cards.
#pragma once

#include "model/card.h"
#include "model/deck.h"
#include "persistence/saved_card.h"
#include "persistence/window_key.h"

#include <vector>

namespace vesk {

/// The deck's cards as saved cards, in deck order. Windows without a key are left out, and a
/// card left with no window is not saved; a neutral split is saved as absent.
std::vector<SavedCard> savedCards(const Deck& deck, const WindowKeys& keys);

/// Regroups lone windows into the saved multi-window cards (same title first, then same
/// application), gives lone windows their saved places, orders the cards after the saved ones
/// and keeps the card of the current card's first window on screen. Windows already in cards of
/// two or more are never regrouped; windows without a key are ignored.
void restore(Deck& deck, const std::vector<SavedCard>& saved, const WindowKeys& keys);

/// The deck's cards sorted after the saved cards they match (unmatched cards last, relative
/// order kept otherwise), each matched card taking the own spacing of its saved card. Used by
/// `restore`; the deck itself is unchanged.
std::vector<Card> ordered(const Deck& deck, const std::vector<SavedCard>& saved,
                          const WindowKeys& keys);

} // namespace vesk
