// Spacing drags: the value each zone kind gives, its limits, its rounding and its label.
#include "engine/spacing_drag.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Kind = SpacingZone::Kind;

// Feeds adjustCardSpacing a zone, a drag, the spacing at the start of the drag and the usable
// area, then checks the label it returns and the values it writes into the card. A gap drag sets
// only the card's gap, while margin and corner drags set both margins. Results are whole points
// within limits that depend on the area.
const Kind gapZone = SpacingZone::Gap{true};
const Kind leftMargin = SpacingZone::Margin{{1, 0}};
const Kind topMargin = SpacingZone::Margin{{0, 1}};
// The vector points from the edge into the area, so the bottom one has a negative y.
const Kind bottomMargin = SpacingZone::Margin{{0, -1}};
const Kind corner = SpacingZone::Corner{{1, 1}, {0, 0}};

struct Case {
    std::string name;
    Kind kind;
    // Already signed as growth, whatever the edge: -20 on the bottom margin shrinks it from 8 to
    // its limit of 0.
    Vector grow;
    // The gap, then the horizontal and vertical margins. The drag is added to these, not to the
    // card's current values.
    SpacingStart start;
    Rect area;
    // An empty value means the card must still have no spacing of its own for that field.
    std::optional<double> gap, margin, marginY;
    std::string label;
};

TEST(SpacingDrag, GivesTheCardItsOwnValueAndLabel) {
    const SpacingStart eight{8, {8, 8}};
    const Rect wide{0, 25, 1440, 875};
    // Inner area 1024 x 800 with 8-point margins; margins up to 400 and 328.
    const Rect even{0, 0, 1040, 816};
    // Corner rows scale the inner area and keep its proportions. Dragging by 51.2 turns 1024 into
    // 921.6, a factor of 0.9, so 800 becomes 720 and the margins 59 and 48. At margin 0 the factor
    // is 1040 / 1024, the height 812.5 and the vertical margin 1.75, rounded to 2.
    const Case cases[] = {
        {"gap grows twice the drag",
         gapZone,
         {3, 0},
         eight,
         wide,
         14,
         {},
         {},
         "Pencereler arası: 14 pt"},
        {"gap rounds halves away from zero",
         gapZone,
         {0.25, 0},
         eight,
         wide,
         9,
         {},
         {},
         "Pencereler arası: 9 pt"},
        {"gap stops at 0", gapZone, {-10, 0}, eight, wide, 0, {}, {}, "Pencereler arası: 0 pt"},
        {"gap stops at 80", gapZone, {0, 40}, eight, wide, 80, {}, {}, "Pencereler arası: 80 pt"},
        {"horizontal margin reaches (1440 - 240) / 2",
         leftMargin,
         {700, 3},
         eight,
         wide,
         {},
         600,
         8,
         "Yatay kenar: 600 pt"},
        {"vertical margin keeps the horizontal one",
         topMargin,
         {5, 12},
         {8, {30, 8}},
         wide,
         {},
         30,
         20,
         "Dikey kenar: 20 pt"},
        {"vertical margin stops at 0",
         bottomMargin,
         {0, -20},
         eight,
         wide,
         {},
         8,
         0,
         "Dikey kenar: 0 pt"},
        {"corner scales both margins", corner, {51.2, 40}, eight, even, {}, 59, 48, "922 × 720"},
        {"corner stops at no margin", corner, {-1000, -1000}, eight, even, {}, 0, 2, "1040 × 812"},
        {"corner stops at the least inner area",
         corner,
         {5000, 5000},
         eight,
         even,
         {},
         400,
         314,
         "240 × 188"},
        // A start margin beyond its limit (small screen): the upper bound wins and the other
        // margin would be negative; it stays at 0.
        {"corner with crossed bounds",
         corner,
         {0, 0},
         {8, {120, 8}},
         {0, 0, 400, 816},
         {},
         80,
         0,
         "240 × 816"},
    };
    for (const Case& c : cases) {
        // A new card for each row, so values set by one row can't hide a missing one in the next.
        Card card({1, 2}, Layout::sideBySide);
        auto label = adjustCardSpacing(card, c.kind, c.grow, c.start, c.area);
        ASSERT_TRUE(label) << c.name;
        EXPECT_EQ(*label, c.label) << c.name;
        EXPECT_EQ(card.gap, c.gap) << c.name;
        EXPECT_EQ(card.margin, c.margin) << c.name;
        EXPECT_EQ(card.marginY, c.marginY) << c.name;
    }
}

TEST(SpacingDrag, CornerWithoutRoomChangesNothing) {
    Card card({1}, Layout::full);
    const Card before = card;
    // A start margin of 520 on both sides uses up the whole width of 1040, so there is no inner
    // width to scale from.
    EXPECT_FALSE(adjustCardSpacing(card, corner, {10, 10}, {8, {520, 8}}, {0, 0, 1040, 816}));
    EXPECT_EQ(card, before);
}

TEST(SpacingDrag, WholePointsRoundHalvesAwayFromZero) {
    EXPECT_EQ(wholePoints(12.5), 13);
    EXPECT_EQ(wholePoints(-2.5), -3);
    EXPECT_EQ(wholePoints(100.4), 100);
    // Negative zero compares equal to 0, so only the sign bit can show it.
    EXPECT_FALSE(std::signbit(wholePoints(-0.3)));
}

} // namespace
} // namespace vesk
