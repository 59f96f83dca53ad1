// Every deck operation, its truth value and the rules for the current index.
#include "model/deck.h"
#include "support/card_builders.h"

#include <algorithm>
#include <random>
#include <set>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace testing_support;

// The current index goes in unchecked, because many cases need a deck whose index is negative or
// past the end.
Deck deck(std::vector<Card> cards, int current = 0) {
    return Deck{std::move(cards), current};
}

// The star marks the current card. When the index points at no card, no star appears and the raw
// number is printed at the end instead, so a broken index stays visible in failure messages.
TEST(Deck, PrintsCompactly) {
    EXPECT_EQ(
        testing::PrintToString(deck({card({1, 2}, Layout::sideBySide, {0.6, 0.5}), card({3})}, 1)),
        "[[1,2] sideBySide (0.6, 0.5)] *[3] full");
    EXPECT_EQ(testing::PrintToString(deck({placed(card({4}), Layout::grid, 2)})),
              "*[[4] full place (grid, 2)]");
    EXPECT_EQ(testing::PrintToString(Deck{}), "(empty)");
    EXPECT_EQ(testing::PrintToString(deck({card({1})}, 3)), "[1] full current 3");
}

// Window 2 sits in the first and the last card: allWindows lists it twice, while cardIndex returns
// the first match, 0. An unknown window gives no index rather than -1.
TEST(Deck, AllWindowsAndCardIndexScanInDeckOrder) {
    const Deck d = deck({card({1, 2}), card({3}), card({4, 2})});
    EXPECT_EQ(d.allWindows(), (std::vector<WindowNumber>{1, 2, 3, 4, 2}));
    EXPECT_EQ(d.cardIndex(2), 0);
    EXPECT_EQ(d.cardIndex(4), 2);
    EXPECT_EQ(d.cardIndex(9), std::nullopt);
    EXPECT_TRUE(Deck{}.allWindows().empty());
}

// The order of present matters, since new windows get their cards in that order. An empty focused
// leaves the choice of the current card to the index rules.
struct SyncCase {
    const char* name;
    Deck before;
    std::vector<WindowNumber> present;
    std::optional<WindowNumber> focused;
    Deck after;
};

// Windows missing from the list leave their cards, emptied cards go, and each new window gets a
// card of its own right after the current one. With [1] current before [2] and the list 2, 8, 1,
// 7, the cards 8 and 7 land between them; known cards are not reordered. The index follows its
// card, so losing card 0 turns current 2 into 1. If the current card itself goes, the index stays
// put and is capped to the new last card. A focused window that is in the deck then decides the
// current card.
TEST(DeckSync, FoldsTheWindowListIntoTheDeck) {
    const SyncCase cases[] = {
        {"empty deck", {}, {5, 7}, {}, deck({card({5}), card({7})}, 0)},
        {"new window after the current card",
         deck({card({1, 2}), card({3})}, 1),
         {1, 2, 3, 9},
         {},
         deck({card({1, 2}), card({3}), card({9})}, 1)},
        {"focus picks the card",
         deck({card({1, 2}), card({3})}, 1),
         {1, 2, 3, 9},
         9,
         deck({card({1, 2}), card({3}), card({9})}, 2)},
        {"new windows keep the order of the list",
         deck({card({1}), card({2})}, 0),
         {2, 8, 1, 7},
         {},
         deck({card({1}), card({8}), card({7}), card({2})}, 0)},
        {"vanished current card: the next one is current",
         deck({card({1}), card({2}), card({3})}, 1),
         {1, 3},
         {},
         deck({card({1}), card({3})}, 1)},
        {"vanished last card: the new last one is current",
         deck({card({1}), card({2}), card({3})}, 2),
         {1, 2},
         {},
         deck({card({1}), card({2})}, 1)},
        {"cards before the current one vanish",
         deck({card({1}), card({2}), card({3})}, 2),
         {2, 3},
         {},
         deck({card({2}), card({3})}, 1)},
        {"everything vanished", deck({card({1}), card({2})}, 1), {}, {}, Deck{}},
        {"invalid current counts as 0",
         deck({card({1}), card({2})}, 5),
         {1, 2},
         {},
         deck({card({1}), card({2})}, 0)},
        {"focus on an unknown window changes nothing",
         deck({card({1}), card({2})}, 1),
         {1, 2},
         6,
         deck({card({1}), card({2})}, 1)},
        {"a window listed twice gets one card", {}, {4, 4}, {}, deck({card({4})})},
        {"half of a split card leaves: full, neutral, own spacing kept",
         deck({spaced(card({1, 2}, Layout::sideBySide, {0.6, 0.5}), 4, 2, 3)}),
         {2},
         {},
         deck({spaced(card({2}), 4, 2, 3)})},
        {"a window of a three-slot layout leaves: side by side, neutral",
         deck({card({1, 2, 3}, Layout::columns, {0.2, 0.9})}),
         {1, 3},
         {},
         deck({card({1, 3}, Layout::sideBySide)})},
        {"an oversized grid keeps grid and split",
         deck({card({1, 2, 3, 4, 5, 6}, Layout::grid, {0.3, 0.7})}),
         {1, 2, 3, 4, 6},
         {},
         deck({card({1, 2, 3, 4, 6}, Layout::grid, {0.3, 0.7})})},
        {"a lone window keeps its place",
         deck({placed(card({1}), Layout::sideBySide, 1)}),
         {1},
         {},
         deck({placed(card({1}), Layout::sideBySide, 1)})},
        {"two windows never keep a place",
         deck({placed(card({1, 2}, Layout::stacked), Layout::grid, 0)}),
         {1, 2},
         {},
         deck({card({1, 2}, Layout::stacked)})},
    };
    for (const SyncCase& c : cases) {
        // Work on a copy, as the table is const and sync changes the deck in place.
        Deck d = c.before;
        d.sync(c.present, c.focused);
        EXPECT_EQ(d, c.after) << c.name;
    }
}

// One row for an operation that reports whether it changed the deck. std::function lets plain
// lambdas and those carrying arguments share the same field.
struct OperationCase {
    const char* name;
    Deck before;
    std::function<bool(Deck&)> operation;
    bool changed;
    Deck after; // ignored when nothing changed: the deck must equal `before`
};

// Checks the returned bool and the resulting deck together. A refused operation has to leave the
// deck exactly as it was, so one that changes something first and then returns false fails on the
// second check.
void run(const std::vector<OperationCase>& cases) {
    for (const OperationCase& c : cases) {
        Deck d = c.before;
        EXPECT_EQ(c.operation(d), c.changed) << c.name;
        EXPECT_EQ(d, c.changed ? c.after : c.before) << c.name;
    }
}

// Names the call so that the table rows below can pass it like a value; it takes no argument
// because the operation starts from the current card.
const auto merge = [](Deck& d) { return d.mergeWithNext(); };

// The limit is four windows: 3 + 2 is refused, 2 + 2 becomes a grid. The next card's windows are
// appended to the current card's, and the layout is the default for the new count. Spacing comes
// from the current card alone, so the 9s of the second card vanish. The last card has no next one;
// the operation does not wrap around to the first.
TEST(DeckOperations, MergeWithNext) {
    run({
        {"three and two windows are too many",
         deck({card({1, 2, 3}), card({4, 5})}),
         merge,
         false,
         {}},
        {"two and two make a grid", deck({card({1, 2}), card({3, 4})}), merge, true,
         deck({card({1, 2, 3, 4})})},
        {"one and three", deck({card({1}), card({2, 3, 4})}), merge, true,
         deck({card({1, 2, 3, 4})})},
        {"no next card", deck({card({1}), card({2})}, 1), merge, false, {}},
        {"empty deck", Deck{}, merge, false, {}},
        {"invalid current", deck({card({1}), card({2})}, -1), merge, false, {}},
        {"current stays on the merged card", deck({card({1}), card({2}), card({3})}, 1), merge,
         true, deck({card({1}), card({2, 3})}, 1)},
        {"keeps the current card's spacing, drops split and place",
         deck({placed(spaced(card({1}, Layout::full, {0.7, 0.7}), 4, 2, 3), Layout::grid, 1),
               spaced(card({2}), 9, 9, 9)}),
         merge, true, deck({spaced(card({1, 2}), 4, 2, 3)})},
    });
}

const auto cycle = [](Deck& d) { return d.cycleLayout(); };

// The step follows the layout's alternate, and full and grid are their own alternates, so they
// report no change. The split is kept between layouts that divide width and height by it, but
// columns reads the same two numbers as its two column boundaries. That is why it is reset both on
// the way into columns and on the way out.
TEST(DeckOperations, CycleLayout) {
    run({
        {"full has no alternate", deck({card({1})}), cycle, false, {}},
        {"grid has no alternate", deck({card({1, 2, 3, 4})}), cycle, false, {}},
        {"side by side to stacked keeps the split",
         deck({card({1, 2}, Layout::sideBySide, {0.3, 0.5})}), cycle, true,
         deck({card({1, 2}, Layout::stacked, {0.3, 0.5})})},
        {"two over one to one and two keeps the split",
         deck({card({1, 2, 3}, Layout::twoOverOne, {0.3, 0.7})}), cycle, true,
         deck({card({1, 2, 3}, Layout::oneAndTwo, {0.3, 0.7})})},
        {"into columns resets the split", deck({card({1, 2, 3}, Layout::oneAndTwo, {0.3, 0.7})}),
         cycle, true, deck({card({1, 2, 3}, Layout::columns)})},
        {"out of columns resets the split", deck({card({1, 2, 3}, Layout::columns, {0.2, 0.9})}),
         cycle, true, deck({card({1, 2, 3}, Layout::twoOverOne)})},
        {"works on the current card only",
         deck({card({1, 2}, Layout::sideBySide), card({3, 4}, Layout::sideBySide)}, 1), cycle, true,
         deck({card({1, 2}, Layout::sideBySide), card({3, 4}, Layout::stacked)}, 1)},
        {"empty deck", Deck{}, cycle, false, {}},
        {"invalid current", deck({card({1, 2})}, 1), cycle, false, {}},
    });
}

const auto split = [](Deck& d) { return d.split(); };

// The new cards start fresh: the gap of 4 and the skewed split of the old card are not passed on.
// The index does not move, so current 1 now points at window 2, the first window of the card that
// was split.
TEST(DeckOperations, Split) {
    run({
        {"one card per window in place",
         deck({card({1}), spaced(card({2, 3, 4}, Layout::columns, {0.3, 0.3}), 4), card({5})}, 1),
         split, true, deck({card({1}), card({2}), card({3}), card({4}), card({5})}, 1)},
        {"a lone window stays", deck({card({1})}), split, false, {}},
        {"empty deck", Deck{}, split, false, {}},
        {"invalid current", deck({card({1, 2})}, 2), split, false, {}},
    });
}

// The lambda captures by value because it runs later, inside run, when these parameters no longer
// exist.
const auto arrange(WindowNumber window, Layout layout, int slot) {
    return [=](Deck& d) { return d.arrange(window, layout, slot); };
}

// A lone window keeps its full layout and records the request as a place. The slot is capped to
// the layout, so 7 in sideBySide becomes 1 and -2 in grid becomes 0. Asking for full removes the
// place whatever the slot, and counts as no change if there was none. Only a window of the current
// card can be arranged.
TEST(DeckOperations, ArrangeALoneWindow) {
    run({
        {"full without a place", deck({card({1})}), arrange(1, Layout::full, 0), false, {}},
        {"slot capped to the layout", deck({card({1})}), arrange(1, Layout::sideBySide, 7), true,
         deck({placed(card({1}), Layout::sideBySide, 1)})},
        {"negative slot counts as 0", deck({card({1})}), arrange(1, Layout::grid, -2), true,
         deck({placed(card({1}), Layout::grid, 0)})},
        {"same place again",
         deck({placed(card({1}), Layout::sideBySide, 1)}),
         arrange(1, Layout::sideBySide, 1),
         false,
         {}},
        {"another place", deck({placed(card({1}), Layout::sideBySide, 1)}),
         arrange(1, Layout::stacked, 1), true, deck({placed(card({1}), Layout::stacked, 1)})},
        {"full clears the place", deck({placed(card({1}), Layout::grid, 2)}),
         arrange(1, Layout::full, 3), true, deck({card({1})})},
        {"window of another card",
         deck({card({1}), card({2})}),
         arrange(2, Layout::grid, 0),
         false,
         {}},
        {"invalid current", deck({card({1})}, 1), arrange(1, Layout::grid, 0), false, {}},
    });
}

// The window is taken out and put back at the capped slot while the others keep their order:
// moving 3 to slot -4 in [1,2,3] gives [3,1,2]. The layout must have exactly one slot per window,
// or the call is refused. The split survives only when the layout stays the same, whereas the
// card's own spacing survives a reorder.
TEST(DeckOperations, ArrangeInACardOfSeveralWindows) {
    run({
        {"move to the second slot keeps the split",
         deck({card({1, 2}, Layout::sideBySide, {0.6, 0.5})}), arrange(1, Layout::sideBySide, 1),
         true, deck({card({2, 1}, Layout::sideBySide, {0.6, 0.5})})},
        {"other layout resets the split", deck({card({1, 2}, Layout::sideBySide, {0.6, 0.5})}),
         arrange(1, Layout::stacked, 0), true, deck({card({1, 2}, Layout::stacked)})},
        {"unchanged order and layout",
         deck({card({1, 2}, Layout::sideBySide)}),
         arrange(1, Layout::sideBySide, 0),
         false,
         {}},
        {"layout that does not fit",
         deck({card({1, 2, 3})}),
         arrange(3, Layout::sideBySide, 0),
         false,
         {}},
        {"slot past the end goes last", deck({card({1, 2, 3})}), arrange(1, Layout::oneAndTwo, 9),
         true, deck({card({2, 3, 1}, Layout::oneAndTwo)})},
        {"negative slot goes first", deck({spaced(card({1, 2, 3}), 4, 5)}),
         arrange(3, Layout::twoOverOne, -4), true, deck({spaced(card({3, 1, 2}), 4, 5)})},
    });
}

// The target index counts cards as they stand before the move, even if the source card is emptied
// and removed by it.
const auto moveWindow(WindowNumber window, int toCard) {
    return [=](Deck& d) { return d.moveWindow(window, toCard); };
}

// The window is appended to the target. In [1] [2] [3] with current 2, moving window 1 to card 1
// empties card 0, so the result is [2,1] [3] with current 1. The current card stays current while
// it has windows left; if it is emptied, or the index was invalid, the target takes over. The
// source loses split and spacing and keeps its layout only if that fits the remaining count: grid
// still fits four windows, columns does not fit two. A target that already holds four windows
// refuses the move.
TEST(DeckOperations, MoveWindow) {
    run({
        {"the only window of the current card: the target becomes current",
         deck({card({1}), card({2})}), moveWindow(1, 1), true, deck({card({2, 1})}, 0)},
        {"the current card stays current through its other window", deck({card({1, 2}), card({3})}),
         moveWindow(1, 1), true, deck({card({2}), card({3, 1})}, 0)},
        {"from a card that is not current", deck({card({1}), card({2, 3}), card({4})}, 2),
         moveWindow(2, 0), true, deck({card({1, 2}), card({3}), card({4})}, 2)},
        {"an emptied card before the current one", deck({card({1}), card({2}), card({3})}, 2),
         moveWindow(1, 1), true, deck({card({2, 1}), card({3})}, 1)},
        {"target of three windows becomes a grid", deck({card({1}), card({2, 3, 4})}, 1),
         moveWindow(1, 1), true, deck({card({2, 3, 4, 1})}, 0)},
        {"source keeps a fitting layout but loses split and spacing; target loses split and "
         "place but keeps spacing",
         deck({spaced(card({1, 2, 3, 4, 5}, Layout::grid, {0.2, 0.2}), 4, 4, 4),
               placed(spaced(card({6}, Layout::full, {0.3, 0.3}), 7), Layout::grid, 1)}),
         moveWindow(5, 1), true, deck({card({1, 2, 3, 4}), spaced(card({6, 5}), 7)}, 0)},
        {"source rebuilt with the default layout",
         deck({card({1, 2, 3}, Layout::columns), card({4})}), moveWindow(3, 1), true,
         deck({card({1, 2}, Layout::sideBySide), card({4, 3})}, 0)},
        {"invalid current: the moved window's card", deck({card({1}), card({2}), card({3})}, 9),
         moveWindow(1, 2), true, deck({card({2}), card({3, 1})}, 1)},
        {"full target", deck({card({1}), card({2, 3, 4, 5})}), moveWindow(1, 1), false, {}},
        {"target is the source", deck({card({1, 2}), card({3})}), moveWindow(1, 0), false, {}},
        {"negative target", deck({card({1}), card({2})}), moveWindow(1, -1), false, {}},
        {"target past the end", deck({card({1}), card({2})}), moveWindow(1, 2), false, {}},
        {"unknown window", deck({card({1}), card({2})}), moveWindow(9, 1), false, {}},
    });
}

const auto detach(WindowNumber window) {
    return [=](Deck& d) { return d.detach(window); };
}

// The detached window gets a fresh card directly after its old one and does not become current. In
// [1,2,3] [4] with current 1, detaching 2 gives [1,3] [2] [4], and current moves to 2 to stay on
// window 4. A window that is alone in its card is refused, since it already has a card to itself.
TEST(DeckOperations, Detach) {
    run({
        {"card before the current one: the same card stays current",
         deck({spaced(card({1, 2, 3}, Layout::columns), 4), card({4})}, 1), detach(2), true,
         deck({card({1, 3}), card({2}), card({4})}, 2)},
        {"card after the current one", deck({card({1}), card({2, 3})}, 0), detach(3), true,
         deck({card({1}), card({2}), card({3})}, 0)},
        {"the current card stays current", deck({card({1, 2}, Layout::sideBySide, {0.7, 0.5})}),
         detach(1), true, deck({card({2}), card({1})}, 0)},
        {"a fitting layout stays, split and spacing go",
         deck({spaced(card({1, 2, 3, 4, 5}, Layout::grid, {0.2, 0.2}), 4)}), detach(5), true,
         deck({card({1, 2, 3, 4}), card({5})})},
        {"a lone window", deck({card({1}), card({2})}), detach(1), false, {}},
        {"unknown window", deck({card({1, 2})}), detach(9), false, {}},
    });
}

// The first argument is the card to take in, the second the position in the current card where its
// windows go.
const auto absorb(int index, int at) {
    return [=](Deck& d) { return d.absorb(index, at); };
}

// In [1] [2] [3,4] with current 2, absorbing card 0 at -3 caps the position to 0 and gives
// [1,3,4]; removing card 0 then shifts current to 1. An absorbed card that lies behind the current
// one leaves the index alone. The sum of windows may not exceed four, and a card cannot absorb
// itself. With an invalid current index there is no card to absorb into, so nothing happens.
TEST(DeckOperations, Absorb) {
    run({
        {"earlier card with a negative slot goes first",
         deck({card({1}), card({2}), card({3, 4})}, 2), absorb(0, -3), true,
         deck({card({2}), card({1, 3, 4})}, 1)},
        {"later card at a middle slot", deck({card({1, 2}), card({3})}, 0), absorb(1, 1), true,
         deck({card({1, 3, 2})}, 0)},
        {"slot past the end appends", deck({card({1, 2}), card({3})}, 0), absorb(1, 9), true,
         deck({card({1, 2, 3})}, 0)},
        {"own spacing stays, split and place go",
         deck({placed(spaced(card({1}, Layout::full, {0.3, 0.3}), 4, 5, 6), Layout::grid, 1),
               card({2})}),
         absorb(1, 0), true, deck({spaced(card({2, 1}), 4, 5, 6)})},
        {"four windows together", deck({card({1, 2}), card({3, 4})}), absorb(1, 2), true,
         deck({card({1, 2, 3, 4})})},
        {"five windows together", deck({card({1, 2}), card({3, 4, 5})}), absorb(1, 0), false, {}},
        {"itself", deck({card({1}), card({2})}, 1), absorb(1, 0), false, {}},
        {"negative index", deck({card({1}), card({2})}), absorb(-1, 0), false, {}},
        {"index past the end", deck({card({1}), card({2})}), absorb(2, 0), false, {}},
        {"invalid current", deck({card({1}), card({2})}, 2), absorb(0, 0), false, {}},
        {"negative current", deck({card({1}), card({2})}, -1), absorb(0, 0), false, {}},
    });
}

// A deck built only by these operations keeps its invariants: every card has windows, a place
// only on a lone window, a layout that fits, a valid current index, and no window lost or
// doubled outside sync.
void expectInvariants(const Deck& d, const std::string& step) {
    // With no cards, no index can be valid, so the check for a current card is replaced by the
    // rule that the index rests at 0.
    if (d.cards.empty()) {
        EXPECT_EQ(d.current, 0) << step;
        return;
    }
    EXPECT_TRUE(d.hasCurrent()) << step << ": " << d;
    std::set<WindowNumber> seen;
    for (const Card& c : d.cards) {
        // ASSERT leaves only this helper, not the test that called it; the caller looks for
        // failures itself after each step.
        ASSERT_FALSE(c.windows.empty()) << step << ": " << d;
        EXPECT_TRUE(!c.place || c.windows.size() == 1) << step << ": " << d;
        // Exact equality can be demanded here because these decks start empty: sync adds
        // one-window cards and the operations stop at four windows. An oversized grid, as in the
        // sync cases, cannot arise this way.
        EXPECT_EQ(c.layout.slotCount(), static_cast<int>(c.windows.size())) << step << ": " << d;
        for (const WindowNumber w : c.windows) {
            // The set spans all cards, so a window that appears in two different cards is caught
            // as well as one doubled within a card. insert reports false in second for a value
            // already present.
            EXPECT_TRUE(seen.insert(w).second) << step << ": window " << w << " twice in " << d;
        }
    }
}

// Runs 200 rounds of 60 random steps, each round from an empty deck, and checks the invariants
// after each step. The fixed seed makes a failing sequence repeatable with the same standard
// library; another library may draw different numbers from the same seed.
TEST(DeckOperations, RandomSequencesKeepTheInvariants) {
    std::mt19937 random(20240601);
    // Both bounds are included. The generator is captured by reference so that successive calls
    // advance one common sequence.
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 200; ++round) {
        Deck d;
        std::vector<WindowNumber> present;
        for (int step = 0; step < 60; ++step) {
            // Taken before the operation, so picks from -1 to count cover one index too low, the
            // valid ones and one past the end.
            const int count = static_cast<int>(d.cards.size());
            // Drawn without looking at the deck, so operations are also asked for windows that it
            // does not hold or that are outside the current card.
            const auto window = static_cast<WindowNumber>(pick(1, 12));
            std::ostringstream name;
            // Sorted because operations may reorder windows and move them between cards; only the
            // collection as a whole has to stay the same.
            const std::vector<WindowNumber> before = [&] {
                auto all = d.allWindows();
                std::sort(all.begin(), all.end());
                return all;
            }();
            bool changedWindows = false;
            switch (pick(0, 7)) {
            case 0: {
                present.clear();
                for (WindowNumber w = 1; w <= 12; ++w) {
                    // Keeps a window in three of four draws, about nine of the twelve, so that
                    // windows both vanish and return between syncs.
                    if (pick(0, 3) != 0) {
                        present.push_back(w);
                    }
                }
                // List order decides the order of new cards, so sync must not be fed only
                // ascending numbers.
                std::shuffle(present.begin(), present.end(), random);
                const bool focus = pick(0, 1) == 1;
                name << "sync" << (focus ? " focused" : "");
                d.sync(present, focus ? std::optional<WindowNumber>(window) : std::nullopt);
                // Sync may add and drop windows, so the comparison with the earlier collection is
                // skipped for this step alone.
                changedWindows = true;
                break;
            }
            case 1:
                name << "mergeWithNext";
                d.mergeWithNext();
                break;
            case 2:
                name << "cycleLayout";
                d.cycleLayout();
                break;
            case 3:
                name << "split";
                d.split();
                break;
            case 4: {
                // The range 0 to 6 matches the seven layouts; a layout added to allCases would not
                // be drawn until the upper bound grows with it.
                const Layout layout = Layout::allCases()[static_cast<std::size_t>(pick(0, 6))];
                // Reaches one below the first slot and one past the last slot of grid, the largest
                // layout.
                const int slot = pick(-1, 4);
                name << "arrange " << window << " " << layout << " " << slot;
                d.arrange(window, layout, slot);
                break;
            }
            case 5: {
                const int target = pick(-1, count);
                name << "moveWindow " << window << " to " << target;
                d.moveWindow(window, target);
                break;
            }
            case 6:
                name << "detach " << window;
                d.detach(window);
                break;
            default: {
                const int index = pick(-1, count);
                const int at = pick(-1, 4);
                name << "absorb " << index << " at " << at;
                d.absorb(index, at);
                break;
            }
            }
            expectInvariants(d, name.str());
            // Sorted the same way as before, so a window lost or doubled by the operation shows up
            // as a difference.
            if (!changedWindows) {
                auto after = d.allWindows();
                std::sort(after.begin(), after.end());
                EXPECT_EQ(after, before) << name.str();
            }
            // Stops at the first broken step. Further operations would run on a deck that already
            // violates the rules and bury the step that caused it.
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

} // namespace
} // namespace vesk
