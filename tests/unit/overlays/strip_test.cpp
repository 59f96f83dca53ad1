// Card strip: panel geometry, row drawing by appearance, miniatures, highlight, drop mark, fades,
// row lookup and row mouse handling, on the simulated desktop.
#include "overlays/drop_grid.h"
#include "overlays/strip.h"
#include "unit/overlays/overlay_support.h"

#include <ostream>

namespace vesk::test {
namespace {

using Target = Strip::Target;

// The visible frame is 25 points shorter than the frame and starts at the same lower-left corner,
// so the missing strip lies at the top. Two cards fit here at scale 1, so their rows span canvas
// heights 10–85 and 85–160, and a new-card row spans 160–235. Many of the hand-written numbers
// below rest on these bands.
const Screen wide{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 1, "Wide"};

// Each card has the full layout and exactly one icon, which the strip draws as a bare icon without
// slot rectangles. Tests that count or index rounded rectangles rely on this: with these cards and
// no new-card row, the highlight is the sole one.
std::vector<Strip::Card> iconCards(int count) {
    std::vector<Strip::Card> cards;
    for (int i = 0; i < count; ++i) {
        // Image ids start at 1 and differ per card, so comparing two decks also checks the order
        // and number of their cards.
        cards.push_back({Layout::full, neutralSplit, {Image{static_cast<std::uint64_t>(i + 1)}}});
    }
    return cards;
}

// The strip's callbacks are turned into strings in `calls`, so a test can check which ones ran,
// with which row, and in what order. A test may replace a callback after construction.
class StripTest : public OverlayTest {
protected:
    StripTest() {
        strip.onClick = [this](int row) { calls.push_back("click " + std::to_string(row)); };
        strip.onDragStart = [this](int row) { calls.push_back("start " + std::to_string(row)); };
        strip.onDragMove = [this] { calls.push_back("move"); };
        strip.onDrop = [this] { calls.push_back("drop"); };
    }

    // Gives the simulator's view of the strip's own panel, through which tests read alpha,
    // visibility and scenes and send mouse events.
    sim::SimPanel& panel() { return simPanel(strip.panel()); }
    // Rounding lets a drawn scene be compared with `EXPECT_EQ` against hand-written decimals; the
    // expected side needs rounding too wherever its numbers are not already exact to six places.
    Scene scene() { return rounded(panel().scene()); }
    /// A screen point on the strip's centre line at a canvas height.
    Point screenPoint(double canvasY) {
        // Canvas heights grow downward from the panel's top edge, while screen heights grow
        // upward, hence the subtraction from `maxY`. For a panel spanning 315 to 560 on the
        // screen, canvas height 85 becomes screen height 475.
        const Rect f = strip.panel().frame();
        return {f.midX(), f.maxY() - canvasY};
    }

    // Built from the simulator held by the base class, which is constructed before this member and
    // destroyed after it.
    Strip strip{sim.ui()};
};

// Pins the state before the first `show`. Tests that send mouse events must first switch off the
// ignoring, because showing the strip does not do so.
TEST_F(StripTest, PanelStartsOutOfTheWayAndIgnoresTheMouse) {
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(panel().level(), 4);
    EXPECT_TRUE(panel().ignoresMouseEvents());
    EXPECT_FALSE(panel().acceptsMouseMovedEvents());
}

// `name` is what the shared `PrintTo` writes when a case fails. `panelFrame` is in screen
// coordinates, with y growing upward.
struct GeometryCase {
    const char* name;
    int cards;
    NewCardRow newCardRow;
    Rect visibleFrame;
    double scale;
    Rect panelFrame;
};

using StripGeometry = CaseTable<StripTest, GeometryCase>;

// The screen's full frame stays the same in each case, even where the visible frame lies to its
// right, so the expected panel position follows from the visible frame alone.
TEST_P(StripGeometry, ScaleAndPanelFrame) {
    const GeometryCase& c = GetParam();
    strip.show(iconCards(c.cards), 0, c.newCardRow, {{0, 0, 1440, 900}, c.visibleFrame, 1, ""});
    EXPECT_DOUBLE_EQ(strip.scale(), c.scale);
    EXPECT_EQ(rounded(panel().frame()), c.panelFrame);
}

// A row is 75 points tall at scale 1, with 10-point margins above and below the rows and 16 points
// kept free around the panel. Ten cards need 750 points, but 700 − 32 − 20 leaves 648, so the
// scale is 648 / 750. Two cards make a panel of 170, centred at (875 − 170) / 2 = 352.5. The left
// edge is 1440 − 16 − 150 = 1274.
INSTANTIATE_TEST_SUITE_P(Decks, StripGeometry,
                         testing::Values(GeometryCase{"ten cards on 700 points shrink",
                                                      10,
                                                      NewCardRow::hidden,
                                                      {0, 0, 1440, 700},
                                                      648.0 / 750,
                                                      {1274, 16, 150, 668}},
                                         GeometryCase{"two cards keep scale 1",
                                                      2,
                                                      NewCardRow::hidden,
                                                      {0, 0, 1440, 875},
                                                      1,
                                                      {1274, 352.5, 150, 170}},
                                         GeometryCase{"the new-card row counts as a row",
                                                      2,
                                                      NewCardRow::shown,
                                                      {0, 0, 1440, 875},
                                                      1,
                                                      {1274, 315, 150, 245}},
                                         GeometryCase{"a second screen to the right",
                                                      2,
                                                      NewCardRow::hidden,
                                                      {1440, 100, 1920, 1080},
                                                      1,
                                                      {3194, 555, 150, 170}}));

// Checks the complete scene, including drawing order: highlight first, then the rows from top to
// bottom, with a slot's rectangle before its icon. Row 0 spans 10–85, so the 70-point highlight
// starts at 12.5 and the 57-point icon at 19. In row 1 the slots are 47.4 wide with a gap of 2,
// and an icon takes three quarters of that width: 35.55.
TEST_F(StripTest, DarkSceneOfAnIconRowAndAMiniatureRow) {
    sim.ui().setAppearance(Appearance::dark);
    const Color white = Color::white();
    strip.show({{Layout::full, neutralSplit, {Image{7}}},
                {Layout::sideBySide, {0.5, 0.5}, {Image{8}, Image{9}}}},
               0, NewCardRow::hidden, {{0, 0, 1600, 1000}, {0, 0, 1600, 975}, 1, ""});

    // Miniature of row 1: height 63, width 1600 × 63 / 1000 = 100.8; slots inside it inset by 2.
    const Scene expected{{
        RoundedRect{{40, 12.5, 70, 70},
                    15,
                    CornerCurve::continuous,
                    white.withAlpha(0.18),
                    {1, white.withAlpha(0.35)},
                    std::nullopt},
        ImageShape{{46.5, 19, 57, 57}, Image{7}},
        RoundedRect{{26.6, 93, 47.4, 59},
                    5,
                    CornerCurve::continuous,
                    white.withAlpha(0.1),
                    {1, white.withAlpha(0.25)},
                    std::nullopt},
        ImageShape{{32.525, 104.725, 35.55, 35.55}, Image{8}},
        RoundedRect{{76, 93, 47.4, 59},
                    5,
                    CornerCurve::continuous,
                    white.withAlpha(0.1),
                    {1, white.withAlpha(0.25)},
                    std::nullopt},
        ImageShape{{81.925, 104.725, 35.55, 35.55}, Image{9}},
    }};
    EXPECT_EQ(scene(), rounded(expected));
    // For an icon row the reported frame is the icon itself; for a miniature row it is the whole
    // miniature, before the inset of 2 that the slots get.
    EXPECT_EQ(rounded(strip.iconFrames()),
              (std::vector<Rect>{{46.5, 19, 57, 57}, {24.6, 91, 100.8, 63}}));
}

// Has no `name`, so the constrained `PrintTo` does not apply to it and gtest falls back to its own
// printing.
struct AppearanceCase {
    Appearance appearance;
    Color ink;
    double highlightFill;
    double highlightBorder;
};

using StripAppearance = CaseTable<StripTest, AppearanceCase>;

// Just the highlight's two alphas differ between the looks. Slots, ring and plus keep the same
// alphas, and the ink alone turns from white to black.
TEST_P(StripAppearance, InkAndAlphasFollowTheAppearance) {
    const AppearanceCase& c = GetParam();
    sim.ui().setAppearance(c.appearance);
    strip.show({{Layout::sideBySide, neutralSplit, {Image{1}, Image{2}}}}, 0, NewCardRow::shown,
               wide);
    EXPECT_EQ(strip.ink(), c.ink);

    const std::vector<RoundedRect> rects = panel().scene().all<RoundedRect>();
    // Stops the test here if the count is off, since the lines below index into the vector by
    // drawing order.
    ASSERT_EQ(rects.size(), 4U); // highlight, two slots, new-card ring
    EXPECT_EQ(rects[0].fill, c.ink.withAlpha(c.highlightFill));
    EXPECT_EQ(rects[0].border.color, c.ink.withAlpha(c.highlightBorder));
    EXPECT_EQ(rects[1].fill, c.ink.withAlpha(0.1));
    EXPECT_EQ(rects[1].border.color, c.ink.withAlpha(0.25));
    EXPECT_EQ(rects[3].border, (Border{1.5, c.ink.withAlpha(0.5)}));
    const std::vector<SymbolShape> symbols = panel().scene().all<SymbolShape>();
    ASSERT_EQ(symbols.size(), 1U);
    EXPECT_EQ(symbols[0].tint, c.ink.withAlpha(0.8));
}

INSTANTIATE_TEST_SUITE_P(
    Looks, StripAppearance,
    testing::Values(AppearanceCase{Appearance::dark, Color::white(), 0.18, 0.35},
                    AppearanceCase{Appearance::light, Color::black(), 0.07, 0.14}));

TEST_F(StripTest, NewCardRowIsAPlusInARing) {
    sim.ui().setAppearance(Appearance::light);
    strip.show(iconCards(2), 0, NewCardRow::shown, wide);
    const Scene s = scene();
    // The size is unsigned, so `s.size() - 2` would wrap around on a scene with fewer than two
    // shapes.
    ASSERT_GE(s.size(), 2U);
    EXPECT_EQ(s.shapes[s.size() - 2], Shape(RoundedRect{{46.5, 169, 57, 57},
                                                        12,
                                                        CornerCurve::circular,
                                                        Color::clear(),
                                                        {1.5, Color::black(0.5)},
                                                        std::nullopt}));
    // `rounded` works on scenes and not on single shapes, so the expected symbol is wrapped in a
    // scene of one and taken out again.
    EXPECT_EQ(s.shapes.back(), rounded(Scene{{SymbolShape{{63.6, 186.1, 22.8, 22.8},
                                                          "plus",
                                                          "Ayrı kart",
                                                          Color::black(0.8),
                                                          std::nullopt,
                                                          FontWeight::regular}}})
                                   .shapes.front());
    EXPECT_EQ(strip.iconFrames().size(), 2U); // the new-card row is not a card row
}

// The margins stay at 10 points while the rows scale by 0.864. Row 9 therefore starts at 10 + 9 ×
// 64.8 = 593.2, and centring the icon adds 7.776, which gives 600.976. The highlight shrinks from
// 70 to 60.48 points, and its corner radius shrinks with it.
TEST_F(StripTest, RowsShrinkWithTheScale) {
    strip.show(iconCards(10), 9, NewCardRow::hidden, {{0, 0, 1440, 900}, {0, 0, 1440, 700}, 1, ""});
    // Row height 64.8, icon side 49.248.
    EXPECT_EQ(rounded(strip.iconFrames()[9]), (Rect{50.376, 600.976, 49.248, 49.248}));
    const RoundedRect highlight = panel().scene().all<RoundedRect>().front();
    EXPECT_EQ(rounded(highlight.frame), (Rect{44.76, 595.36, 60.48, 60.48}));
    EXPECT_DOUBLE_EQ(highlight.cornerRadius, 15 * 0.864);
}

// `slots` holds the expected slot frames in drawing order, in canvas coordinates. Its length also
// decides how many icons the test hands to the card.
struct MiniatureCase {
    const char* name;
    Layout layout;
    Point split;
    std::vector<Rect> slots;
};

using StripMiniature = CaseTable<StripTest, MiniatureCase>;

// On a 1000 × 630 screen the miniature of row 0 is (25, 16, 100, 63), so D = (27, 18, 96, 59).
TEST_P(StripMiniature, SlotsOfEachLayout) {
    const MiniatureCase& c = GetParam();
    // At least two icons are needed for the full layout: with a single one the card would be drawn
    // as a bare icon, and there would be no slot rectangle to compare.
    std::vector<std::optional<Image>> icons(std::max<std::size_t>(c.slots.size(), 2), Image{5});
    strip.show({{c.layout, c.split, icons}}, 0, NewCardRow::hidden,
               {{0, 0, 1000, 630}, {0, 0, 1000, 605}, 1, ""});
    EXPECT_EQ(rounded(strip.iconFrames()[0]), (Rect{25, 16, 100, 63}));

    std::vector<Rect> drawn;
    const std::vector<RoundedRect> rects = panel().scene().all<RoundedRect>();
    for (std::size_t i = 1; i < rects.size(); ++i) { // after the highlight
        drawn.push_back(rects[i].frame);
    }
    EXPECT_EQ(rounded(drawn), c.slots);
}

// The gap of 2 comes off before the split is applied. With split (0.25, 0.6), the width 96 − 2 =
// 94 divides into 23.5 and 70.5, and the height 59 − 2 = 57 into 34.2 and 22.8. Columns have two
// gaps, leaving 92: the neutral split gives three times 30.67, while (0, 1) pushes both dividers
// outward, so the middle column gets all 92 and the outer ones have zero width.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StripMiniature,
    testing::Values(
        MiniatureCase{"full", Layout::full, {0.25, 0.6}, {{27, 18, 96, 59}}},
        MiniatureCase{"sideBySide",
                      Layout::sideBySide,
                      {0.25, 0.6},
                      {{27, 18, 23.5, 59}, {52.5, 18, 70.5, 59}}},
        MiniatureCase{
            "stacked", Layout::stacked, {0.25, 0.6}, {{27, 18, 96, 34.2}, {27, 54.2, 96, 22.8}}},
        MiniatureCase{"twoOverOne",
                      Layout::twoOverOne,
                      {0.25, 0.6},
                      {{27, 18, 23.5, 34.2}, {52.5, 18, 70.5, 34.2}, {27, 54.2, 96, 22.8}}},
        MiniatureCase{"oneAndTwo",
                      Layout::oneAndTwo,
                      {0.25, 0.6},
                      {{27, 18, 23.5, 59}, {52.5, 18, 70.5, 34.2}, {52.5, 54.2, 70.5, 22.8}}},
        MiniatureCase{"columns at the neutral split are equal",
                      Layout::columns,
                      {0.5, 0.5},
                      {{27, 18, 30.666667, 59},
                       {59.666667, 18, 30.666667, 59},
                       {92.333333, 18, 30.666667, 59}}},
        MiniatureCase{"columns at (0, 1) squeeze the outer ones",
                      Layout::columns,
                      {0, 1},
                      {{27, 18, 0, 59}, {29, 18, 92, 59}, {123, 18, 0, 59}}},
        MiniatureCase{"grid",
                      Layout::grid,
                      {0.25, 0.6},
                      {{27, 18, 23.5, 34.2},
                       {52.5, 18, 70.5, 34.2},
                       {27, 54.2, 23.5, 22.8},
                       {52.5, 54.2, 70.5, 22.8}}}));

// The layout decides the number of slots, not the icon list. Icons are matched to slots from the
// front, so the fifth is the one dropped.
TEST_F(StripTest, IconsBeyondTheSlotsAreNotDrawn) {
    std::vector<std::optional<Image>> five{Image{1}, Image{2}, Image{3}, Image{4}, Image{5}};
    strip.show({{Layout::grid, neutralSplit, five}}, 0, NewCardRow::hidden, wide);
    const std::vector<ImageShape> images = panel().scene().all<ImageShape>();
    ASSERT_EQ(images.size(), 4U);
    EXPECT_EQ(images.back().image, Image{4});
    EXPECT_EQ(panel().scene().all<RoundedRect>().size(), 5U); // highlight and four slots
}

// A card without icons still takes up a row and reports a frame, so row indices keep matching card
// indices. An empty optional skips its own image and does not shift the next icon into its slot.
TEST_F(StripTest, MissingIconsLeaveTheirFramesEmpty) {
    strip.show({{Layout::full, neutralSplit, {}},
                {Layout::sideBySide, neutralSplit, {std::nullopt, Image{3}}}},
               0, NewCardRow::hidden, wide);
    EXPECT_EQ(strip.iconFrames().size(), 2U);
    const std::vector<ImageShape> images = panel().scene().all<ImageShape>();
    ASSERT_EQ(images.size(), 1U);
    EXPECT_EQ(images[0].image, Image{3});
    EXPECT_EQ(panel().scene().all<RoundedRect>().size(), 3U); // both slots are still drawn
}

// An empty deck still shows a panel, 20 points high from the two margins alone. A current index
// past the end is accepted by `show`: the icons are drawn and the highlight is left out.
TEST_F(StripTest, NoHighlightWithoutAValidCurrentCard) {
    strip.show({}, 0, NewCardRow::hidden, wide);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_DOUBLE_EQ(panel().frame().height, 20);
    EXPECT_TRUE(panel().scene().empty());

    strip.show(iconCards(2), 5, NewCardRow::hidden, wide);
    EXPECT_EQ(panel().scene().all<RoundedRect>().size(), 0U);
    EXPECT_EQ(panel().scene().all<ImageShape>().size(), 2U);
}

// The fade-in is linear and takes 0.1 seconds, so alpha is 0.5 after 0.05. The second advance goes
// a little past the end, to 0.11.
TEST_F(StripTest, ShowFadesInFromZeroOnlyWhenHidden) {
    strip.show(iconCards(2), 0, NewCardRow::hidden, wide);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_DOUBLE_EQ(panel().alpha(), 0);
    sim.advance(0.05);
    EXPECT_NEAR(panel().alpha(), 0.5, 1e-9);
    sim.advance(0.06);
    EXPECT_DOUBLE_EQ(panel().alpha(), 1);

    // Nothing advances the clock after this call, so a fade restarted from zero would show up at
    // once as alpha 0.
    strip.show(iconCards(3), 1, NewCardRow::hidden, wide); // a refresh does not flicker
    EXPECT_DOUBLE_EQ(panel().alpha(), 1);
    EXPECT_TRUE(strip.cards() == iconCards(3));
    EXPECT_EQ(strip.current(), 1);
}

TEST_F(StripTest, HideFadesOutThenOrdersOut) {
    strip.show(iconCards(2), 0, NewCardRow::hidden, wide);
    sim.advance(0.1);
    strip.hide();
    EXPECT_TRUE(strip.hiding());
    sim.advance(0.075);
    EXPECT_NEAR(panel().alpha(), 0.5, 1e-9);
    // If this call restarted the fade, the panel would stay visible until 0.225 seconds and the
    // check at 0.151 would fail.
    strip.hide(); // already fading: the fade is not restarted
    sim.advance(0.074);
    EXPECT_TRUE(panel().isVisible());
    sim.advance(0.002);
    EXPECT_FALSE(panel().isVisible());
    strip.hide(); // hidden: nothing to do
    sim.advance(1);
    EXPECT_FALSE(panel().isVisible());
}

// The second `show` comes 0.1 seconds into the 0.15-second fade-out. The later advance runs well
// past the moment when that fade would have ended, which proves that its pending order-out no
// longer takes the panel away.
TEST_F(StripTest, ShowDuringTheFadeKeepsTheStrip) {
    strip.show(iconCards(2), 0, NewCardRow::hidden, wide);
    sim.advance(0.1);
    strip.hide();
    sim.advance(0.1);
    strip.show(iconCards(2), 1, NewCardRow::hidden, wide);
    EXPECT_FALSE(strip.hiding());
    sim.advance(0.2);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_DOUBLE_EQ(panel().alpha(), 1);
}

// The panel's scene holds the final position as soon as `select` returns, while `presentedScene`
// follows the clock. Row 1 lies 75 points below row 0, so the highlight goes from 12.5 to 87.5 and
// is at 50 halfway through.
TEST_F(StripTest, SelectMovesTheHighlightOverEightyMilliseconds) {
    strip.show(iconCards(2), 0, NewCardRow::hidden, wide);
    strip.select(1);
    EXPECT_EQ(strip.current(), 1);
    EXPECT_DOUBLE_EQ(panel().lastSceneAnimation(), 0.08);
    EXPECT_EQ(rounded(panel().scene().all<RoundedRect>().front().frame), (Rect{40, 87.5, 70, 70}));
    sim.advance(0.04);
    EXPECT_EQ(rounded(panel().presentedScene().all<RoundedRect>().front().frame),
              (Rect{40, 50, 70, 70}));
    sim.advance(0.04);
    EXPECT_EQ(rounded(panel().presentedScene()), rounded(panel().scene()));
}

// `shown` and `fading` choose the state before the call. `fading` needs `shown`, because hiding a
// hidden strip does nothing.
struct IgnoredSelect {
    const char* name;
    bool shown;
    bool fading;
    int index;
};

using StripIgnoredSelect = CaseTable<StripTest, IgnoredSelect>;

TEST_P(StripIgnoredSelect, LeavesEverythingAsItWas) {
    const IgnoredSelect& c = GetParam();
    if (c.shown) {
        strip.show(iconCards(2), 0, NewCardRow::hidden, wide);
    }
    if (c.fading) {
        strip.hide();
    }
    // Taken after the setup, so redraws made by `show` and `hide` are not counted against
    // `select`.
    const int changes = panel().sceneChanges();
    strip.select(c.index);
    EXPECT_EQ(strip.current(), 0);
    EXPECT_EQ(panel().sceneChanges(), changes);
}

INSTANTIATE_TEST_SUITE_P(Cases, StripIgnoredSelect,
                         testing::Values(IgnoredSelect{"while hidden", false, false, 1},
                                         IgnoredSelect{"while fading", true, true, 1},
                                         IgnoredSelect{"the current card", true, false, 0},
                                         IgnoredSelect{"a negative index", true, false, -1},
                                         IgnoredSelect{"past the last row", true, false, 2}));

// `canvasY` is measured down from the panel's top edge; an empty `target` means that the point
// belongs to no row.
struct TargetCase {
    const char* name;
    NewCardRow newCardRow;
    double canvasY;
    std::optional<Target> target;
};

using StripTargets = CaseTable<StripTest, TargetCase>;

TEST_P(StripTargets, RowUnderAScreenPoint) {
    const TargetCase& c = GetParam();
    strip.show(iconCards(2), 0, c.newCardRow, wide);
    EXPECT_EQ(strip.target(screenPoint(c.canvasY)), c.target);
}

// A row includes its start and excludes its end: 84.9 is still row 0 and 85 is row 1. The margins
// are treated differently, since the top one belongs to row 0 and the bottom one to no row.
// Without a new-card row, height 160 is already the bottom margin of a 170-point panel.
INSTANTIATE_TEST_SUITE_P(
    Rows, StripTargets,
    testing::Values(
        TargetCase{"the top margin counts as row 0", NewCardRow::shown, 5, Target::card(0)},
        TargetCase{"the end of row 0", NewCardRow::shown, 84.9, Target::card(0)},
        TargetCase{"the start of row 1", NewCardRow::shown, 85, Target::card(1)},
        TargetCase{"the new-card row", NewCardRow::shown, 160, Target::newCard()},
        TargetCase{"the bottom margin", NewCardRow::shown, 236, std::nullopt},
        TargetCase{"no new-card row shown", NewCardRow::hidden, 160, std::nullopt},
        TargetCase{"row 1 without a new-card row", NewCardRow::hidden, 95, Target::card(1)}));

TEST_F(StripTest, NoTargetOutsideTheVisiblePanel) {
    // This point is near the middle of where the panel of a two-card deck would be, so a match
    // could not be ruled out by position alone.
    EXPECT_EQ(strip.target({1349, 437}), std::nullopt); // never shown
    strip.show(iconCards(2), 0, NewCardRow::hidden, wide);
    const Rect f = strip.panel().frame();
    EXPECT_EQ(strip.target({f.minX() - 1, f.midY()}), std::nullopt);
    // The right edge itself is already outside the panel.
    EXPECT_EQ(strip.target({f.maxX(), f.midY()}), std::nullopt);
    // The middle of the 170-point panel is canvas height 85, which is exactly where row 1 starts.
    EXPECT_EQ(strip.target({f.midX(), f.midY()}), Target::card(1));
    strip.hide();
    sim.advance(0.15);
    EXPECT_EQ(strip.target({f.midX(), f.midY()}), std::nullopt);
}

// `frame` is in canvas coordinates, and `radius` is the corner radius after scaling.
struct MarkCase {
    const char* name;
    int cards;
    Rect visibleFrame;
    Target target;
    Rect frame;
    double radius;
};

using StripDropMark = CaseTable<StripTest, MarkCase>;

// The mark has to be the last shape in the scene, so that it is painted over the icons and the
// highlight.
TEST_P(StripDropMark, MarksTheTargetRowOnTop) {
    const MarkCase& c = GetParam();
    strip.show(iconCards(c.cards), 0, NewCardRow::shown,
               {{0, 0, 1440, 900}, c.visibleFrame, 1, ""});
    strip.markTarget(c.target);
    // Must stop the test on failure, because the optional is dereferenced on the next line.
    ASSERT_TRUE(strip.dropMark());
    EXPECT_EQ(rounded(*strip.dropMark()), rounded(c.frame));
    const Scene s = panel().scene();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(rounded(Scene{{s.shapes.back()}}),
              rounded(Scene{{RoundedRect{c.frame,
                                         c.radius,
                                         CornerCurve::continuous,
                                         DropGrid::accent.withAlpha(0.3),
                                         {2.5, DropGrid::accent},
                                         std::nullopt}}}));
}

// The mark is inset by 2 points above and below its row and by 12 at the sides, so a 75-point row
// gives 71 × 126. These insets do not scale, but the row height and the radius do: at 648 / 825 a
// row is about 58.91 points high and the mark 54.91.
INSTANTIATE_TEST_SUITE_P(
    Rows, StripDropMark,
    testing::Values(
        MarkCase{"first card", 2, {0, 0, 1440, 875}, Target::card(0), {12, 12, 126, 71}, 14},
        MarkCase{"second card", 2, {0, 0, 1440, 875}, Target::card(1), {12, 87, 126, 71}, 14},
        MarkCase{"new-card row", 2, {0, 0, 1440, 875}, Target::newCard(), {12, 162, 126, 71}, 14},
        // Eleven rows on 700 points: scale 648 / 825.
        MarkCase{"scaled rows",
                 10,
                 {0, 0, 1440, 700},
                 Target::newCard(),
                 {12, 648.0 / 825 * 750 + 12, 126, 648.0 / 825 * 75 - 4},
                 14 * 648.0 / 825}));

// The mark adds one shape and leaves the rest of the scene untouched, so removing it must bring
// back exactly the plain scene. A new `show` drops it as well, since the rows may have changed
// under it.
TEST_F(StripTest, DropMarkHidesForNoTargetAndOnEveryShow) {
    strip.show(iconCards(2), 0, NewCardRow::hidden, wide);
    const Scene plain = panel().scene();
    strip.markTarget(Target::card(1));
    EXPECT_EQ(panel().scene().size(), plain.size() + 1);
    strip.markTarget(std::nullopt);
    EXPECT_FALSE(strip.dropMark());
    EXPECT_EQ(panel().scene(), plain);

    strip.markTarget(Target::card(0));
    strip.show(iconCards(2), 0, NewCardRow::hidden, wide);
    EXPECT_FALSE(strip.dropMark());
    EXPECT_EQ(panel().scene(), plain);
}

// `point` is in the panel's canvas coordinates, measured down from its top edge.
struct MouseStep {
    MouseEventType type;
    Point point;
};

// `calls` is the complete expected log, so an extra callback fails the case just as a missing one
// does.
struct MouseCase {
    const char* name;
    std::vector<MouseStep> steps;
    std::vector<std::string> calls;
};

using StripMouse = CaseTable<StripTest, MouseCase>;

constexpr auto down = MouseEventType::leftMouseDown;
constexpr auto drag = MouseEventType::leftMouseDragged;
constexpr auto up = MouseEventType::leftMouseUp;

TEST_P(StripMouse, ClicksAndDragsOfRows) {
    strip.show(iconCards(2), 0, NewCardRow::shown, wide);
    // The panel starts out ignoring the mouse and `show` leaves it so; without this line
    // `sendMouse` would return false and no callback would run.
    strip.panel().setIgnoresMouseEvents(false);
    for (const MouseStep& step : GetParam().steps) {
        EXPECT_TRUE(panel().sendMouse(step.type, step.point));
    }
    // Beyond the log, the press and drag state must be cleared after the last step, whichever way
    // the sequence went.
    EXPECT_EQ(calls, GetParam().calls);
    EXPECT_FALSE(strip.dragging());
    EXPECT_EQ(strip.pressedRow(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, StripMouse,
    testing::Values(
        MouseCase{"a click", {{down, {75, 100}}, {up, {75, 100}}}, {"click 1"}},
        MouseCase{"moving 4 points is still a click",
                  {{down, {75, 100}}, {drag, {79, 100}}, {up, {79, 100}}},
                  {"click 1"}},
        MouseCase{"more than 4 points starts a drag",
                  {{down, {75, 100}}, {drag, {78, 103}}, {drag, {70, 140}}, {up, {70, 140}}},
                  {"start 1", "move", "move", "drop"}},
        MouseCase{"the top margin presses row 0", {{down, {75, 5}}, {up, {75, 5}}}, {"click 0"}},
        MouseCase{"the new-card row presses nothing",
                  {{down, {75, 160}}, {drag, {75, 200}}, {up, {75, 200}}},
                  {}},
        MouseCase{"a release without a press", {{up, {75, 100}}}, {}}));

// Showing the strip is not enough to make it clickable: events are refused until the owner turns
// the ignoring off.
TEST_F(StripTest, NoMouseEventsWhileThePanelIgnoresThem) {
    strip.show(iconCards(2), 0, NewCardRow::hidden, wide);
    EXPECT_FALSE(panel().sendMouse(down, {75, 100}));
    EXPECT_FALSE(panel().sendMouse(up, {75, 100}));
    EXPECT_TRUE(calls.empty());
}

// `show` runs here while the strip is still handling the drag event, and it also makes the panel
// one row taller. The drag must survive this: the same event still reports its move after the
// start, and the release still ends in a drop.
TEST_F(StripTest, TheDragStartCallbackMayMoveTheStrip) {
    strip.show(iconCards(2), 0, NewCardRow::hidden, wide);
    strip.panel().setIgnoresMouseEvents(false);
    // The owner shows the strip again from inside the callback, as a window drag does.
    strip.onDragStart = [this](int row) {
        calls.push_back("start " + std::to_string(row));
        strip.show(iconCards(2), 0, NewCardRow::shown, wide);
    };
    panel().sendMouse(down, {75, 20});
    panel().sendMouse(drag, {75, 40});
    EXPECT_TRUE(strip.dragging());
    panel().sendMouse(up, {75, 40});
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0", "move", "drop"}));
}

} // namespace
} // namespace vesk::test
