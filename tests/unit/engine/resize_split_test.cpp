// The resize-to-split table: which edge moves which split coordinate, the limits, and the
// column boundaries.
#include "engine/resize_split.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Usable area whose inner area (10-point margins) is exactly 1000 x 800 at (10, 10); gap 10.
constexpr Rect area{0, 0, 1020, 820};
constexpr Spacing spacing{10, 10, 10};
constexpr double W3 = 1000 - 2 * 10; // room for windows in columns

Card card(Layout layout, int windows, Point split = neutralSplit) {
    std::vector<WindowNumber> numbers;
    for (int i = 0; i < windows; ++i) {
        numbers.push_back(static_cast<WindowNumber>(i + 1));
    }
    Card c(numbers, layout);
    c.split = split;
    return c;
}

/// The slot frame the window has before the user touches it.
Rect slot(const Card& c, std::size_t index) {
    return c.layout.frames(area, spacing.gap, spacing.margin, spacing.marginY, c.split)[index];
}

struct Case {
    std::string name;
    Card card;
    std::size_t index;
    /// Changes the slot frame into the frame the user left the window at.
    Rect (*drag)(Rect);
    Point expected;
};

TEST(ResizeSplit, FollowsTheDraggedEdge) {
    const Case cases[] = {
        // Left window's right edge 600 points from the inner left edge: 600 / 990.
        {"sideBySide left edge",
         card(Layout::sideBySide, 2),
         0,
         [](Rect r) {
             return Rect{r.x, r.y, 600, r.height};
         },
         {600.0 / 990, 0.5}},
        // Right window's left edge 400 points in: (400 + 10 + 10 - 10 - 10) / 990.
        {"sideBySide right edge",
         card(Layout::sideBySide, 2),
         1,
         [](Rect r) {
             return Rect{10 + 400 + 10, r.y, r.maxX() - 420, r.height};
         },
         {400.0 / 990, 0.5}},
        {"sideBySide stops at 0.85",
         card(Layout::sideBySide, 2),
         0,
         [](Rect r) {
             return Rect{r.x, r.y, 950, r.height};
         },
         {0.85, 0.5}},
        {"sideBySide stops at 0.15",
         card(Layout::sideBySide, 2),
         1,
         [](Rect r) {
             return Rect{30, r.y, r.maxX() - 30, r.height};
         },
         {0.15, 0.5}},
        // Full-width window: the horizontal share is taken over unchanged; the bottom edge
        // (which did not move) gives the vertical one.
        {"stacked width only",
         card(Layout::stacked, 2, {0.3, 0.5}),
         0,
         [](Rect r) {
             return Rect{r.x, r.y, 700, r.height};
         },
         {0.3, 0.5}},
        {"stacked bottom window top edge",
         card(Layout::stacked, 2),
         1,
         [](Rect r) {
             return Rect{r.x, 315, r.width, r.maxY() - 315};
         },
         {0.5, 295.0 / 790}},
        {"twoOverOne top-left corner",
         card(Layout::twoOverOne, 3),
         0,
         [](Rect r) {
             return Rect{r.x, r.y, 396, 316};
         },
         {396.0 / 990, 316.0 / 790}},
        {"twoOverOne bottom keeps x",
         card(Layout::twoOverOne, 3, {0.7, 0.5}),
         2,
         [](Rect r) {
             return Rect{r.x, 500, r.width, r.maxY() - 500};
         },
         {0.7, (500.0 - 20) / 790}},
        {"oneAndTwo left keeps y",
         card(Layout::oneAndTwo, 3, {0.5, 0.6}),
         0,
         [](Rect r) {
             return Rect{r.x, r.y, 297, r.height};
         },
         {297.0 / 990, 0.6}},
        {"oneAndTwo bottom-right",
         card(Layout::oneAndTwo, 3),
         2,
         [](Rect r) {
             return Rect{713, 574, r.maxX() - 713, r.maxY() - 574};
         },
         {(713.0 - 20) / 990, (574.0 - 20) / 790}},
        {"grid bottom-right",
         card(Layout::grid, 4),
         3,
         [](Rect r) {
             return Rect{525, 425, r.maxX() - 525, r.maxY() - 425};
         },
         {505.0 / 990, 405.0 / 790}},
        // Columns: boundaries b1 = 2x/3 and b2 = (2y+1)/3 of W3; neutral 1/3 and 2/3.
        {"columns left to the far right stops 0.1 below b2",
         card(Layout::columns, 3),
         0,
         [](Rect r) {
             return Rect{r.x, r.y, W3, r.height};
         },
         {(2.0 / 3 - 0.1) * 1.5, 0.5}},
        {"columns left to the far left stops at 0.1",
         card(Layout::columns, 3),
         0,
         [](Rect r) {
             return Rect{r.x, r.y, 0.05 * W3, r.height};
         },
         {0.15, 0.5}},
        {"columns right edge to the middle",
         card(Layout::columns, 3),
         2,
         [](Rect r) {
             return Rect{30 + 0.5 * W3, r.y, r.maxX() - 30 - 0.5 * W3, r.height};
         },
         {0.5, 0.25}},
        {"columns right to the far right stops at 0.9",
         card(Layout::columns, 3),
         2,
         [](Rect r) {
             return Rect{30 + 0.95 * W3, r.y, 10, r.height};
         },
         {0.5, 0.85}},
        {"columns middle left edge",
         card(Layout::columns, 3),
         1,
         [](Rect r) {
             return Rect{20 + 0.25 * W3, r.y, r.maxX() - 20 - 0.25 * W3, r.height};
         },
         {0.375, 0.5}},
        {"columns middle right edge",
         card(Layout::columns, 3),
         1,
         [](Rect r) {
             return Rect{r.x, r.y, 20 + 0.8 * W3 - r.x, r.height};
         },
         {0.5, 0.7}},
        // b2 is measured against the b1 just found: 0.25 is raised to 0.2 + 0.1.
        {"columns middle both edges",
         card(Layout::columns, 3),
         1,
         [](Rect) {
             return Rect{20 + 0.2 * W3, 10, 0.05 * W3, 800};
         },
         {0.3, (0.3 * 3 - 1) * 0.5}},
        {"columns middle within a point",
         card(Layout::columns, 3),
         1,
         [](Rect r) {
             return Rect{r.x + 0.9, r.y, r.width - 1.8, r.height};
         },
         {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        auto split =
            splitAfterResize(c.card, c.index, c.drag(slot(c.card, c.index)), area, spacing);
        ASSERT_TRUE(split) << c.name;
        EXPECT_NEAR(split->x, c.expected.x, 1e-9) << c.name;
        EXPECT_NEAR(split->y, c.expected.y, 1e-9) << c.name;
    }
}

TEST(ResizeSplit, NoSplitWithoutASlotOrRoomOrANumber) {
    Card five({1, 2, 3, 4, 5}, Layout::grid);
    EXPECT_FALSE(splitAfterResize(five, 4, Rect{0, 0, 300, 300}, area, spacing));

    // An area no wider than its margins and gap leaves nothing to measure against.
    EXPECT_FALSE(splitAfterResize(card(Layout::sideBySide, 2), 0, Rect{0, 0, 5, 100},
                                  Rect{0, 0, 25, 820}, spacing));
    EXPECT_FALSE(splitAfterResize(card(Layout::columns, 3), 0, Rect{0, 0, 5, 100},
                                  Rect{0, 0, 40, 820}, spacing));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(
        splitAfterResize(card(Layout::sideBySide, 2), 0, Rect{0, 0, nan, 100}, area, spacing));
}

} // namespace
} // namespace vesk
