// Grab layer: panels, outlines, move buttons, corner and bar handles, zone lookup with its
// tolerances, the press / window drag / spacing drag state machine, quick update and rebuild,
// ghost and value label.
#include "overlays/drop_grid.h"
#include "overlays/grab_layer.h"
#include "unit/overlays/overlay_support.h"

#include <ostream>
#include <sstream>

namespace vesk::test {
namespace {

using Gap = SpacingZone::Gap;
using Margin = SpacingZone::Margin;
using Corner = SpacingZone::Corner;
using Adjustment = GrabLayer::Adjustment;

// Short names for the mouse events the tests send. down, drag and up carry a press through its
// life, while moved only changes what is hovered and is ignored during a window drag or an
// adjustment.
constexpr auto down = MouseEventType::leftMouseDown;
constexpr auto drag = MouseEventType::leftMouseDragged;
constexpr auto up = MouseEventType::leftMouseUp;
constexpr auto moved = MouseEventType::mouseMoved;

// The area in global top-left coordinates; with the 900-point primary screen its panel frame is
// (100, 50, 1000, 800), and canvas point (x, y) is screen point (100 + x, 850 − y).
const Rect area{100, 50, 1000, 800};
// Side by side with a 10-point gap: canvas slots (10, 10, 485, 780) and (505, 10, 485, 780).
// Zones: 0 gap (480, 10, 40, 780); corners 1 TL, 2 TR, 3 BL, 4 BR (56-point squares in the
// area's corners); margins 5 left (0, 10, 40, 780), 6 right (960, 10, 40, 780), 7 top
// (10, 0, 980, 40), 8 bottom (10, 760, 980, 40).
const std::vector<Rect> halves{{110, 60, 485, 780}, {605, 60, 485, 780}};
// One above the other: canvas (10, 10, 980, 385) and (10, 405, 980, 385); row gap zone
// (10, 380, 980, 40).
const std::vector<Rect> rows{{110, 60, 980, 385}, {110, 455, 980, 385}};
// A 100-point gap: canvas (10, 10, 445, 780) and (555, 10, 435, 780); gap zone (455, 10, 100, 780).
const std::vector<Rect> apart{{110, 60, 445, 780}, {655, 60, 435, 780}};

// This area starts at the origin, so the slot's own coordinates are also its canvas coordinates,
// unlike the cases on the larger area, where (100, 50) has to be subtracted first.
const Rect small{0, 0, 200, 200};
// One 60-point slot at (10, 10) of a 200-point area: its button (12, 12, 56, 56) lies inside the
// top-left corner zone (0, 0, 56, 56).
const std::vector<Rect> tiny{{10, 10, 60, 60}};

// Shared by bars and brackets. In a bracket just one of the two strokes carries it: the upper
// white one when plain, the lower white one when lit.
const Shadow barShadow{defaultShadowColor, 0.4, 2, {0, 0}};

// The expected frame of a slot: a faint white fill under a 2-point border. The inner line's
// numbers depend on this border width and on the radius of 16.
RoundedRect outline(const Rect& frame) {
    return {frame,       16, CornerCurve::continuous, Color::white(0.04), {2, Color::white(0.45)},
            std::nullopt};
}

// The dark line inside a slot's white outline.
RoundedRect innerLine(const Rect& frame) {
    // The inset of 2 is the outline's border width, and the radius is 16 − 2 = 14, so both curves
    // keep the same centre and the dark line starts where the white one stops.
    return {frame.insetBy(2, 2),       14,          CornerCurve::continuous, Color::clear(),
            {1.5, Color::black(0.35)}, std::nullopt};
}

// An unlit bar. The radius of 2 is half its 4-point thickness, which rounds the ends fully.
RoundedRect bar(const Rect& frame) {
    return {frame,    2, CornerCurve::circular, Color::white(0.85), {1, Color::black(0.35)},
            barShadow};
}

// A lit bar is 8 points thick, hence the radius of 4. Its border width of 1.5 is also what
// litBars() searches for, so the two must change together.
RoundedRect litBar(const Rect& frame) {
    return {frame, 4, CornerCurve::circular, DropGrid::accent, {1.5, Color::white()}, barShadow};
}

// A move button is two shapes, the circle and then its symbol, and the order matters: tests that
// care just about the highlight compare element [0]. The radius of 28 is half of 56, which makes
// the square a circle. Lighting raises the fill's alpha from 0.85 to 1 and the border from 2 to 3,
// and leaves the symbol as it is.
std::vector<Shape> button(const Rect& frame, bool lit) {
    return {RoundedRect{frame,
                        28,
                        CornerCurve::circular,
                        DropGrid::accent.withAlpha(lit ? 1 : 0.85),
                        {lit ? 3.0 : 2.0, Color::white()},
                        Shadow{Color::black(), 0.35, 6, {0, 2}}},
            SymbolShape{frame, "arrow.up.and.down.and.arrow.left.and.right", "Taşı", Color::white(),
                        22, FontWeight::semibold}};
}

// Appends in the given order. Scenes are compared as ordered lists, so an expected scene has to be
// put together in the order in which the layer draws.
void addAll(Scene& scene, const std::vector<Shape>& shapes) {
    for (const Shape& s : shapes) {
        scene.add(s);
    }
}

// A plain bracket: white over a wider dark stroke.
std::vector<Shape> bracket(const std::vector<PathElement>& elements) {
    // The dark stroke must come first: 6 points of dark under 4 of white leave a rim of 1 point on
    // each side. In the other order the white line would be covered.
    return {
        PathShape{elements, 6, Color::black(0.35), LineCap::round, LineJoin::round, std::nullopt},
        PathShape{elements, 4, Color::white(0.85), LineCap::round, LineJoin::round, barShadow}};
}

// Turns a zone kind into text, so that an adjust call fits into the same list of strings as the
// other callbacks and the order between them can be checked.
std::string describe(const SpacingZone::Kind& kind) {
    std::ostringstream out;
    out << kind;
    return out.str();
}

// Runs a real GrabLayer on the simulated platform and records what it reports. Tests drive it with
// show() and mouse events in canvas coordinates, then look at three things: the recorded
// callbacks, the layer's state accessors and the scene drawn in its panel.
class GrabLayerTest : public OverlayTest {
protected:
    // Each callback adds one entry to calls, so a comparison with the whole list also catches
    // extra, missing or reordered callbacks. A test that needs another reaction replaces a single
    // handler after this constructor has run.
    GrabLayerTest() {
        grab.onDragStart = [this](int slot) {
            calls.push_back("start " + std::to_string(slot));
            grab.ghostPanel().orderFrontRegardless(); // as the owner does
        };
        grab.onDragMove = [this] { calls.push_back("move"); };
        grab.onDrop = [this] { calls.push_back("drop"); };
        grab.onAdjustBegin = [this] { calls.push_back("begin"); };
        grab.onAdjustEnd = [this] { calls.push_back("end"); };
        // The kind goes into the text, while the vector is kept apart in vectors, where it can be
        // compared as numbers. Both lists grow by one per call.
        grab.onAdjust = [this](const SpacingZone::Kind& kind, Vector grow) {
            calls.push_back("adjust " + describe(kind));
            vectors.push_back(grow);
        };
    }

    sim::SimPanel& panel() { return simPanel(grab.panel()); }
    sim::SimPanel& ghost() { return simPanel(grab.ghostPanel()); }
    // Also expects the panel to take the event, so this helper does not suit a hidden layer. A
    // test that sends to a hidden one calls sendMouse itself and expects false.
    void send(MouseEventType type, Point canvas) { EXPECT_TRUE(panel().sendMouse(type, canvas)); }
    /// The lit bars of the scene.
    std::vector<RoundedRect> litBars() {
        std::vector<RoundedRect> lit;
        for (const RoundedRect& r : panel().scene().all<RoundedRect>()) {
            // The fill alone is not enough: the value label's background is accent-coloured too,
            // but has an empty border. The width of 1.5 also rules out a lit button, whose border
            // is 3.
            if (r.fill == DropGrid::accent && r.border.width == 1.5) {
                lit.push_back(r);
            }
        }
        return lit;
    }

    GrabLayer grab{sim.ui(), sim.screens()};
    std::vector<Vector> vectors;
};

// The ghost's level, 5, is above the panel's 3, so it floats over the handles. It must ignore the
// mouse, because it travels with the pointer and would otherwise sit between the pointer and the
// panel that tracks the drag.
TEST_F(GrabLayerTest, PanelsTakeTheMouseAndTheGhostDoesNot) {
    EXPECT_EQ(panel().level(), 3);
    EXPECT_FALSE(panel().ignoresMouseEvents());
    EXPECT_TRUE(panel().acceptsMouseMovedEvents());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(ghost().level(), 5);
    EXPECT_TRUE(ghost().ignoresMouseEvents());
    EXPECT_EQ(ghost().frame(), (Rect{0, 0, 48, 48}));
    EXPECT_FALSE(ghost().isVisible());

    // The image fills the whole 48-point ghost, and passing nullopt has to empty the scene again,
    // so that no old picture is left for the next drag.
    grab.setGhost(Image{9});
    EXPECT_EQ(ghost().scene(), (Scene{{ImageShape{{0, 0, 48, 48}, Image{9}}}}));
    grab.setGhost(std::nullopt);
    EXPECT_TRUE(ghost().scene().empty());
}

// Checks the complete drawing order for two slots: outlines with their inner lines, both buttons,
// then one handle per zone in zone order, which is the gap, four corners and four margins. Other
// tests pick shapes by index from this order: rounded rectangles 0 to 3 are the slots, 4 and 5 the
// buttons, 6 the gap bar.
TEST_F(GrabLayerTest, SceneOfATwoSlotCard) {
    grab.show(halves, area);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().frame(), (Rect{100, 50, 1000, 800}));
    // Canvas coordinates are the global ones minus the area's origin: 605 − 100 = 505 and 60 − 50
    // = 10.
    EXPECT_EQ(grab.slots(), (std::vector<Rect>{{10, 10, 485, 780}, {505, 10, 485, 780}}));
    ASSERT_EQ(grab.zones().size(), 9U);

    Scene expected{{outline({10, 10, 485, 780}), innerLine({10, 10, 485, 780}),
                    outline({505, 10, 485, 780}), innerLine({505, 10, 485, 780})}};
    // A button is centred in its slot: 10 + 485 / 2 − 28 = 224.5 across and 10 + 780 / 2 − 28 =
    // 372 down.
    addAll(expected, button({224.5, 372, 56, 56}, false));
    addAll(expected, button({719.5, 372, 56, 56}, false));
    // The bar is centred in its zone. The gap zone (480, 10, 40, 780) has its middle at (500,
    // 400), and a 4 × 44 bar around that starts at (498, 378).
    expected.add(bar({498, 378, 4, 44})); // the column gap
    // The top-left bracket belongs to the corner (10, 10) of the slots' union. Its legs run 6
    // points outside the corner, at 4, and end 28 points along each side, at 38.
    addAll(expected, bracket({MoveTo{{4, 38}}, LineTo{{4, 26}}, ArcTo{{26, 26}, 22, 180, 270},
                              LineTo{{38, 4}}}));
    addAll(expected, bracket({MoveTo{{996, 38}}, LineTo{{996, 26}}, ArcTo{{974, 26}, 22, 0, -90},
                              LineTo{{962, 4}}}));
    addAll(expected, bracket({MoveTo{{4, 762}}, LineTo{{4, 774}}, ArcTo{{26, 774}, 22, -180, -270},
                              LineTo{{38, 796}}}));
    addAll(expected, bracket({MoveTo{{996, 762}}, LineTo{{996, 774}},
                              ArcTo{{974, 774}, 22, 360, 450}, LineTo{{962, 796}}}));
    expected.add(bar({18, 378, 4, 44}));  // left margin
    expected.add(bar({978, 378, 4, 44})); // right margin
    expected.add(bar({478, 18, 44, 4}));  // top margin
    expected.add(bar({478, 778, 44, 4})); // bottom margin
    EXPECT_EQ(rounded(panel().scene()), rounded(expected));
}

// One corner of a card: at is the corner itself, inward has a sign per axis pointing into the
// card, and frame and path are what the handle must produce from these two.
struct CornerCase {
    const char* name;
    Point at;
    Vector inward;
    Rect frame;
    std::vector<PathElement> path;
};

// Needs no layer or panel: a CornerHandle is built from a corner and a direction and draws
// straight into a Scene.
class CornerHandles : public testing::TestWithParam<CornerCase> {};

// The bracket reaches 34 points outside the corner and 12 inside; its bend hugs the corner.
TEST_P(CornerHandles, FrameAndMirroredBracket) {
    const CornerCase& c = GetParam();
    CornerHandle handle(c.at, c.inward);
    // For the corner (100, 100) and inward (1, 1) the frame runs from 88 to 134 on both axes: 12
    // points against the inward direction and 34 along it. A sign of −1 swaps the two on its axis,
    // giving 66 to 112.
    EXPECT_EQ(handle.frame(), c.frame);
    Scene plain;
    handle.draw(plain);
    EXPECT_EQ(rounded(plain), rounded(Scene{bracket(c.path)}));

    // Lighting keeps the path and swaps the strokes: a white one of 8 points with the shadow
    // below, an accent one of 5 points above. The bracket thus gains one accent-coloured stroke,
    // which the hover test counts.
    handle.setHighlighted(true);
    Scene lit;
    handle.draw(lit);
    EXPECT_EQ(rounded(lit), rounded(Scene{{PathShape{c.path, 8, Color::white(), LineCap::round,
                                                     LineJoin::round, barShadow},
                                           PathShape{c.path, 5, DropGrid::accent, LineCap::round,
                                                     LineJoin::round, std::nullopt}}}));
}

// All four paths are one path mirrored: the first point is the corner plus (−6, 28) times the
// inward signs, so (94, 128) at the top left becomes (106, 72) at the bottom right. One mirroring
// reverses the arc, as in 0 to −90. Two restore its direction, as in 360 to 450. Angles are
// compared as written, so 360 to 450 must not be shortened to 0 to 90.
INSTANTIATE_TEST_SUITE_P(
    Corners, CornerHandles,
    testing::Values(CornerCase{"top-left",
                               {100, 100},
                               {1, 1},
                               {88, 88, 46, 46},
                               {MoveTo{{94, 128}}, LineTo{{94, 116}},
                                ArcTo{{116, 116}, 22, 180, 270}, LineTo{{128, 94}}}},
                    CornerCase{"top-right",
                               {100, 100},
                               {-1, 1},
                               {66, 88, 46, 46},
                               {MoveTo{{106, 128}}, LineTo{{106, 116}},
                                ArcTo{{84, 116}, 22, 0, -90}, LineTo{{72, 94}}}},
                    CornerCase{"bottom-left",
                               {100, 100},
                               {1, -1},
                               {88, 66, 46, 46},
                               {MoveTo{{94, 72}}, LineTo{{94, 84}},
                                ArcTo{{116, 84}, 22, -180, -270}, LineTo{{128, 106}}}},
                    CornerCase{"bottom-right",
                               {100, 100},
                               {-1, -1},
                               {66, 66, 46, 46},
                               {MoveTo{{106, 72}}, LineTo{{106, 84}}, ArcTo{{84, 84}, 22, 360, 450},
                                LineTo{{72, 106}}}}));

// zone is an index into the zone list of the two halves. litBar and litCorner tell which sort of
// handle lights up, and a point far from the zones has neither.
struct HoverCase {
    const char* name;
    Point point;
    std::optional<int> zone;
    std::optional<Rect> litBar;
    bool litCorner;
};

using GrabLayerHover = CaseTable<GrabLayerTest, HoverCase>;

// Also proves that nothing else is lit: exactly one bar or none, and one accent stroke or none.
TEST_P(GrabLayerHover, TheHandleUnderThePointerIsLit) {
    const HoverCase& c = GetParam();
    grab.show(halves, area);
    send(moved, c.point);
    EXPECT_EQ(grab.hoveredZone(), c.zone);
    const std::vector<RoundedRect> lit = litBars();
    if (c.litBar) {
        ASSERT_EQ(lit.size(), 1U);
        EXPECT_EQ(lit[0], litBar(*c.litBar));
    } else {
        EXPECT_TRUE(lit.empty());
    }
    // A lit corner's bracket is drawn in the accent colour.
    const std::vector<PathShape> strokes = panel().scene().all<PathShape>();
    EXPECT_EQ(std::count_if(strokes.begin(), strokes.end(),
                            [](const PathShape& p) { return p.color == DropGrid::accent; }),
              c.litCorner ? 1 : 0);
}

// A lit bar doubles in both directions around the same centre: 4 × 44 at (498, 378) becomes 8 × 88
// at (496, 356). The point (20, 20) lies in the corner zone and in the left and top margins at
// once, and the corner wins as the earliest of the three.
INSTANTIATE_TEST_SUITE_P(
    Zones, GrabLayerHover,
    testing::Values(
        HoverCase{
            "column gap: a vertical bar doubles", {500, 400}, 0, Rect{496, 356, 8, 88}, false},
        HoverCase{"left margin: vertical", {20, 400}, 5, Rect{16, 356, 8, 88}, false},
        HoverCase{"top margin: horizontal", {300, 20}, 7, Rect{456, 16, 88, 8}, false},
        HoverCase{"top-left corner", {20, 20}, 1, std::nullopt, true},
        HoverCase{"inside a slot, far from zones", {250, 200}, std::nullopt, std::nullopt, false}));

// The bar runs along the gap, so between stacked slots it lies flat: the zone's centre is (500,
// 400), and an 88 × 8 bar around it starts at (456, 396).
TEST_F(GrabLayerTest, RowGapBarsAreHorizontal) {
    grab.show(rows, area);
    send(moved, {500, 400});
    EXPECT_EQ(grab.hoveredZone(), 0);
    EXPECT_EQ(litBars(), (std::vector<RoundedRect>{litBar({456, 396, 88, 8})}));
}

TEST_F(GrabLayerTest, HoveringButtonsAndLeavingThem) {
    grab.show(halves, area);
    send(moved, {500, 400}); // the gap's handle lights up
    EXPECT_EQ(grab.hoveredZone(), 0);

    // Moving onto a button must put out the zone's handle, as one thing at most is hovered. x =
    // 714.5 is 5 points left of the button's edge, within its tolerance of 6.
    send(moved, {719.5 - 5, 400}); // within 6 points of button 1
    EXPECT_EQ(grab.hoveredButton(), 1);
    EXPECT_EQ(grab.hoveredZone(), std::nullopt);
    EXPECT_TRUE(litBars().empty());
    const std::vector<RoundedRect> rects = panel().scene().all<RoundedRect>();
    EXPECT_EQ(Shape(rects[4]), button({224.5, 372, 56, 56}, false)[0]);
    EXPECT_EQ(Shape(rects[5]), button({719.5, 372, 56, 56}, true)[0]);

    send(moved, {250, 200});
    EXPECT_EQ(grab.hoveredButton(), std::nullopt);
    EXPECT_EQ(Shape(panel().scene().all<RoundedRect>()[5]), button({719.5, 372, 56, 56}, false)[0]);
}

struct ZoneCase {
    const char* name;
    Point point;
    std::optional<int> zone;
};

using GrabLayerZoneIndex = CaseTable<GrabLayerTest, ZoneCase>;

// Zones are ranked by their distance to the point, which is 0 inside, and the first one in the
// list wins a tie. Buttons play no part here: (250, 400) lies on button 0 and still yields no
// zone.
TEST_P(GrabLayerZoneIndex, NearestZoneWithinTwelvePoints) {
    grab.show(halves, area);
    EXPECT_EQ(grab.zoneIndex(GetParam().point), GetParam().zone);
}

// The gap zone ends at x = 520, so 531 is 11 points away and counts, while 533 is 13 away and does
// not. At (500, 5) the gap is 5 points off but the top margin contains the point, so the margin
// wins although it comes later in the list.
INSTANTIATE_TEST_SUITE_P(
    Points, GrabLayerZoneIndex,
    testing::Values(ZoneCase{"inside the gap", {500, 400}, 0},
                    ZoneCase{"11 points right of the gap", {531, 400}, 0},
                    ZoneCase{"13 points right of the gap", {533, 400}, std::nullopt},
                    ZoneCase{"corner and margin tie: the earlier zone", {5, 30}, 1},
                    ZoneCase{"inside the left margin", {5, 100}, 5},
                    ZoneCase{"5 points right of the left margin", {45, 100}, 5},
                    ZoneCase{"the top margin is nearer than the gap", {500, 5}, 7},
                    ZoneCase{"gap and bottom margin tie: the earlier zone", {500, 780}, 0},
                    ZoneCase{"inside a slot", {250, 400}, std::nullopt}));

// hover, when set, is a mouse move sent before the press, since a zone that is already hovered is
// held over a greater distance. At most one of pressed and adjusting is expected.
struct PressCase {
    const char* name;
    std::vector<Rect> slots;
    Rect area;
    std::optional<Point> hover;
    Point press;
    std::optional<int> pressed;
    std::optional<Adjustment> adjusting;
};

using GrabLayerPress = CaseTable<GrabLayerTest, PressCase>;

// Pressing a zone reports begin at once. Pressing a button or a slot reports nothing yet, since it
// becomes a drag only when the pointer has moved far enough.
TEST_P(GrabLayerPress, ButtonsThenZonesThenSlots) {
    const PressCase& c = GetParam();
    grab.show(c.slots, c.area);
    if (c.hover) {
        send(moved, *c.hover);
    }
    send(down, c.press);
    EXPECT_EQ(grab.pressed(), c.pressed);
    EXPECT_EQ(grab.adjusting(), c.adjusting);
    EXPECT_EQ(calls, c.adjusting ? std::vector<std::string>{"begin"} : std::vector<std::string>{});
    EXPECT_FALSE(grab.dragging());
}

// A column gap grows towards the half that was pressed. Its middle is x = 500: a press at 495
// grows left, while 500 itself already counts as the right half.
const Adjustment columnsLeft{Gap{true}, {-1, 0}};
const Adjustment columnsRight{Gap{true}, {1, 0}};

// The button of the tiny slot starts at x = 12, so x = 7 is 5 points off and grabs the window, and
// x = 5 is 7 off and falls to the corner. The gap ends at 520: x = 540 is 20 points off, too far
// for a fresh press but still held once hovered. The point (437, 400) is 18 points from its gap
// zone and 18 inside its slot, too far for the one and too near the edge for the other.
INSTANTIATE_TEST_SUITE_P(
    Presses, GrabLayerPress,
    testing::Values(
        PressCase{
            "a button inside a corner zone grabs its window", tiny, small, {}, {40, 40}, 0, {}},
        PressCase{"5 points outside a button still grabs", tiny, small, {}, {7, 40}, 0, {}},
        PressCase{"7 points outside a button: the corner",
                  tiny,
                  small,
                  {},
                  {5, 40},
                  {},
                  Adjustment{Corner{{1, 1}, {10, 10}}, {1, 1}}},
        PressCase{"20 points outside the hovered gap adjusts it",
                  halves,
                  area,
                  Point{500, 400},
                  {540, 400},
                  {},
                  columnsRight},
        PressCase{
            "the same point without hover presses the slot", halves, area, {}, {540, 400}, 1, {}},
        PressCase{"the left half of a column gap grows left",
                  halves,
                  area,
                  {},
                  {495, 400},
                  {},
                  columnsLeft},
        PressCase{"the middle of a column gap grows right",
                  halves,
                  area,
                  {},
                  {500, 400},
                  {},
                  columnsRight},
        PressCase{"the upper half of a row gap grows up",
                  rows,
                  area,
                  {},
                  {300, 390},
                  {},
                  Adjustment{Gap{false}, {0, -1}}},
        PressCase{"the middle of a row gap grows down",
                  rows,
                  area,
                  {},
                  {300, 400},
                  {},
                  Adjustment{Gap{false}, {0, 1}}},
        PressCase{"the left margin grows inward",
                  halves,
                  area,
                  {},
                  {20, 400},
                  {},
                  Adjustment{Margin{{1, 0}}, {1, 0}}},
        PressCase{"the bottom margin grows inward",
                  halves,
                  area,
                  {},
                  {300, 780},
                  {},
                  Adjustment{Margin{{0, -1}}, {0, -1}}},
        PressCase{"a corner wins its tie with a margin",
                  halves,
                  area,
                  {},
                  {5, 30},
                  {},
                  Adjustment{Corner{{1, 1}, {10, 10}}, {1, 1}}},
        PressCase{"the bottom-right corner",
                  halves,
                  area,
                  {},
                  {995, 795},
                  {},
                  Adjustment{Corner{{-1, -1}, {990, 790}}, {-1, -1}}},
        PressCase{"near a slot's edge outside every zone presses nothing",
                  apart,
                  area,
                  {},
                  {437, 400},
                  {},
                  {}},
        PressCase{"deep inside a slot presses its window", halves, area, {}, {250, 200}, 0, {}}));

// to is where the pointer ends up, and grow is the vector reported for it, positive where the
// pointer moved in the grow direction.
struct AdjustCase {
    const char* name;
    Point press;
    Point to;
    SpacingZone::Kind kind;
    Vector grow;
};

using GrabLayerAdjust = CaseTable<GrabLayerTest, AdjustCase>;

// Each axis of the movement is multiplied by the grow direction. From the left half, whose
// direction is (−1, 0), moving 30 left gives +30 and moving 30 right gives −30. A margin's
// direction has a zero on the other axis, which drops the 5 points of sideways movement. The
// release ends the adjustment without reporting another vector.
TEST_P(GrabLayerAdjust, ReportsTheDragProjectedOnTheGrowDirection) {
    const AdjustCase& c = GetParam();
    grab.show(halves, area);
    send(down, c.press);
    send(drag, c.to);
    send(up, c.to);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "adjust " + describe(c.kind), "end"}));
    ASSERT_EQ(vectors.size(), 1U);
    EXPECT_EQ(vectors[0], c.grow);
    EXPECT_EQ(grab.adjusting(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, GrabLayerAdjust,
    testing::Values(
        AdjustCase{
            "left half of a column gap, 30 left", {495, 400}, {465, 400}, Gap{true}, {30, 0}},
        AdjustCase{
            "left half of a column gap, 30 right", {495, 400}, {525, 400}, Gap{true}, {-30, 0}},
        AdjustCase{
            "left margin, 10 right and 5 down", {20, 400}, {30, 405}, Margin{{1, 0}}, {10, 0}},
        AdjustCase{
            "top-left corner by (10, 5)", {20, 20}, {30, 25}, Corner{{1, 1}, {10, 10}}, {10, 5}},
        AdjustCase{"bottom-right corner by (10, 5)",
                   {980, 780},
                   {990, 785},
                   Corner{{-1, -1}, {990, 790}},
                   {-10, -5}}));

// The second vector is 35 − 20 = 15, not the 10 points since the previous move. A listener has to
// apply it to the value it had at begin; adding the vectors up would give 20.
TEST_F(GrabLayerTest, EveryAdjustMoveMeasuresFromThePress) {
    grab.show(halves, area);
    send(down, {20, 400});
    send(drag, {25, 400});
    send(drag, {35, 400});
    send(moved, {500, 400}); // ignored while adjusting
    EXPECT_EQ(grab.hoveredZone(), std::nullopt);
    EXPECT_EQ(vectors, (std::vector<Vector>{{5, 0}, {15, 0}}));
}

TEST_F(GrabLayerTest, PressAndReleaseOnAZoneOnlyBeginsAndEnds) {
    grab.show(halves, area);
    send(down, {500, 400});
    send(up, {500, 400});
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end"}));
}

// The drag must go beyond 4 points: 252.5 to 256.5 is exactly 4 and starts nothing, 257 is 4.5 and
// does. That same event reports both the start and the first move, so the listener has a position
// from the beginning.
TEST_F(GrabLayerTest, WindowDragStartsAfterFourPointsAndCarriesTheGhost) {
    grab.show(halves, area);
    send(down, {252.5, 400}); // button 0
    send(drag, {256.5, 400}); // 4 points: not yet
    EXPECT_TRUE(calls.empty());
    send(drag, {257, 400});
    EXPECT_TRUE(grab.dragging());
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0", "move"}));
    // Pointer at screen (357, 450); the ghost stands 24 points left of and below it.
    EXPECT_EQ(ghost().frame(), (Rect{333, 426, 48, 48}));
    EXPECT_TRUE(ghost().isVisible());

    send(moved, {600, 400}); // ignored while dragging
    EXPECT_EQ(grab.hoveredButton(), std::nullopt);
    send(drag, {600, 300});
    // Canvas (600, 300) is screen point (700, 550), and 24 less on each axis gives (676, 526).
    EXPECT_EQ(ghost().frame(), (Rect{676, 526, 48, 48}));
    send(up, {600, 300});
    EXPECT_FALSE(ghost().isVisible());
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0", "move", "move", "drop"}));
    EXPECT_FALSE(grab.dragging());
    EXPECT_EQ(grab.pressed(), std::nullopt);
}

TEST_F(GrabLayerTest, ReleasingAButtonWithoutDraggingSendsNothing) {
    grab.show(halves, area);
    send(down, {252.5, 400});
    // The distance is measured in a straight line: √(3² + 2²) ≈ 3.6, still below the limit
    // although the axes add up to 5.
    send(drag, {255.5, 402}); // 3.6 points
    send(up, {255.5, 402});
    EXPECT_TRUE(calls.empty()); // a button has no click action
    EXPECT_EQ(grab.pressed(), std::nullopt);
}

// The point is in slot 1 but well above its button, which starts at y = 372. Such a press leads to
// the same drag as the button.
TEST_F(GrabLayerTest, PressingInsideASlotDragsItsWindowToo) {
    grab.show(halves, area);
    send(down, {700, 200});
    send(drag, {710, 200});
    EXPECT_EQ(calls, (std::vector<std::string>{"start 1", "move"}));
}

// The callback may change the layer while it is still handling the drag event. After onDragStart
// returns, the layer must notice that it was hidden, or a move would follow for a drag that no
// longer exists.
TEST_F(GrabLayerTest, ADragStartCallbackThatHidesTheLayerStopsTheDrag) {
    grab.show(halves, area);
    grab.onDragStart = [this](int) {
        calls.push_back("start");
        grab.hide();
    };
    send(down, {252.5, 400});
    send(drag, {270, 400});
    EXPECT_EQ(calls, (std::vector<std::string>{"start"}));
    EXPECT_FALSE(panel().sendMouse(up, {270, 400})); // ordered out
    EXPECT_FALSE(grab.dragging());
}

// Hiding during an adjustment sends no end, so an owner that hides the layer has to finish its own
// side of the adjustment itself.
TEST_F(GrabLayerTest, HideEndsEveryStateWithoutACallback) {
    grab.show(halves, area);
    send(moved, {500, 400});
    send(down, {500, 400});
    grab.showValue("8 pt");
    // Drops the begin of the press, so that the empty list checked later speaks for hide() alone.
    calls.clear();
    grab.hide();
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(ghost().isVisible());
    EXPECT_EQ(grab.adjusting(), std::nullopt);
    EXPECT_EQ(grab.hoveredZone(), std::nullopt);
    EXPECT_EQ(grab.hoveredButton(), std::nullopt);
    EXPECT_EQ(grab.pressed(), std::nullopt);
    EXPECT_TRUE(panel().scene().all<TextShape>().empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(grab.slots().size(), 2U); // kept until the next show
}

// Shifted card: canvas slots (10, 10, 385, 780) and (405, 10, 585, 780), gap zone centred on
// x = 400.
const std::vector<Rect> shifted{{110, 60, 385, 780}, {505, 60, 585, 780}};

// Both cards have two slots with one column gap, so the second show only updates the existing
// handles. Highlights belong to the handles and not to the pointer: it rests at x = 252.5, the
// moved button now ends at 230.5, and the button stays lit until the next mouse event.
TEST_F(GrabLayerTest, SameShapeWhileShownMovesWhatIsDrawn) {
    grab.show(halves, area);
    const std::uint64_t stamp = panel().frontStamp();
    send(moved, {224.5 + 28, 400}); // button 0 lit
    grab.show(shifted, area);
    EXPECT_EQ(panel().frontStamp(), stamp); // not rebuilt, not brought forward
    EXPECT_EQ(grab.hoveredButton(), 0);
    const std::vector<RoundedRect> rects = panel().scene().all<RoundedRect>();
    EXPECT_EQ(rects[0], outline({10, 10, 385, 780}));
    EXPECT_EQ(rects[1], innerLine({10, 10, 385, 780}));
    EXPECT_EQ(Shape(rects[4]), button({174.5, 372, 56, 56}, true)[0]); // still lit
    EXPECT_EQ(rects[6], bar({398, 378, 4, 44}));                       // re-centred gap bar
}

// The zone is remembered by its index. Zone 0 is now centred on x = 400, so its lit bar starts at
// 396, although the pointer is still at 500.
TEST_F(GrabLayerTest, AHoveredZoneStaysLitAcrossAQuickUpdate) {
    grab.show(halves, area);
    send(moved, {500, 400});
    grab.show(shifted, area);
    EXPECT_EQ(grab.hoveredZone(), 0);
    EXPECT_EQ(litBars(), (std::vector<RoundedRect>{litBar({396, 356, 8, 88})}));
}

// The number of slots is the same, but the gap now lies between rows, which is enough to count as
// another shape. The rebuild brings the panel forward again, hence the greater stamp, and forgets
// the hovered button.
TEST_F(GrabLayerTest, AnotherShapeRebuilds) {
    grab.show(halves, area);
    const std::uint64_t stamp = panel().frontStamp();
    send(moved, {252.5, 400}); // button 0 lit
    grab.show(rows, area);
    EXPECT_GT(panel().frontStamp(), stamp);
    // New, unlit buttons.
    EXPECT_EQ(Shape(panel().scene().all<RoundedRect>()[4]), button({472, 174.5, 56, 56}, false)[0]);
    EXPECT_EQ(std::get<Gap>(grab.zones()[0].kind), Gap{false});
    EXPECT_EQ(grab.hoveredButton(), std::nullopt);
    // The pointer, still at the same place, now rests on the new first button: the next move
    // lights it.
    send(moved, {500, 200});
    EXPECT_EQ(grab.hoveredButton(), 0);
    EXPECT_EQ(Shape(panel().scene().all<RoundedRect>()[4]), button({472, 174.5, 56, 56}, true)[0]);
}

// The same slots on a hidden layer must not take the quick path, which leaves the panel's order
// alone: the panel would stay out of sight.
TEST_F(GrabLayerTest, ShowingAgainAfterHideRebuilds) {
    grab.show(halves, area);
    grab.hide();
    const std::uint64_t stamp = panel().frontStamp();
    grab.show(halves, area);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_GT(panel().frontStamp(), stamp);
}

TEST_F(GrabLayerTest, TheSameShapeOnAnotherAreaMovesThePanel) {
    grab.show(halves, area);
    const Rect lower{100, 100, 1000, 800};
    // Hides the event constant of the same name inside this test, which sends no mouse events.
    std::vector<Rect> moved;
    for (const Rect& slot : halves) {
        moved.push_back(slot.offsetBy(0, 50));
    }
    grab.show(moved, lower);
    // Screen coordinates count from the bottom: 900 − 100 − 800 = 0. Slots and area moved down
    // together by 50, so the canvas slots stay the same.
    EXPECT_EQ(panel().frame(), (Rect{100, 0, 1000, 800}));
    EXPECT_EQ(grab.slots(), (std::vector<Rect>{{10, 10, 485, 780}, {505, 10, 485, 780}}));
}

// Without a gap the zones are four corners and four margins, with indices 0 to 7. A remembered 8
// would point past the end of the list when the next press considers the hovered zone.
TEST_F(GrabLayerTest, AHoveredZoneBeyondARebuiltCardIsForgotten) {
    grab.show(halves, area);
    send(moved, {300, 780}); // bottom margin, zone 8 of 9
    ASSERT_EQ(grab.hoveredZone(), 8);
    grab.show({{110, 60, 980, 780}}, area); // one slot: 8 zones
    EXPECT_EQ(grab.hoveredZone(), std::nullopt);
    send(down, {300, 200});
    EXPECT_EQ(grab.pressed(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(GrabLayerTest, ValueLabelNextToThePointer) {
    grab.show(halves, area);
    send(down, {300, 200}); // the pointer is at canvas (300, 200)
    // The label stands 14 points right of and below the pointer. The width counts characters, not
    // bytes: the dotless ı takes two bytes in UTF-8 and counts once, so the result is 198.4 and
    // not 205.6.
    grab.showValue("Pencereler arası: 14 pt");
    // 27 characters with the padding spaces: 4 + 0.6 × 12 × 27 wide, 16 high (the sim's metric).
    const Rect frame{314, 214, 198.4, 16};
    const Scene s = rounded(panel().scene());
    ASSERT_GE(s.size(), 2U);
    // The label's background and text are the last two shapes, in this order, so the label covers
    // the handles and the text stays readable on top.
    EXPECT_EQ(
        s.shapes[s.size() - 2],
        Shape(rounded(Scene{{RoundedRect{
                          frame, 6, CornerCurve::circular, DropGrid::accent, {}, std::nullopt}}})
                  .shapes[0]));
    EXPECT_EQ(
        s.shapes.back(),
        Shape(rounded(Scene{{TextShape{frame, "  Pencereler arası: 14 pt  ", 12, FontWeight::medium,
                                       Color::white(), TextAlignment::center}}})
                  .shapes[0]));
}

// Follows the label through both kinds of show. The count of exactly 1 matters after the rebuild:
// the label must be neither lost nor drawn twice. The release afterwards still removes it, so the
// adjustment outlives the rebuild as well.
TEST_F(GrabLayerTest, ValueLabelLivesAsLongAsTheAdjustment) {
    grab.show(halves, area);
    send(down, {20, 400}); // left margin
    send(drag, {30, 400});
    grab.showValue("Yatay kenar: 18 pt");
    grab.show(shifted, area); // quick update keeps it
    EXPECT_EQ(panel().scene().all<TextShape>().size(), 1U);
    grab.show(rows, area); // a rebuild during the adjustment adds it again
    EXPECT_EQ(panel().scene().all<TextShape>().size(), 1U);
    send(up, {30, 400});
    EXPECT_TRUE(panel().scene().all<TextShape>().empty());

    // No zone is pressed any more, so nothing ties the label to an adjustment. Going from rows
    // back to halves is a change of shape and therefore a rebuild, not a quick update that would
    // keep the label.
    grab.showValue("8 pt"); // shown outside an adjustment, a rebuild drops it
    grab.show(halves, area);
    EXPECT_TRUE(panel().scene().all<TextShape>().empty());
}

} // namespace
} // namespace vesk::test
