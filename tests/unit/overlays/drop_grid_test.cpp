// Drop grid: panel over the area, boxes per slot, the hovered box, the ghost following the pointer.
#include "overlays/drop_grid.h"
#include "unit/overlays/overlay_support.h"

#include <ostream>

namespace vesk::test {
namespace {

// The usable area of the primary screen below its menu bar, in global top-left coordinates.
const Rect area{0, 25, 1440, 875};
// Runs a DropGrid against the simulated desktop: a test places the pointer, calls show or update,
// then reads the hovered slot and the panel's scene. Slots go in as global top-left frames and are
// drawn relative to the area's corner, so canvas y is global y minus 25 here. The pointer has to
// be in place before show or update, which take its position from the desktop. These two slots
// leave 8 points at the area's edges and between each other.
const std::vector<Rect> halves{{8, 33, 708, 859}, {724, 33, 708, 859}};

class DropGridTest : public OverlayTest {
protected:
    sim::SimPanel& panel() { return simPanel(grid.panel()); }
    /// Puts the pointer at a global top-left point of the 900-point-high primary screen.
    void pointAt(Point global) { sim.desktop().setPointer({global.x, 900 - global.y}); }

    DropGrid grid{sim.ui(), sim.screens()};
};

// Hovering changes only the fill and the border's opacity; frame, radius and border width stay the
// same.
RoundedRect box(const Rect& frame, bool hovered) {
    return {frame,
            14,
            CornerCurve::continuous,
            hovered ? DropGrid::accent.withAlpha(0.45) : Color::white(0.08),
            {2, Color::white(hovered ? 0.7 : 0.35)},
            std::nullopt};
}

TEST_F(DropGridTest, AccentIsTheDarkBlue) {
    // The other expectations read DropGrid::accent itself and would follow a changed colour; this
    // one pins the numbers.
    EXPECT_EQ(DropGrid::accent, (Color{0.12, 0.23, 0.48, 1}));
}

TEST_F(DropGridTest, PanelCoversTheAreaAndLetsTheMouseThrough) {
    EXPECT_EQ(panel().level(), 3);
    EXPECT_TRUE(panel().ignoresMouseEvents());
    EXPECT_FALSE(panel().isVisible());

    pointAt({100, 100});
    grid.show(halves, area, Image{42});
    EXPECT_TRUE(panel().isVisible());
    // Panel frames count y from the bottom of the screen: 900 − (25 + 875) = 0.
    EXPECT_EQ(panel().frame(), (Rect{0, 0, 1440, 875}));
    EXPECT_EQ(grid.slots(), halves);
    // Boxes in canvas coordinates (the area's corner is the origin), the ghost centred on the
    // pointer at canvas (100, 75).
    EXPECT_EQ(panel().scene(), (Scene{{box({8, 8, 708, 859}, true), box({724, 8, 708, 859}, false),
                                       ImageShape{{76, 51, 48, 48}, Image{42}}}}));
}

struct HoverCase {
    const char* name;
    std::vector<Rect> slots;
    Point pointer; // global top-left
    std::optional<int> hovered;
};

using DropGridHover = CaseTable<DropGridTest, HoverCase>;

TEST_P(DropGridHover, FirstSlotUnderThePointerIsLit) {
    const HoverCase& c = GetParam();
    pointAt(c.pointer);
    grid.show(c.slots, area, std::nullopt);
    EXPECT_EQ(grid.hovered(), c.hovered);
    const std::vector<RoundedRect> boxes = panel().scene().all<RoundedRect>();
    ASSERT_EQ(boxes.size(), c.slots.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // An empty optional equals no index, so the cases without a hovered slot expect every box
        // unlit.
        const bool lit = c.hovered == static_cast<int>(i);
        EXPECT_EQ(boxes[i], box(c.slots[i].offsetBy(0, -25), lit)) << "box " << i;
    }
}

// A slot owns its left edge but not its right one: x = 724 lights slot 1, while 716 = 8 + 708
// lights nothing. In the overlapping case x = 500 lies in both slots, 0 to 800 and 400 to 1200,
// and list order decides.
INSTANTIATE_TEST_SUITE_P(
    Pointers, DropGridHover,
    testing::Values(HoverCase{"inside the left slot", halves, {100, 100}, 0},
                    HoverCase{"on the right slot's left edge", halves, {724, 100}, 1},
                    HoverCase{"on the left slot's right edge", halves, {716, 100}, std::nullopt},
                    HoverCase{"in the gap", halves, {720, 100}, std::nullopt},
                    HoverCase{"above the area", halves, {100, 10}, std::nullopt},
                    HoverCase{"overlapping slots: the first wins",
                              {{0, 25, 800, 875}, {400, 25, 800, 875}},
                              {500, 100},
                              0}));

TEST_F(DropGridTest, UpdateFollowsThePointer) {
    pointAt({100, 100});
    grid.show(halves, area, Image{42});
    pointAt({1000, 500});
    grid.update();
    EXPECT_EQ(grid.hovered(), 1);
    // Global (1000, 500) is canvas (1000, 475); half the 48-point ghost off each coordinate gives
    // (976, 451).
    EXPECT_EQ(panel().scene().all<ImageShape>(),
              (std::vector<ImageShape>{{{976, 451, 48, 48}, Image{42}}}));

    pointAt({720, 500}); // outside every slot, the ghost still follows
    grid.update();
    EXPECT_EQ(grid.hovered(), std::nullopt);
    EXPECT_EQ(panel().scene().all<ImageShape>().front().frame, (Rect{696, 451, 48, 48}));
}

TEST_F(DropGridTest, EmptySlotsShowTheGhostAlone) {
    pointAt({100, 100});
    grid.show({}, area, Image{42});
    EXPECT_EQ(panel().scene(), (Scene{{ImageShape{{76, 51, 48, 48}, Image{42}}}}));
    // With neither slots nor image the scene is empty, yet the panel stays up; taking it down is a
    // separate call.
    grid.show({}, area, std::nullopt);
    EXPECT_TRUE(panel().scene().empty());
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(DropGridTest, OwnerSetsTheHoveredSlotAndPaints) {
    pointAt({100, 100});
    grid.show(halves, area, std::nullopt);
    // The pointer still rests on slot 0, so box 1 being lit shows that paint draws the stored
    // hover without looking up the pointer again.
    grid.setHovered(1);
    grid.paint();
    const std::vector<RoundedRect> boxes = panel().scene().all<RoundedRect>();
    EXPECT_EQ(boxes[0], box({8, 8, 708, 859}, false));
    EXPECT_EQ(boxes[1], box({724, 8, 708, 859}, true));
}

TEST_F(DropGridTest, HidingByTheOwner) {
    pointAt({100, 100});
    grid.show(halves, area, std::nullopt);
    // Ordering out, clearing the hover and clearing the slots are three separate calls, here made
    // by the test as owner.
    grid.panel().orderOut();
    grid.setHovered(std::nullopt);
    grid.clearSlots();
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(grid.slots().empty());
    grid.update(); // no slot can be hovered any more
    EXPECT_EQ(grid.hovered(), std::nullopt);
}

TEST_F(DropGridTest, WithoutScreensTheTopEdgeIsZero) {
    sim.desktop().removeScreen(sim.desktop().screens().front().displayNumber);
    // pointAt assumes a 900-point screen and cannot be used here. With the top edge at 0, y = −100
    // is 100 points below it, inside the slot, and the panel's frame starts at 0 − 400.
    sim.desktop().setPointer({100, -100});
    grid.show({{0, 0, 200, 200}}, {0, 0, 400, 400}, Image{1});
    EXPECT_EQ(panel().frame(), (Rect{0, -400, 400, 400}));
    EXPECT_EQ(grid.hovered(), 0);
    EXPECT_EQ(panel().scene().all<ImageShape>().front().frame, (Rect{76, 76, 48, 48}));
}

} // namespace
} // namespace vesk::test
