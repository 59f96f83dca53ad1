// Matching saved cards to live windows by key: saving, regrouping, placing and ordering.
#include "persistence/deck_restore.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace vesk {

namespace {

// Joins saved cards to live windows by application and title, since window numbers do not survive
// a restart. savedCards looks up a key for each window in the deck; restore runs the other way on
// a fresh deck. It merges lone windows one saved card at a time, with a set of used windows
// keeping a window out of a second group, then gives places, sorts through ordered and finds the
// current card again. The sequence matters: places go only to cards still alone after merging, and
// ordered copies the saved spacing, which merge does not.
const WindowKey* keyOf(const WindowKeys& keys, WindowNumber window) {
    const auto found = keys.find(window);
    return found == keys.end() ? nullptr : &found->second;
}

// The deck's windows that have a key, in deck order, with their keys.
struct KeyedWindow {
    WindowNumber window;
    // Points into the caller's WindowKeys map, so it is valid only while that map and its entry
    // exist.
    const WindowKey* key;
};

std::vector<KeyedWindow> keyedWindows(const Deck& deck, const WindowKeys& keys) {
    std::vector<KeyedWindow> result;
    for (const Card& card : deck.cards) {
        for (const WindowNumber window : card.windows) {
            if (const WindowKey* key = keyOf(keys, window)) {
                result.push_back({window, key});
            }
        }
    }
    return result;
}

bool contains(const std::vector<WindowNumber>& windows, WindowNumber window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// The windows a saved card claims among those not yet used: per key, the first window of the
// same title, else the first of the same application.
std::vector<WindowNumber> claim(const SavedCard& saved, const std::vector<KeyedWindow>& all,
                                const std::unordered_set<WindowNumber>& used) {
    std::vector<WindowNumber> claimed;
    // With live windows 7 "b" and 8 "a" of one application, the saved titles "a", "b" claim 8,
    // then 7: the result follows the saved order, not the deck's.
    for (const WindowKey& wanted : saved.windows) {
        std::optional<WindowNumber> sameApp;
        std::optional<WindowNumber> exact;
        for (const KeyedWindow& candidate : all) {
            if (!candidate.key->sameApp(wanted) || used.contains(candidate.window) ||
                contains(claimed, candidate.window)) {
                continue;
            }
            // Only the first window of the application is kept as the fallback; the search goes on
            // because a later one may have the exact title.
            if (!sameApp) {
                sameApp = candidate.window;
            }
            if (candidate.key->title == wanted.title) {
                exact = candidate.window;
                break;
            }
        }
        // A key without a match adds nothing, so the result can be shorter than the saved card's
        // window list.
        if (const auto chosen = exact ? exact : sameApp) {
            claimed.push_back(*chosen);
        }
    }
    return claimed;
}

// The merged card takes the place of the first lone card among its windows; the others go.
void merge(Deck& deck, const SavedCard& saved, const std::vector<WindowNumber>& claimed) {
    Card merged(claimed, saved.layout);
    // The split is taken over only if the constructed card really has the saved layout; otherwise
    // the constructor's own split stays.
    if (merged.layout == saved.layout && saved.split) {
        merged.split = *saved.split;
    }
    // For cards [1], [2,3], [4], [5] and claimed windows 5, 1 the result is [5,1], [2,3], [4].
    std::vector<Card> rebuilt;
    rebuilt.reserve(deck.cards.size());
    bool inserted = false;
    for (Card& card : deck.cards) {
        if (card.windows.size() == 1 && contains(claimed, card.windows.front())) {
            if (!inserted) {
                rebuilt.push_back(std::move(merged));
                inserted = true;
            }
            continue;
        }
        rebuilt.push_back(std::move(card));
    }
    deck.cards = std::move(rebuilt);
}

// Needs the full key to match, title included, unlike claim. A card that already has a place is
// passed over, so two saved cards with equal keys fill two different live cards in turn.
void givePlaces(Deck& deck, const std::vector<SavedCard>& saved, const WindowKeys& keys) {
    for (const SavedCard& s : saved) {
        if (s.windows.size() != 1 || !s.place) {
            continue;
        }
        for (Card& card : deck.cards) {
            if (card.windows.size() != 1 || card.place) {
                continue;
            }
            const WindowKey* key = keyOf(keys, card.windows.front());
            if (key != nullptr && *key == s.windows.front()) {
                card.place = s.place;
                break;
            }
        }
    }
}

// A card's own spacing, between a card and its saved form in either direction.
template <typename From, typename To>
void copyOwnSpacing(const From& from, To& to) {
    to.gap = from.gap;
    to.margin = from.margin;
    to.marginY = from.marginY;
}

} // namespace

std::vector<SavedCard> savedCards(const Deck& deck, const WindowKeys& keys) {
    std::vector<SavedCard> result;
    for (const Card& card : deck.cards) {
        SavedCard s;
        for (const WindowNumber window : card.windows) {
            if (const WindowKey* key = keyOf(keys, window)) {
                s.windows.push_back(*key);
            }
        }
        // Happens when no window of the card has a key. If only some lack one, the card is saved
        // with the remaining keys and its layout unchanged.
        if (s.windows.empty()) {
            continue;
        }
        s.layout = card.layout;
        if (card.split != neutralSplit) {
            s.split = card.split;
        }
        copyOwnSpacing(card, s);
        s.place = card.place;
        result.push_back(std::move(s));
    }
    return result;
}

void restore(Deck& deck, const std::vector<SavedCard>& saved, const WindowKeys& keys) {
    // The current card is remembered by a window number because merging and sorting both shift
    // card indexes.
    std::optional<WindowNumber> anchor;
    if (deck.hasCurrent() && !deck.cards[static_cast<std::size_t>(deck.current)].windows.empty()) {
        anchor = deck.cards[static_cast<std::size_t>(deck.current)].windows.front();
    }

    // Windows already grouped start out as used, so claim can only pick from lone cards, the only
    // ones merge removes.
    std::unordered_set<WindowNumber> used;
    for (const Card& card : deck.cards) {
        if (card.windows.size() >= 2) {
            used.insert(card.windows.begin(), card.windows.end());
        }
    }

    for (const SavedCard& s : saved) {
        if (s.windows.size() < 2) {
            continue;
        }
        // Earlier merges changed the deck, so its windows are listed afresh for every card.
        const std::vector<WindowNumber> claimed = claim(s, keyedWindows(deck, keys), used);
        // With a single match there is nothing to group; the window is not marked used and stays
        // free for later saved cards.
        if (claimed.size() < 2) {
            continue;
        }
        used.insert(claimed.begin(), claimed.end());
        merge(deck, s, claimed);
    }

    givePlaces(deck, saved, keys);
    deck.cards = ordered(deck, saved, keys);

    // An empty deck gets index 0 without calling std::clamp, whose upper bound would be -1, below
    // its lower bound, which is undefined.
    if (const auto index = anchor ? deck.cardIndex(*anchor) : std::nullopt) {
        deck.current = *index;
    } else if (!deck.hasCurrent()) {
        // Only a deck that came in without a valid current card gets here.
        deck.current = deck.cards.empty()
                           ? 0
                           : std::clamp(deck.current, 0, static_cast<int>(deck.cards.size()) - 1);
    }
}

// Gives each matched window the index of one saved card, ranks a card by the lowest index among
// its windows, then sorts by that rank. Each saved key is used for at most one window, and each
// window by at most one key.
std::vector<Card> ordered(const Deck& deck, const std::vector<SavedCard>& saved,
                          const WindowKeys& keys) {
    const std::vector<KeyedWindow> all = keyedWindows(deck, keys);
    std::unordered_map<WindowNumber, std::size_t> rank;
    rank.reserve(all.size());

    std::vector<std::vector<bool>> found(saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        found[i].assign(saved[i].windows.size(), false);
    }
    // Exact matches of every saved card come before any match by application alone.
    for (const bool exact : {true, false}) {
        // Say saved card 0 wants title "x", card 1 wants "y", and the live windows of that
        // application are titled "y" and "z". The exact pass gives "y" rank 1, then the second
        // pass gives "z" rank 0. In a single pass card 0 would have taken "y".
        for (std::size_t i = 0; i < saved.size(); ++i) {
            for (std::size_t j = 0; j < saved[i].windows.size(); ++j) {
                if (found[i][j]) {
                    continue;
                }
                const WindowKey& wanted = saved[i].windows[j];
                for (const KeyedWindow& candidate : all) {
                    const bool matches =
                        exact ? *candidate.key == wanted : candidate.key->sameApp(wanted);
                    if (matches && !rank.contains(candidate.window)) {
                        rank.emplace(candidate.window, i);
                        found[i][j] = true;
                        break;
                    }
                }
            }
        }
    }

    // The largest value sorts unmatched cards last and lets std::min replace it with any real
    // rank.
    constexpr auto unranked = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> cardRank(deck.cards.size(), unranked);
    for (std::size_t c = 0; c < deck.cards.size(); ++c) {
        for (const WindowNumber window : deck.cards[c].windows) {
            if (const auto r = rank.find(window); r != rank.end()) {
                cardRank[c] = std::min(cardRank[c], static_cast<std::int64_t>(r->second));
            }
        }
    }
    std::vector<std::size_t> order(deck.cards.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ranks {unranked, 1, 0, unranked} give the order 2, 1, 0, 3; stability keeps cards of equal
    // rank in deck order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return cardRank[a] < cardRank[b]; });

    std::vector<Card> result;
    result.reserve(order.size());
    for (const std::size_t c : order) {
        Card card = deck.cards[c];
        // The rank doubles as the index of the saved card, so the unranked value must never reach
        // this lookup. Absent saved spacing is copied too and replaces what the card had.
        if (cardRank[c] != unranked) {
            copyOwnSpacing(saved[static_cast<std::size_t>(cardRank[c])], card);
        }
        result.push_back(std::move(card));
    }
    return result;
}

} // namespace vesk
