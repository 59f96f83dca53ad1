// Card construction and the card-frame rule with own and global spacing.
#include "model/card.h"
#include "rect_near.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// A given layout survives only if its slot count equals the number of windows; otherwise the
// default for that count takes over. Two windows with grid (four slots) fall back to sideBySide,
// and five windows end up on grid although it has one slot too few. No windows at all still give
// full.
TEST(Card, ConstructionKeepsTheLayoutOnlyWhenItFits) {
    struct Case {
        std::vector<WindowNumber> windows;
        std::optional<Layout> given;
        Layout expected;
    };
    const Case cases[] = {
        {{}, std::nullopt, Layout::full},
        {{1}, std::nullopt, Layout::full},
        {{1}, Layout::sideBySide, Layout::full},
        {{1, 2}, Layout::stacked, Layout::stacked},
        {{1, 2}, Layout::grid, Layout::sideBySide},
        {{1, 2, 3}, Layout::columns, Layout::columns},
        {{1, 2, 3}, std::nullopt, Layout::twoOverOne},
        {{1, 2, 3, 4}, std::nullopt, Layout::grid},
        {{1, 2, 3, 4, 5}, Layout::sideBySide, Layout::grid},
    };
    for (const Case& c : cases) {
        const Card card(c.windows, c.given);
        EXPECT_EQ(card.windows, c.windows);
        EXPECT_EQ(card.layout, c.expected) << card;
        EXPECT_EQ(card.split, neutralSplit);
        // The chain tests presence, not value, so even an own gap of 0 would fail here.
        EXPECT_FALSE(card.gap || card.margin || card.marginY || card.place) << card;
    }
}

TEST(Card, PrintsOnlyWhatDiffersFromAFreshCard) {
    Card card({1, 2}, Layout::sideBySide);
    EXPECT_EQ(testing::PrintToString(card), "[1,2] sideBySide");
    card.split = {0.6, 0.5};
    card.gap = 4;
    card.margin = 2;
    card.marginY = 3;
    card.place = Card::Place{Layout::grid, 1};
    EXPECT_EQ(testing::PrintToString(card),
              "[1,2] sideBySide (0.6, 0.5) gap 4 margin 2 marginY 3 place (grid, 1)");
}

// An empty optional means the card has no value of its own, which is not the same as 0.
struct SpacingCase {
    const char* name;
    std::optional<double> gap;
    std::optional<double> margin;
    std::optional<double> marginY;
    Spacing effective;
    std::vector<Rect> expected;
};

// For the own gap of 4, the inner width is 1000 - 2 * 20 = 960; less the gap that leaves 956, so
// each half is 478 wide and the second starts at 20 + 478 + 4 = 502.
TEST(CardFrames, OwnSpacingOverridesTheGlobalSpacing) {
    // Side by side in 1000 x 600 with global gap 10, margin 20, marginY 30.
    const Spacing global{10, 20, 30};
    const SpacingCase cases[] = {
        {"global values", {}, {}, {}, {10, 20, 30}, {{20, 30, 475, 540}, {505, 30, 475, 540}}},
        {"own gap", 4, {}, {}, {4, 20, 30}, {{20, 30, 478, 540}, {502, 30, 478, 540}}},
        {"own margin also stands for the vertical margin",
         {},
         50,
         {},
         {10, 50, 50},
         {{50, 50, 445, 500}, {505, 50, 445, 500}}},
        {"own margin and own zero marginY",
         {},
         50,
         0,
         {10, 50, 0},
         {{50, 0, 445, 600}, {505, 0, 445, 600}}},
        {"own marginY alone", {}, {}, 5, {10, 20, 5}, {{20, 5, 475, 590}, {505, 5, 475, 590}}},
    };
    for (const SpacingCase& c : cases) {
        Card card({1, 2}, Layout::sideBySide);
        card.gap = c.gap;
        card.margin = c.margin;
        card.marginY = c.marginY;
        // Checking the resolved spacing apart from the frames shows whether a failure lies in the
        // override rule or in the geometry.
        EXPECT_EQ(effectiveSpacing(card, global), c.effective) << c.name;
        EXPECT_TRUE(framesNear(frames(card, {0, 0, 1000, 600}, global), c.expected)) << c.name;
    }
}

// A placed window takes the frame its slot would have at a neutral split: half of 980 - 10 is 485,
// starting at 505. A slot outside the layout, such as 4 in a grid of slots 0 to 3, falls back to
// the full frame.
TEST(CardFrames, PlaceOfASingleWindow) {
    struct Case {
        const char* name;
        std::vector<WindowNumber> windows;
        std::optional<Card::Place> place;
        std::vector<Rect> expected;
    };
    // Global spacing 10 everywhere in 1000 x 600; the card's own split is skewed and must not
    // reach a place.
    const Case cases[] = {
        {"no place: full", {1}, {}, {{10, 10, 980, 580}}},
        {"right half", {1}, Card::Place{Layout::sideBySide, 1}, {{505, 10, 485, 580}}},
        {"bottom-right quarter", {1}, Card::Place{Layout::grid, 3}, {{505, 305, 485, 285}}},
        {"slot past the layout", {1}, Card::Place{Layout::grid, 4}, {{10, 10, 980, 580}}},
        {"negative slot", {1}, Card::Place{Layout::sideBySide, -1}, {{10, 10, 980, 580}}},
        {"place on two windows is ignored",
         {1, 2},
         Card::Place{Layout::grid, 0},
         {{10, 10, 194, 580}, {214, 10, 776, 580}}},
    };
    for (const Case& c : cases) {
        Card card(c.windows);
        // The two-window case shows that this split does work where no place applies: 970 * 0.2 =
        // 194.
        card.split = {0.2, 0.2};
        card.place = c.place;
        EXPECT_TRUE(framesNear(frames(card, {0, 0, 1000, 600}, {10, 10, 10}), c.expected))
            << c.name;
    }
}

// Six windows land on grid, which yields four frames, so a window's position must be checked
// against the frame count before it is used as an index.
TEST(CardFrames, WindowsBeyondTheLayoutHaveNoFrame) {
    const Card card({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(card.layout, Layout::grid);
    EXPECT_EQ(frames(card, {0, 0, 1000, 600}, {}).size(), 4u);
}

} // namespace
} // namespace vesk
