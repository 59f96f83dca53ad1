// The deck operations that regroup windows, and the compact printing of a deck.
#include "model/deck.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <unordered_set>

namespace vesk {

namespace {

// Regroups windows among the cards of a deck while keeping the current index on a sensible card.
// Operations check their conditions first and return false before touching anything, so a refused
// call leaves the deck as it was. Those that insert or erase cards then correct the index for the
// shift or look it up again by window. Cards whose set of windows changes get a layout for the new
// count, usually with a neutral split. Printing marks the current card with a star.
bool contains(const std::vector<WindowNumber>& windows, WindowNumber window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

Card single(WindowNumber window) {
    return Card({window});
}

} // namespace

std::vector<WindowNumber> Deck::allWindows() const {
    std::vector<WindowNumber> result;
    for (const Card& card : cards) {
        result.insert(result.end(), card.windows.begin(), card.windows.end());
    }
    return result;
}

std::optional<int> Deck::cardIndex(WindowNumber window) const {
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (contains(cards[i].windows, window)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

bool Deck::hasCurrent() const {
    return current >= 0 && current < static_cast<int>(cards.size());
}

// Works in a fixed order: drop vanished windows and emptied cards, repair the index, insert the
// arrivals, then apply the focus. The focus comes last so that it can select a card that has just
// been added.
void Deck::sync(const std::vector<WindowNumber>& present, std::optional<WindowNumber> focused) {
    const std::unordered_set<WindowNumber> live(present.begin(), present.end());

    std::vector<Card> kept;
    kept.reserve(cards.size() + present.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (static_cast<int>(i) == current) {
            // Remembers where the current card will land among the kept ones. If that card is
            // emptied, the same position goes to the next surviving card: with current 1 of three
            // cards and the middle one gone, k is 1, the former third card.
            k = kept.size();
        }
        Card& card = cards[i];
        std::erase_if(card.windows, [&](WindowNumber w) { return !live.contains(w); });
        const int count = static_cast<int>(card.windows.size());
        if (count == 0) {
            continue;
        }
        // A place has meaning only for a single-window card.
        if (count > 1) {
            card.place.reset();
        }
        if (count != card.layout.slotCount()) {
            const Layout fitting = Layout::defaultLayout(count);
            if (fitting != card.layout) {
                card.split = neutralSplit;
            }
            card.layout = fitting;
        }
        kept.push_back(std::move(card));
    }
    cards = std::move(kept);
    // When the current card and all after it vanished, k equals the number of kept cards, so it is
    // pulled back to the last one.
    current = cards.empty() ? 0 : std::min(static_cast<int>(k), static_cast<int>(cards.size()) - 1);

    std::unordered_set<WindowNumber> known;
    for (const Card& card : cards) {
        known.insert(card.windows.begin(), card.windows.end());
    }
    std::vector<Card> arrivals;
    for (const WindowNumber window : present) {
        // insert() also skips a window listed twice, so it gets a single card.
        if (known.insert(window).second) {
            arrivals.push_back(single(window));
        }
    }
    // An empty deck has no current card to insert after, and current + 1 would point past its end.
    // Otherwise the arrivals land behind the current card, so its index stays right.
    const auto at = cards.empty() ? cards.begin() : cards.begin() + current + 1;
    cards.insert(at, std::make_move_iterator(arrivals.begin()),
                 std::make_move_iterator(arrivals.end()));

    if (focused) {
        if (const auto index = cardIndex(*focused)) {
            current = *index;
        }
    }
}

bool Deck::mergeWithNext() {
    if (!hasCurrent() || current + 1 >= static_cast<int>(cards.size())) {
        return false;
    }
    const auto here = static_cast<std::size_t>(current);
    const Card& first = cards[here];
    const Card& second = cards[here + 1];
    if (first.windows.size() + second.windows.size() > 4) {
        return false;
    }
    std::vector<WindowNumber> windows = first.windows;
    windows.insert(windows.end(), second.windows.begin(), second.windows.end());
    // The merged card starts with a neutral split and no place; only the spacing of the first card
    // is carried over. Since first refers into the deck, it has to be read before the slot is
    // overwritten below.
    Card merged(std::move(windows));
    merged.gap = first.gap;
    merged.margin = first.margin;
    merged.marginY = first.marginY;
    cards[here] = std::move(merged);
    cards.erase(cards.begin() + current + 1);
    return true;
}

bool Deck::cycleLayout() {
    if (!hasCurrent()) {
        return false;
    }
    Card& card = cards[static_cast<std::size_t>(current)];
    const Layout next = card.layout.alternate();
    // A layout that is its own alternate has nothing to cycle to.
    if (next == card.layout) {
        return false;
    }
    // The split is dropped when entering or leaving columns; between other layouts it is kept.
    if (card.layout == Layout::columns || next == Layout::columns) {
        card.split = neutralSplit;
    }
    card.layout = next;
    return true;
}

bool Deck::split() {
    if (!hasCurrent() || cards[static_cast<std::size_t>(current)].windows.size() < 2) {
        return false;
    }
    // A copy is needed because erasing the card destroys its window list. The index is not
    // changed, so it ends up on the card of the first window.
    const std::vector<WindowNumber> windows = cards[static_cast<std::size_t>(current)].windows;
    std::vector<Card> singles;
    singles.reserve(windows.size());
    for (const WindowNumber window : windows) {
        singles.push_back(single(window));
    }
    const auto at = cards.erase(cards.begin() + current);
    cards.insert(at, singles.begin(), singles.end());
    return true;
}

bool Deck::arrange(WindowNumber window, Layout layout, int slot) {
    if (!hasCurrent()) {
        return false;
    }
    Card& card = cards[static_cast<std::size_t>(current)];
    if (!contains(card.windows, window)) {
        return false;
    }
    slot = std::max(slot, 0);

    if (card.windows.size() == 1) {
        if (layout == Layout::full) {
            if (!card.place) {
                return false;
            }
            card.place.reset();
            return true;
        }
        // Slots beyond the layout are limited to its last one: slot 9 in a four-slot layout
        // becomes 3.
        const Card::Place place{layout, std::min(slot, layout.slotCount() - 1)};
        if (card.place == place) {
            return false;
        }
        card.place = place;
        return true;
    }

    if (static_cast<int>(card.windows.size()) != layout.slotCount()) {
        return false;
    }
    std::vector<WindowNumber> order = card.windows;
    // The window is taken out before the slot is applied, so the slot is its final position.
    // Moving 1 to slot 2 in [1,2,3] gives [2,3] and then [2,3,1]; a larger slot also puts it last.
    order.erase(std::find(order.begin(), order.end(), window));
    const auto at = std::min(static_cast<std::size_t>(slot), order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), window);
    if (order == card.windows && layout == card.layout) {
        return false;
    }
    card.windows = std::move(order);
    if (layout != card.layout) {
        card.layout = layout;
        card.split = neutralSplit;
    }
    return true;
}

bool Deck::moveWindow(WindowNumber window, int toCard) {
    const auto source = cardIndex(window);
    const int count = static_cast<int>(cards.size());
    if (!source || toCard < 0 || toCard >= count || toCard == *source ||
        cards[static_cast<std::size_t>(toCard)].windows.size() > 3) {
        return false;
    }

    // The anchor is a window whose card should be current afterwards. Another window of the
    // current card keeps that card on screen; if the moved window was alone there, the view
    // follows it to its target.
    WindowNumber anchor = window;
    if (hasCurrent()) {
        for (const WindowNumber w : cards[static_cast<std::size_t>(current)].windows) {
            if (w != window) {
                anchor = w;
                break;
            }
        }
    }

    Card& target = cards[static_cast<std::size_t>(toCard)];
    target.windows.push_back(window);
    target.layout = Layout::defaultLayout(static_cast<int>(target.windows.size()));
    target.split = neutralSplit;
    target.place.reset();

    // The source card is handled after the target, because erasing it shifts later cards and would
    // make toCard point elsewhere.
    Card& from = cards[static_cast<std::size_t>(*source)];
    std::erase(from.windows, window);
    if (from.windows.empty()) {
        cards.erase(cards.begin() + *source);
    } else {
        // Rebuilding the card drops its split, own spacing and place, and keeps its layout only if
        // that fits the remaining windows.
        from = Card(std::move(from.windows), from.layout);
    }

    // The index is looked up afresh because a card may have been erased before it.
    if (const auto index = cardIndex(anchor)) {
        current = *index;
    } else {
        current = std::clamp(current, 0, static_cast<int>(cards.size()) - 1);
    }
    return true;
}

bool Deck::detach(WindowNumber window) {
    const auto index = cardIndex(window);
    if (!index || cards[static_cast<std::size_t>(*index)].windows.size() == 1) {
        return false;
    }
    Card& card = cards[static_cast<std::size_t>(*index)];
    std::vector<WindowNumber> rest = card.windows;
    rest.erase(std::find(rest.begin(), rest.end(), window));
    card = Card(std::move(rest), card.layout);
    cards.insert(cards.begin() + *index + 1, single(window));
    // The new card lies directly after its source, so a current card further back moves by one. If
    // the source itself is current, it stays current with the remaining windows.
    if (*index < current) {
        ++current;
    }
    return true;
}

bool Deck::absorb(int index, int at) {
    const int count = static_cast<int>(cards.size());
    if (index == current || index < 0 || index >= count || !hasCurrent()) {
        return false;
    }
    Card& into = cards[static_cast<std::size_t>(current)];
    const Card& other = cards[static_cast<std::size_t>(index)];
    if (into.windows.size() + other.windows.size() >= 5) {
        return false;
    }
    // Negative positions become 0 and large ones append; the absorbed windows stay together in
    // their order.
    const auto position = std::min(static_cast<std::size_t>(std::max(at, 0)), into.windows.size());
    into.windows.insert(into.windows.begin() + static_cast<std::ptrdiff_t>(position),
                        other.windows.begin(), other.windows.end());
    into.layout = Layout::defaultLayout(static_cast<int>(into.windows.size()));
    into.split = neutralSplit;
    into.place.reset();
    cards.erase(cards.begin() + index);
    // Erasing an earlier card moves the current one down: absorbing card 0 while current is 2
    // leaves current at 1.
    if (index < current) {
        --current;
    }
    return true;
}

std::ostream& operator<<(std::ostream& out, const Deck& deck) {
    if (deck.cards.empty()) {
        out << "(empty)";
    }
    for (std::size_t i = 0; i < deck.cards.size(); ++i) {
        const Card& card = deck.cards[i];
        // Cards with more than windows and layout get an outer bracket, so their extra values
        // can't be read as part of the next card.
        const bool detailed =
            card.split != neutralSplit || card.gap || card.margin || card.marginY || card.place;
        out << (i == 0 ? "" : " ") << (static_cast<int>(i) == deck.current ? "*" : "")
            << (detailed ? "[" : "") << card << (detailed ? "]" : "");
    }
    // An index that matches no card is printed explicitly, except for the ordinary empty deck with
    // current 0.
    if (!deck.hasCurrent() && !(deck.cards.empty() && deck.current == 0)) {
        out << " current " << deck.current;
    }
    return out;
}

} // namespace vesk
