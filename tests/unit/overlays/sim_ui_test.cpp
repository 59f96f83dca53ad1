// Simulated UI: mouse delivery, stacking, alpha and scene animations on virtual time, symbols and
// the text metric that overlay tests rely on.
#include "unit/overlays/overlay_support.h"

#include <ostream>

namespace vesk::test {
namespace {

// Panels are made through the simulated UI, changed through the panel interface and then read back
// through the simulation's own accessors. The fixture owns every panel it makes, so a test can
// destroy them midway by clearing `owned`. Time passes only where a test calls sim.advance(),
// which makes values in the middle of an animation and the order of completions exact.
class SimUITest : public OverlayTest {
protected:
    // The reference stays valid when more panels are made: a growing vector moves the unique_ptrs,
    // not the panels they point to.
    sim::SimPanel& make() {
        owned.push_back(sim.ui().makePanel());
        return simPanel(*owned.back());
    }
    // Clearing this destroys the panels and leaves references from make() dangling. As a member of
    // the derived class it is destroyed before the inherited `sim`, so no panel outlives its
    // platform.
    std::vector<std::unique_ptr<Panel>> owned;
};

TEST_F(SimUITest, NewPanelsStartOrderedOutAndEmpty) {
    sim::SimPanel& p = make();
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.frame(), Rect{});
    EXPECT_EQ(p.level(), 0);
    EXPECT_DOUBLE_EQ(p.alpha(), 1);
    EXPECT_FALSE(p.ignoresMouseEvents());
    EXPECT_FALSE(p.acceptsMouseMovedEvents());
    EXPECT_TRUE(p.scene().empty());
    // An ordered-out panel is listed too; it leaves the list only when destroyed.
    EXPECT_EQ(sim.ui().panels(), (std::vector<sim::SimPanel*>{&p}));
    owned.clear();
    EXPECT_TRUE(sim.ui().panels().empty());
}

// The three flags are set on the panel before one event of `type` is sent; `delivered` is expected
// both from sendMouse() and as the handler's call count.
struct DeliveryCase {
    const char* name;
    bool visible;
    bool ignores;
    bool acceptsMoved;
    MouseEventType type;
    bool delivered;
};

using SimMouseDelivery = CaseTable<SimUITest, DeliveryCase>;

TEST_P(SimMouseDelivery, AsThePlatformDelivers) {
    const DeliveryCase& c = GetParam();
    sim::SimPanel& p = make();
    p.setFrame({100, 200, 300, 400});
    if (c.visible) {
        p.orderFrontRegardless();
    }
    p.setIgnoresMouseEvents(c.ignores);
    p.setAcceptsMouseMovedEvents(c.acceptsMoved);
    std::vector<Point> got;
    p.onMouse = [&](MouseEventType, Point point) { got.push_back(point); };

    // The point is local to the panel and counted from its top-left corner, while screen y grows
    // upwards: x is 100 + 10 = 110 and y is 200 + 400 - 20 = 580. The pointer moves there even in
    // the rows where nothing is delivered.
    EXPECT_EQ(p.sendMouse(c.type, {10, 20}), c.delivered);
    EXPECT_EQ(got.size(), c.delivered ? 1U : 0U);
    // The pointer is where the user acted, in screen coordinates.
    EXPECT_EQ(sim.screens().pointerLocation(), (Point{110, 580}));
}

constexpr auto down = MouseEventType::leftMouseDown;
constexpr auto moved = MouseEventType::mouseMoved;

INSTANTIATE_TEST_SUITE_P(
    Cases, SimMouseDelivery,
    testing::Values(DeliveryCase{"a press on a shown panel", true, false, false, down, true},
                    DeliveryCase{"ordered out", false, false, false, down, false},
                    DeliveryCase{"ignoring the mouse", true, true, true, down, false},
                    DeliveryCase{"a move without tracking", true, false, false, moved, false},
                    DeliveryCase{"a move with tracking", true, false, true, moved, true}));

TEST_F(SimUITest, OnScreenIsByLevelThenLastOrderedFront) {
    sim::SimPanel& a = make();
    sim::SimPanel& b = make();
    sim::SimPanel& c = make();
    a.setLevel(3);
    b.setLevel(3);
    c.setLevel(5);
    b.orderFrontRegardless();
    a.orderFrontRegardless();
    c.orderFrontRegardless();
    // Front to back: `c` leads by its higher level, and `a` precedes `b` at the same level because
    // it was ordered front later.
    EXPECT_EQ(sim.ui().onScreen(), (std::vector<sim::SimPanel*>{&c, &a, &b}));
    b.orderFrontRegardless();
    a.orderOut();
    EXPECT_EQ(sim.ui().onScreen(), (std::vector<sim::SimPanel*>{&c, &b}));
}

TEST_F(SimUITest, ALaterAlphaChangeTakesOverAndEarlierCompletionsStillRun) {
    sim::SimPanel& p = make();
    std::vector<std::string> done;
    p.animateAlpha(0, 0.2, [&] { done.push_back("out"); });
    sim.advance(0.1);
    EXPECT_NEAR(p.alpha(), 0.5, 1e-9);
    // Starts from the current 0.5, not from the old target, so half of the 0.1 s later alpha is
    // 0.5 + 0.5 × 0.5 = 0.75.
    p.animateAlpha(1, 0.1, [&] { done.push_back("in"); });
    sim.advance(0.05);
    EXPECT_NEAR(p.alpha(), 0.75, 1e-9);
    // Both animations end at 0.2 s; the extra millisecond carries the clock past that despite
    // floating-point error in the summed steps.
    sim.advance(0.051);
    EXPECT_DOUBLE_EQ(p.alpha(), 1);
    EXPECT_EQ(done, (std::vector<std::string>{"out", "in"}));

    p.animateAlpha(0, 0.3, nullptr); // an empty completion is fine
    p.setAlpha(0.4);                 // ends the animation at once
    EXPECT_DOUBLE_EQ(p.alpha(), 0.4);
    // Runs well past the 0.3 s of the replaced animation, to show that it no longer writes to
    // alpha.
    sim.advance(1);
    EXPECT_DOUBLE_EQ(p.alpha(), 0.4);
}

TEST_F(SimUITest, CompletionsOfADestroyedPanelNeverRun) {
    bool ran = false;
    make().animateAlpha(0, 0.15, [&] { ran = true; });
    owned.clear();
    sim.advance(1);
    EXPECT_FALSE(ran);
}

TEST_F(SimUITest, SceneAnimationsRunOnVirtualTime) {
    sim::SimPanel& p = make();
    const Scene start{{RoundedRect{.frame = {0, 0, 10, 10}}}};
    const Scene end{{RoundedRect{.frame = {100, 0, 10, 10}}}};
    p.setScene(start);
    p.animateScene(end, 0.1);
    // scene() reports the target as soon as the animation starts, while presentedScene() follows
    // the clock: 0.025 s of 0.1 s is a quarter of the way, so x is 25.
    EXPECT_EQ(p.scene(), end);
    sim.advance(0.025);
    EXPECT_EQ(rounded(p.presentedScene()), (Scene{{RoundedRect{.frame = {25, 0, 10, 10}}}}));
    p.setScene(start); // a plain change lands at once
    EXPECT_EQ(p.presentedScene(), start);
    // Two setScene() calls and one animateScene() call; the steps in between do not count as
    // changes.
    EXPECT_EQ(p.sceneChanges(), 3);
}

TEST_F(SimUITest, SymbolsAndTextMetric) {
    const std::optional<Image> plus = sim.ui().symbol("plus", "Ayrı kart");
    // Has to stop the test on failure, since `plus` is dereferenced below.
    ASSERT_TRUE(plus);
    EXPECT_EQ(sim.ui().symbol("plus", "Ayrı kart"), plus);
    EXPECT_NE(sim.ui().symbol("minus", ""), plus);
    EXPECT_EQ(sim.ui().symbolName(*plus), "plus");
    EXPECT_EQ(sim.ui().symbolDescription(*plus), "Ayrı kart");
    EXPECT_EQ(sim.ui().symbolName(Image{7}), std::nullopt);
    // "ı" is two bytes and one character.
    EXPECT_EQ(sim.ui().textSize("arası", 10, FontWeight::medium), (Size{34, 14}));
}

} // namespace
} // namespace vesk::test
