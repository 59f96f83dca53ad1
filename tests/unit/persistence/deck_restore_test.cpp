// Saving a deck as saved cards and matching saved cards back to the windows of a fresh deck.
#include "persistence/deck_restore.h"
#include "support/card_builders.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace testing_support;

// Without a split the saved card has none, which is also what savedCards writes for a card at the
// neutral split.
SavedCard saved(std::vector<WindowKey> windows, Layout layout,
                std::optional<Point> split = std::nullopt) {
    SavedCard s;
    s.windows = std::move(windows);
    s.layout = layout;
    s.split = split;
    return s;
}

// Sets all three values, so one that is not passed becomes absent even if the given card had it.
SavedCard savedSpacing(SavedCard s, std::optional<double> gap, std::optional<double> margin = {},
                       std::optional<double> marginY = {}) {
    s.gap = gap;
    s.margin = margin;
    s.marginY = marginY;
    return s;
}

SavedCard savedPlace(SavedCard s, Layout layout, int slot) {
    s.place = Card::Place{layout, slot};
    return s;
}

// Windows 1 (A), 2 (B), 3 (C) as in the classic example; 4 and 5 share C's application and
// title; 6 has the same title as A in another application; 7 has no key.
const WindowKeys keys = {
    {1, {"x", "ta"}},   {2, {"y", "tb"}},   {3, {"x", "tc"}},
    {4, {"z", "same"}}, {5, {"z", "same"}}, {6, {"w", "ta"}},
};

const WindowKey A{"x", "ta"};
const WindowKey B{"y", "tb"};
const WindowKey C{"x", "tc"};
const WindowKey Z{"z", "same"};

// Makes one card per window in the given order, a deck in which nothing is grouped yet. current is
// a card index, not a window number, and is not checked: one restore case passes 4 for two cards.
Deck singles(std::vector<WindowNumber> windows, int current = 0) {
    Deck d;
    for (const WindowNumber w : windows) {
        d.cards.push_back(card({w}));
    }
    d.current = current;
    return d;
}

// Window 7 has no key, so its own card disappears, while the three-window card loses just that
// window and keeps columns and its split with two keys left.
TEST(SavedCards, FollowTheDeckAndLeaveOutWhatHasNoKey) {
    Card detailed = placed(spaced(card({1}), 4, 2, 0), Layout::sideBySide, 1);
    const Deck d{{card({1, 2}, Layout::stacked), card({7}),
                  card({3, 7, 4}, Layout::columns, {0.2, 0.8}), detailed},
                 0};
    SavedCard four = saved({A}, Layout::full);
    four.gap = 4;
    four.margin = 2;
    four.marginY = 0;
    four.place = Card::Place{Layout::sideBySide, 1};
    const std::vector<SavedCard> expected = {
        saved({A, B}, Layout::stacked),
        saved({C, Z}, Layout::columns, Point{0.2, 0.8}),
        four,
    };
    EXPECT_EQ(savedCards(d, keys), expected);
    EXPECT_TRUE(savedCards(Deck{}, keys).empty());
    // Without any keys the cards are left out altogether, not saved as cards without windows.
    EXPECT_TRUE(savedCards(singles({1, 2}), {}).empty());
}

struct RestoreCase {
    const char* name;
    Deck before;
    std::vector<SavedCard> saved;
    Deck after;
};

// In the first case C claims window 3 and B window 2. They merge as (3, 2), in the order of the
// saved card, and go ahead of the unmatched window 1. Current changes from 0 to 1 because it
// follows window 1 to its new position.
TEST(Restore, RegroupsPlacesAndOrders) {
    // A saved layout is kept when the windows found fill its slots: two windows are too few for
    // columns and get side by side at the neutral split, two are enough for stacked, and five keep
    // the four-slot grid. A window that is already in a group stays there. A match by application
    // alone is enough for merging, but a place needs the exact title.
    const RestoreCase cases[] = {
        {"merged card takes the place of its first window's card; the anchor stays current",
         singles({1, 2, 3}, 0),
         {saved({C, B}, Layout::sideBySide, Point{0.6, 0.5})},
         Deck{{card({3, 2}, Layout::sideBySide, {0.6, 0.5}), card({1})}, 1}},
        {"an unmatched title falls back to the first window of the application",
         singles({1, 2, 3}, 0),
         {saved({{"x", "tz"}, B}, Layout::sideBySide)},
         Deck{{card({1, 2}), card({3})}, 0}},
        {"two of three matches: default layout, neutral split",
         singles({1, 2}),
         {saved({A, B, {"q", "gone"}}, Layout::columns, Point{0.2, 0.2})},
         Deck{{card({1, 2}, Layout::sideBySide)}, 0}},
        {"two of three matches in a two-slot layout keep layout and split",
         singles({1, 2}),
         {saved({A, {"q", "gone"}, B}, Layout::stacked, Point{0.7, 0.3})},
         Deck{{card({1, 2}, Layout::stacked, {0.7, 0.3})}, 0}},
        {"five matches keep grid and its split",
         singles({1, 2, 3, 4, 5}),
         {saved({A, B, C, Z, Z}, Layout::grid, Point{0.4, 0.4})},
         Deck{{card({1, 2, 3, 4, 5}, Layout::grid, {0.4, 0.4})}, 0}},
        {"windows already grouped are never regrouped",
         Deck{{card({1, 3}), card({2})}, 1},
         {saved({A, B}, Layout::stacked)},
         Deck{{card({1, 3}), card({2})}, 1}},
        {"a single match is no group",
         singles({1, 2}),
         {saved({A, {"q", "gone"}}, Layout::stacked)},
         Deck{{card({1}), card({2})}, 0}},
        {"same keys claim equal windows one by one in deck order",
         singles({5, 2, 4}, 1),
         {saved({Z, Z}, Layout::stacked)},
         Deck{{card({5, 4}, Layout::stacked), card({2})}, 1}},
        {"a later saved card sees the earlier merge",
         singles({1, 3, 2}),
         {saved({A, C}, Layout::stacked), saved({{"x", "tc"}, B}, Layout::sideBySide)},
         Deck{{card({1, 3}, Layout::stacked), card({2})}, 0}},
        {"keyless windows are never claimed",
         singles({7, 1, 2}, 0),
         {saved({A, B}, Layout::stacked)},
         Deck{{card({1, 2}, Layout::stacked), card({7})}, 1}},
        {"a lone saved card gives its place to the exact match",
         singles({3, 1}),
         {savedPlace(saved({A}, Layout::full), Layout::sideBySide, 1)},
         Deck{{placed(card({1}), Layout::sideBySide, 1), card({3})}, 1}},
        {"no place for a different title",
         singles({3}),
         {savedPlace(saved({{"x", "other"}}, Layout::full), Layout::sideBySide, 1)},
         Deck{{card({3})}, 0}},
        {"a card with a place keeps it; the next match gets the new one",
         Deck{{placed(card({4}), Layout::grid, 0), card({5})}, 0},
         {savedPlace(saved({Z}, Layout::full), Layout::stacked, 1)},
         Deck{{placed(card({4}), Layout::grid, 0), placed(card({5}), Layout::stacked, 1)}, 0}},
        {"cards follow the saved order; the rest keep theirs after them",
         singles({6, 2, 7, 1}, 2),
         {saved({A}, Layout::full), saved({B}, Layout::full)},
         Deck{{card({1}), card({2}), card({6}), card({7})}, 3}},
        {"spacing comes from the saved card, absent values included",
         Deck{{spaced(card({1}), 3, 9, 9), spaced(card({2}), {}, 5)}, 0},
         {savedSpacing(saved({A}, Layout::full), 4),
          savedSpacing(saved({B}, Layout::full), {}, {}, 2)},
         Deck{{spaced(card({1}), 4), spaced(card({2}), {}, {}, 2)}, 0}},
        {"a merged card gets the saved spacing",
         singles({1, 2}),
         {savedSpacing(saved({A, B}, Layout::stacked), 6, 7, 8)},
         Deck{{spaced(card({1, 2}, Layout::stacked), 6, 7, 8)}, 0}},
        {"nothing saved",
         Deck{{spaced(card({2}), 3), card({1})}, 1},
         {},
         Deck{{spaced(card({2}), 3), card({1})}, 1}},
        {"empty deck", Deck{}, {saved({A, B}, Layout::stacked)}, Deck{}},
        {"an invalid current index ends up valid",
         singles({1, 2}, 4),
         {saved({A, B}, Layout::stacked)},
         Deck{{card({1, 2}, Layout::stacked)}, 0}},
    };
    for (const RestoreCase& c : cases) {
        // restore changes the deck in place, so each case works on a copy of its constant table
        // entry.
        Deck d = c.before;
        restore(d, c.saved, keys);
        EXPECT_EQ(d, c.after) << c.name;
    }
}

TEST(Ordered, ExactMatchesOfAllSavedCardsComeFirst) {
    // Saved card 0 wants (x, ta), card 1 wants (x, tc). Window 3 is (x, tc) and window 8 an
    // (x, other): the exact pass gives 3 to card 1 before card 0 takes 8 by application.
    const WindowKeys local = {{3, {"x", "tc"}}, {8, {"x", "other"}}};
    const Deck d = singles({3, 8});
    const std::vector<SavedCard> list = {savedSpacing(saved({A}, Layout::full), 1),
                                         savedSpacing(saved({C}, Layout::full), 2)};
    // Gaps 1 and 2 show which saved card each window took. In a single pass saved card 0 would
    // reach window 3 first and take it by application.
    EXPECT_EQ(ordered(d, list, local),
              (std::vector<Card>{spaced(card({8}), 1), spaced(card({3}), 2)}));
    EXPECT_EQ(d, singles({3, 8})) << "the deck itself is unchanged";
}

// Z of saved card 0 claims window 5, the first in deck order, so card (5, 1) ranks 0 and keeps
// that although A claims window 1 for saved card 2. B and the second Z claim windows 2 and 4 for
// saved card 1. If one key could claim both equal windows, card (4) would also rank 0 and come
// before card (2).
TEST(Ordered, ACardRanksByItsBestWindowAndEachKeyClaimsOnce) {
    // Window 4 and 5 share a key; the first saved card claims one of them, the second the other.
    const Deck d{{card({2}), card({5, 1}), card({4})}, 0};
    const std::vector<SavedCard> list = {saved({Z}, Layout::full), saved({B, Z}, Layout::full),
                                         saved({A}, Layout::full)};
    EXPECT_EQ(ordered(d, list, keys), (std::vector<Card>{card({5, 1}), card({2}), card({4})}));
}

TEST(Restore, SavedThenRestoredDeckComesBack) {
    Deck original{{card({3, 2}, Layout::stacked, {0.3, 0.5}),
                   placed(spaced(card({1}), 2, 3, 4), Layout::grid, 2),
                   spaced(card({4, 5, 6}, Layout::oneAndTwo), {}, 6)},
                  1};
    const std::vector<SavedCard> list = savedCards(original, keys);
    // The saved list holds no current index: window 1 is current here, at index 5, and restore
    // follows it to index 1. Window 4 must stand before 5, because they share a key and are
    // claimed in deck order; swapped, the group would come back as (5, 4, 6).
    Deck fresh = singles({4, 5, 6, 3, 2, 1}, 5);
    restore(fresh, list, keys);
    EXPECT_EQ(fresh, original);
}

} // namespace
} // namespace vesk
