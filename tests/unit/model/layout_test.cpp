// Layout vocabulary, frame geometry and the drop-target rule.
#include "model/layout.h"
#include "rect_near.h"

#include <unordered_set>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// One row per layout with the values that the enum-like type must report for it.
struct LayoutFacts {
    Layout layout;
    std::string_view raw;
    int slots;
    Layout alternate;
};

// Rows must stand in the order of allCases, because the test compares the two by index.
constexpr LayoutFacts facts[] = {
    {Layout::full, "full", 1, Layout::full},
    {Layout::sideBySide, "sideBySide", 2, Layout::stacked},
    {Layout::stacked, "stacked", 2, Layout::sideBySide},
    {Layout::twoOverOne, "twoOverOne", 3, Layout::oneAndTwo},
    {Layout::oneAndTwo, "oneAndTwo", 3, Layout::columns},
    {Layout::columns, "columns", 3, Layout::twoOverOne},
    {Layout::grid, "grid", 4, Layout::grid},
};

TEST(Layout, RawValuesSlotCountsAndAlternates) {
    // ASSERT, not EXPECT: the loop indexes allCases by the rows of the table and would read past
    // its end if it were shorter.
    ASSERT_EQ(Layout::allCases().size(), std::size(facts));
    for (std::size_t i = 0; i < std::size(facts); ++i) {
        const LayoutFacts& f = facts[i];
        // Adds the layout's name to failures below, whose own messages would not say which row
        // they belong to.
        SCOPED_TRACE(f.raw);
        EXPECT_EQ(Layout::allCases()[i], f.layout) << "declaration order";
        EXPECT_EQ(f.layout.rawValue(), f.raw);
        EXPECT_EQ(Layout::fromRawValue(f.raw), f.layout);
        EXPECT_EQ(f.layout.slotCount(), f.slots);
        EXPECT_EQ(f.layout.alternate(), f.alternate);
    }
}

// Following alternate from any layout must lead back to it without changing the slot count on the
// way, so that cycling a card's layout keeps it fitting its windows.
TEST(Layout, AlternateCyclesWithinTheSameSlotCount) {
    for (const Layout layout : Layout::allCases()) {
        Layout next = layout;
        int steps = 0;
        // The step comes before the test because next starts out equal to layout. Full and grid
        // return after one step; the cap of 10 ends the loop if a chain runs into a cycle that
        // misses its start.
        do {
            next = next.alternate();
            EXPECT_EQ(next.slotCount(), layout.slotCount()) << layout;
            ++steps;
        } while (next != layout && steps < 10);
        EXPECT_EQ(next, layout) << layout << " never comes back";
    }
    EXPECT_EQ(Layout(Layout::twoOverOne).alternate().alternate().alternate(), Layout::twoOverOne);
}

// Matching is exact, with no folding of case and no trimming of blanks.
TEST(Layout, UnknownRawValuesGiveNoLayout) {
    for (const std::string_view raw :
         {"", "Full", "FULL", "grid ", " grid", "sidebyside", "side_by_side", "null", "0"}) {
        EXPECT_EQ(Layout::fromRawValue(raw), std::nullopt) << "'" << raw << "'";
    }
    // The explicit length keeps the zero byte and the x in the view. A comparison that stopped at
    // the zero byte would take this for "full".
    EXPECT_EQ(Layout::fromRawValue(std::string_view("full\0x", 6)), std::nullopt);
}

// Counts below one are treated like a single window, and counts above four stay on grid, the
// largest layout.
TEST(Layout, DefaultLayoutForWindowCounts) {
    const std::pair<int, Layout> cases[] = {
        {-1, Layout::full},      {0, Layout::full}, {1, Layout::full}, {2, Layout::sideBySide},
        {3, Layout::twoOverOne}, {4, Layout::grid}, {5, Layout::grid}, {100, Layout::grid},
    };
    for (const auto& [count, layout] : cases) {
        EXPECT_EQ(Layout::defaultLayout(count), layout) << count << " windows";
    }
}

// Seven entries in the set mean that no two layouts compare equal. Printing must give the case
// name both for a constructed Layout and for the bare Layout::columns.
TEST(Layout, HashesAndPrintsByCase) {
    std::unordered_set<Layout> seen;
    for (const Layout layout : Layout::allCases()) {
        seen.insert(layout);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(testing::PrintToString(Layout(Layout::oneAndTwo)), "oneAndTwo");
    EXPECT_EQ(testing::PrintToString(Layout::columns), "columns");
    EXPECT_EQ(testing::PrintToString(DropTarget{Layout::grid, 3}), "(grid, 3)");
}

// An empty margin or marginY means absent, which triggers the fallback rules, unlike 0. The split
// holds the horizontal share in x and the vertical share in y, except in columns, where the two
// place the two column boundaries.
struct FramesCase {
    const char* name;
    Layout layout;
    Rect in;
    double gap;
    std::optional<double> margin;
    std::optional<double> marginY;
    Point split;
    std::vector<Rect> expected;
};

// Neutral split in 1000 x 600 with gap 10 everywhere: inner (10, 10, 980, 580), halves of
// 970 x 570. The skewed cases use (100, 50, 1000, 600), gap 10, margins 20 / 30 and split
// (0.25, 0.75): inner (120, 80, 960, 540), left 237.5 of 950, top 397.5 of 530.
const FramesCase framesCases[] = {
    {"full", Layout::full, {0, 0, 1000, 600}, 10, {}, {}, neutralSplit, {{10, 10, 980, 580}}},
    {"sideBySide",
     Layout::sideBySide,
     {0, 0, 1000, 600},
     10,
     {},
     {},
     neutralSplit,
     {{10, 10, 485, 580}, {505, 10, 485, 580}}},
    {"stacked",
     Layout::stacked,
     {0, 0, 1000, 600},
     10,
     {},
     {},
     neutralSplit,
     {{10, 10, 980, 285}, {10, 305, 980, 285}}},
    {"twoOverOne",
     Layout::twoOverOne,
     {0, 0, 1000, 600},
     10,
     {},
     {},
     neutralSplit,
     {{10, 10, 485, 285}, {505, 10, 485, 285}, {10, 305, 980, 285}}},
    {"oneAndTwo",
     Layout::oneAndTwo,
     {0, 0, 1000, 600},
     10,
     {},
     {},
     neutralSplit,
     {{10, 10, 485, 580}, {505, 10, 485, 285}, {505, 305, 485, 285}}},
    {"columns",
     Layout::columns,
     {0, 0, 1000, 600},
     10,
     {},
     {},
     neutralSplit,
     {{10, 10, 320, 580}, {340, 10, 320, 580}, {670, 10, 320, 580}}},
    {"grid",
     Layout::grid,
     {0, 0, 1000, 600},
     10,
     {},
     {},
     neutralSplit,
     {{10, 10, 485, 285}, {505, 10, 485, 285}, {10, 305, 485, 285}, {505, 305, 485, 285}}},

    {"skewed full",
     Layout::full,
     {100, 50, 1000, 600},
     10,
     20,
     30,
     {0.25, 0.75},
     {{120, 80, 960, 540}}},
    {"skewed sideBySide",
     Layout::sideBySide,
     {100, 50, 1000, 600},
     10,
     20,
     30,
     {0.25, 0.75},
     {{120, 80, 237.5, 540}, {367.5, 80, 712.5, 540}}},
    {"skewed stacked",
     Layout::stacked,
     {100, 50, 1000, 600},
     10,
     20,
     30,
     {0.25, 0.75},
     {{120, 80, 960, 397.5}, {120, 487.5, 960, 132.5}}},
    {"skewed twoOverOne",
     Layout::twoOverOne,
     {100, 50, 1000, 600},
     10,
     20,
     30,
     {0.25, 0.75},
     {{120, 80, 237.5, 397.5}, {367.5, 80, 712.5, 397.5}, {120, 487.5, 960, 132.5}}},
    {"skewed oneAndTwo",
     Layout::oneAndTwo,
     {100, 50, 1000, 600},
     10,
     20,
     30,
     {0.25, 0.75},
     {{120, 80, 237.5, 540}, {367.5, 80, 712.5, 397.5}, {367.5, 487.5, 712.5, 132.5}}},
    {"skewed grid",
     Layout::grid,
     {100, 50, 1000, 600},
     10,
     20,
     30,
     {0.25, 0.75},
     {{120, 80, 237.5, 397.5},
      {367.5, 80, 712.5, 397.5},
      {120, 487.5, 237.5, 132.5},
      {367.5, 487.5, 712.5, 132.5}}},
    // Columns left 940 after two gaps; boundaries at 940/6 and 940 * 2.5/3.
    {"skewed columns",
     Layout::columns,
     {100, 50, 1000, 600},
     10,
     20,
     30,
     {0.25, 0.75},
     {{120, 80, 940.0 / 6, 540},
      {130 + 940.0 / 6, 80, 940 * 2.5 / 3 - 940.0 / 6, 540},
      {140 + 940 * 2.5 / 3, 80, 940 - 940 * 2.5 / 3, 540}}},

    // Column boundaries: 960 points after the gaps in the neutral inner rectangle.
    {"columns first boundary at the far right",
     Layout::columns,
     {0, 0, 1000, 600},
     10,
     {},
     {},
     {1, 0},
     {{10, 10, 640, 580}, {660, 10, 0, 580}, {670, 10, 320, 580}}},
    {"columns both boundaries at the edges",
     Layout::columns,
     {0, 0, 1000, 600},
     10,
     {},
     {},
     {0, 1},
     {{10, 10, 0, 580}, {20, 10, 960, 580}, {990, 10, 0, 580}}},
    {"columns quarter split",
     Layout::columns,
     {0, 0, 1000, 600},
     10,
     {},
     {},
     {0.25, 0.25},
     {{10, 10, 160, 580}, {180, 10, 320, 580}, {510, 10, 480, 580}}},

    // No rounding and no clamping: an area smaller than the spacing gives negative sizes.
    {"unclamped",
     Layout::sideBySide,
     {0, 0, 10, 10},
     10,
     0,
     0,
     neutralSplit,
     {{0, 0, 0, 10}, {10, 0, 0, 10}}},
    {"split beyond the area",
     Layout::sideBySide,
     {0, 0, 110, 100},
     10,
     0,
     0,
     {1.5, 0.5},
     {{0, 0, 150, 100}, {160, 0, -50, 100}}},
};

// Most layouts give the first part its share of the length left after the gap, and the second part
// the rest. Columns puts its first boundary at x * 2/3 and its second at (1 + 2y) / 3 of the width
// left after two gaps. For split (0.25, 0.25) and 960 points that is 160 and 480, hence widths
// 160, 320 and 480. For (1, 0) the first boundary is 640 and the second would be 320; it is held
// at the first, so the middle column gets width 0 instead of a negative one.
TEST(LayoutFrames, PerLayoutWithNumbers) {
    for (const FramesCase& c : framesCases) {
        EXPECT_TRUE(
            framesNear(c.layout.frames(c.in, c.gap, c.margin, c.marginY, c.split), c.expected))
            << c.name;
    }
}

// A missing margin falls back to the gap, and a missing marginY falls back to the margin, given or
// not. With margin 20 alone the height is therefore 600 - 2 * 20 = 560. Full is used because its
// single frame is the inner rectangle itself.
TEST(LayoutFrames, MarginRules) {
    struct Case {
        const char* name;
        std::optional<double> margin;
        std::optional<double> marginY;
        Rect inner;
    };
    const Case cases[] = {
        {"both absent: every edge gets the gap", {}, {}, {10, 10, 980, 580}},
        {"margin alone also sets top and bottom", 20, {}, {20, 20, 960, 560}},
        {"marginY alone: sides get the gap", {}, 30, {10, 30, 980, 540}},
        {"both given", 20, 30, {20, 30, 960, 540}},
        {"zero margin is not absent", 0, {}, {0, 0, 1000, 600}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(framesNear(
            Layout(Layout::full).frames({0, 0, 1000, 600}, 10, c.margin, c.marginY, neutralSplit),
            {c.inner}))
            << c.name;
    }
}

// The number of frames depends on the layout alone, so callers can index by slot even when the
// area is empty or has a negative width.
TEST(LayoutFrames, AlwaysOneFramePerSlot) {
    const Rect areas[] = {{0, 0, 1440, 900}, {0, 0, 0, 0}, {-50, -50, -10, 5}};
    for (const Layout layout : Layout::allCases()) {
        for (const Rect& area : areas) {
            EXPECT_EQ(layout.frames(area, 8, {}, {}, {0.9, 0.1}).size(),
                      static_cast<std::size_t>(layout.slotCount()))
                << layout << " in " << area;
        }
    }
}

// The point is given in fractions of the area, with (0, 0) at the top left and y growing
// downwards. The current layout matters where a point suits more than one layout.
struct DropCase {
    int count;
    Point at;
    Layout current;
    std::optional<DropTarget> expected;
};

const DropCase dropCases[] = {
    // One window: the middle band keeps it full or stacks it, the sides put it in a half or corner.
    {1, {0.5, 0.5}, Layout::full, DropTarget{Layout::full, 0}},
    {1, {0.2, 0.5}, Layout::full, DropTarget{Layout::full, 0}},
    {1, {0.8, 0.5}, Layout::full, DropTarget{Layout::full, 0}},
    {1, {0.5, 0.19}, Layout::full, DropTarget{Layout::stacked, 0}},
    {1, {0.5, 0.2}, Layout::full, DropTarget{Layout::full, 0}},
    {1, {0.5, 0.8}, Layout::full, DropTarget{Layout::full, 0}},
    {1, {0.5, 0.81}, Layout::full, DropTarget{Layout::stacked, 1}},
    {1, {0.1, 0.1}, Layout::full, DropTarget{Layout::grid, 0}},
    {1, {0.9, 0.1}, Layout::full, DropTarget{Layout::grid, 1}},
    {1, {0.1, 0.9}, Layout::full, DropTarget{Layout::grid, 2}},
    {1, {0.9, 0.9}, Layout::full, DropTarget{Layout::grid, 3}},
    {1, {0.1, 0.5}, Layout::full, DropTarget{Layout::sideBySide, 0}},
    {1, {0.9, 0.5}, Layout::full, DropTarget{Layout::sideBySide, 1}},
    {1, {0.19, 0.2}, Layout::full, DropTarget{Layout::sideBySide, 0}},
    {1, {0.81, 0.8}, Layout::full, DropTarget{Layout::sideBySide, 1}},
    // Two windows: the axis farther from the centre wins, ties go side by side.
    {2, {0.9, 0.5}, Layout::sideBySide, DropTarget{Layout::sideBySide, 1}},
    {2, {0.1, 0.5}, Layout::sideBySide, DropTarget{Layout::sideBySide, 0}},
    {2, {0.5, 0.9}, Layout::sideBySide, DropTarget{Layout::stacked, 1}},
    {2, {0.5, 0.1}, Layout::sideBySide, DropTarget{Layout::stacked, 0}},
    {2, {0.5, 0.5}, Layout::stacked, DropTarget{Layout::sideBySide, 1}},
    {2, {0.75, 0.25}, Layout::stacked, DropTarget{Layout::sideBySide, 1}},
    {2, {0.25, 0.75}, Layout::stacked, DropTarget{Layout::sideBySide, 0}},
    // Three windows, rules in order.
    {3, {0.5, 0.7}, Layout::columns, DropTarget{Layout::twoOverOne, 2}},
    {3, {0.9, 2.0 / 3.0}, Layout::twoOverOne, DropTarget{Layout::oneAndTwo, 2}},
    {3, {1.0, 0.1}, Layout::twoOverOne, DropTarget{Layout::columns, 2}},
    {3, {0.0, 0.1}, Layout::twoOverOne, DropTarget{Layout::columns, 0}},
    {3, {0.5, 0.1}, Layout::twoOverOne, DropTarget{Layout::columns, 1}},
    {3, {-0.5, 0.1}, Layout::twoOverOne, DropTarget{Layout::columns, 0}},
    {3, {0.34, 0.5}, Layout::columns, DropTarget{Layout::columns, 1}},
    {3, {0.1, 0.5}, Layout::twoOverOne, DropTarget{Layout::oneAndTwo, 0}},
    {3, {0.3, 0.3}, Layout::oneAndTwo, DropTarget{Layout::oneAndTwo, 0}},
    {3, {0.4, 0.6}, Layout::oneAndTwo, DropTarget{Layout::twoOverOne, 2}},
    {3, {0.6, 0.6}, Layout::twoOverOne, DropTarget{Layout::oneAndTwo, 2}},
    {3, {0.4, 0.3}, Layout::oneAndTwo, DropTarget{Layout::twoOverOne, 0}},
    {3, {0.6, 0.3}, Layout::twoOverOne, DropTarget{Layout::twoOverOne, 1}},
    {3, {0.6, 0.3}, Layout::oneAndTwo, DropTarget{Layout::oneAndTwo, 1}},
    {3, {0.5, 0.25}, Layout::twoOverOne, DropTarget{Layout::twoOverOne, 1}},
    // Four windows: quadrants, the halves' boundaries going right and down.
    {4, {0.5, 0.5}, Layout::grid, DropTarget{Layout::grid, 3}},
    {4, {0.49, 0.49}, Layout::grid, DropTarget{Layout::grid, 0}},
    {4, {0.5, 0.2}, Layout::grid, DropTarget{Layout::grid, 1}},
    {4, {0.2, 0.5}, Layout::grid, DropTarget{Layout::grid, 2}},
    // No target for any other count.
    {0, {0.5, 0.5}, Layout::full, std::nullopt},
    {-1, {0.5, 0.5}, Layout::full, std::nullopt},
    {5, {0.5, 0.5}, Layout::grid, std::nullopt},
};

// With three windows the current layout takes part in the decision. At (0.6, 0.3) slot 1 lies at
// the upper right in both twoOverOne and oneAndTwo, so whichever is current stays. At (0.34, 0.5)
// a card in columns stays in columns, and the point falls in the second third, slot 1. A point
// left of the area, such as x = -0.5, counts as the first column.
TEST(Layout, DropTargets) {
    for (const DropCase& c : dropCases) {
        EXPECT_EQ(Layout::dropTarget(c.count, c.at, c.current), c.expected)
            << "count " << c.count << " at " << c.at << " on " << c.current;
    }
}

// Sweeps a lattice that reaches a quarter beyond the area on each side, for each count with each
// current layout, including layouts that do not match the count. Adding 0.05 repeatedly gathers
// rounding errors, so points near a limit may fall on either side of it; the table of drop cases
// pins the exact limits.
TEST(Layout, DropTargetSlotsStayInsideTheirLayout) {
    for (int count = 1; count <= 4; ++count) {
        for (const Layout current : Layout::allCases()) {
            for (double x = -0.25; x <= 1.25; x += 0.05) {
                for (double y = -0.25; y <= 1.25; y += 0.05) {
                    const auto target = Layout::dropTarget(count, {x, y}, current);
                    // Must be an ASSERT, since the lines below dereference the optional.
                    ASSERT_TRUE(target.has_value());
                    if (count > 1) {
                        // A lone window may pick any layout's slot; more windows must fill it.
                        EXPECT_EQ(target->layout.slotCount(), count);
                    }
                    // The slot has to be a valid index into the frames of the chosen layout, which
                    // has one frame per slot.
                    EXPECT_GE(target->slot, 0);
                    EXPECT_LT(target->slot, target->layout.slotCount());
                }
            }
        }
    }
}

} // namespace
} // namespace vesk
