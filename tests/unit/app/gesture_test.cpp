// Gesture steps with haptics, the reverse option, reorder at the deck's ends, the deck commands
// with and without fn held, and releasing fn during a window drag or a spacing drag.
#include "app_fixture.h"
#include "support/controller_probe.h"

#include <variant>

namespace vesk {
namespace {

// Calls the delegate's gesture, fn and command entry points directly and checks what comes of
// them: the current card, the haptic taps, the overlay panels, the groups file and the window
// frames. No scroll is simulated, so the number of steps in a gesture is exact. Each test starts
// from three cards with the first on screen. Those that ask whether something was saved remove the
// groups file beforehand, so that finding it again proves a new write.
class GestureTest : public AppTest {
protected:
    void SetUp() override { launchWithThreeCards(0); }

    /// One gesture: begin, the steps, end.
    void gestureOf(const std::vector<std::int64_t>& steps) {
        delegate->gesture.onBegin();
        for (const std::int64_t n : steps) {
            delegate->gesture.onStep(n);
        }
        settle();
        delegate->gesture.onEnd();
        settle();
    }

    void removeGroupsFile() { std::filesystem::remove(groupsFile()); }
};

TEST_F(GestureTest, EachStepTicksAndTheDecksEndGivesOneDoubleTickPerGesture) {
    ASSERT_EQ(deck().cards.size(), 3u);
    gestureOf({1});
    EXPECT_EQ(deck().current, 1);
    EXPECT_EQ(taps(), 1u);

    // Past the last card: one double tick however often the gesture pushes on.
    gestureOf({1, 1, 1, 1});
    // From card 1 the first step reaches card 2 with one tap. The other three all push past the
    // end and share a double tick of two taps, which makes 1 + 1 + 2 = 4 with the earlier gesture.
    EXPECT_EQ(deck().current, 2);
    wait(0.1); // the second tap of the double tick
    EXPECT_EQ(taps(), 1u + 1u + 2u);
    const auto times = sim.haptics().tapTimes();
    // The last two of the four taps are the double tick.
    EXPECT_NEAR(times[3] - times[2], 0.08, 1e-9);

    // The next gesture pushes again: one more double tick.
    gestureOf({1});
    wait(0.1);
    EXPECT_EQ(taps(), 6u);
}

TEST_F(GestureTest, TheGestureShowsTheStripAndItsEndHidesIt) {
    delegate->gesture.onBegin();
    settle();
    EXPECT_TRUE(stripPanel().isVisible());
    delegate->gesture.onEnd();
    wait(1);
    EXPECT_FALSE(stripPanel().isVisible());
}

TEST_F(GestureTest, ReversedStepsGoTheOtherWay) {
    delegate->settings.model.setReversed(true);
    EXPECT_EQ(sim.defaults().value("reverseDirection"), Value(true));
    makeCurrent(2);
    // A single step can carry more than one card: 2, turned round, leads from card 2 to card 0.
    gestureOf({2});
    EXPECT_EQ(deck().current, 0);
}

TEST_F(GestureTest, WithoutHapticsNoTickAtAllNotEvenAtTheEnd) {
    delegate->settings.model.setHaptics(false);
    // Two of these steps switch cards and two push past the end, so both kinds of tick would be
    // due.
    gestureOf({1, 1, 1, 1});
    wait(0.2);
    EXPECT_EQ(taps(), 0u);
    EXPECT_EQ(sim.defaults().value("haptics"), Value(false));
}

TEST_F(GestureTest, ReorderAtTheEndsChangesNothingButTheStripStillFlashes) {
    struct Case {
        const char* name;
        int current;
        int delta;
    };
    for (const Case& c : {Case{"first card up", 0, -1}, Case{"last card down", 2, 1}}) {
        makeCurrent(c.current);
        const std::string before = describeDeck();
        // Removed after makeCurrent(), so that a save made while showing the card cannot be taken
        // for one made by the command.
        removeGroupsFile();
        delegate->run(c.delta < 0 ? CardCommand::up : CardCommand::down);
        settle();
        EXPECT_EQ(describeDeck(), before) << c.name;
        EXPECT_FALSE(std::filesystem::exists(groupsFile())) << c.name << ": saved";
        EXPECT_TRUE(stripPanel().isVisible()) << c.name;
        // The strip has to be gone before the next case, or its flash could not be told from this
        // one.
        wait(1.2);
        EXPECT_FALSE(stripPanel().isVisible()) << c.name;
    }
}

TEST_F(GestureTest, ReorderCarriesTheSelectionAndSaves) {
    const WindowNumber first = deck().cards[0].windows[0];
    removeGroupsFile();
    delegate->run(CardCommand::down);
    settle();
    EXPECT_EQ(deck().current, 1);
    EXPECT_EQ(deck().cards[1].windows[0], first);
    EXPECT_TRUE(std::filesystem::exists(groupsFile()));
}

TEST_F(GestureTest, DeckCommandsSaveAndPresentOnlyWhenTheyChangeTheDeck) {
    removeGroupsFile();
    delegate->run(CardCommand::merge);
    settle();
    EXPECT_EQ(deck().cards.size(), 2u);
    EXPECT_EQ(deck().cards[0].windows.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(groupsFile()));

    delegate->run(CardCommand::layout);
    settle();
    EXPECT_EQ(deck().cards[0].layout, Layout::stacked);

    delegate->run(CardCommand::split);
    settle();
    EXPECT_EQ(deck().cards.size(), 3u);

    // On a lone window nothing changes and nothing is written.
    makeCurrent(2);
    removeGroupsFile();
    delegate->run(CardCommand::split);
    settle();
    EXPECT_FALSE(std::filesystem::exists(groupsFile()));
}

TEST_F(GestureTest, ADeckCommandWhileFnIsHeldKeepsTheGrabModesScreen) {
    sim.desktop().addScreen(sim::SimScreen{.frame = {1440, 0, 1920, 1080}, .name = "Studio"});
    delegate->fnHold.onBegin(); // grab mode on the pointer's screen
    settle();
    const Screen held = controller().windows().display;
    // The second screen spans 1440 to 3360 across, so the pointer is on it now; a command that
    // followed the pointer would change the display.
    sim.desktop().setPointer({2000, 500});
    delegate->run(CardCommand::merge);
    settle();
    EXPECT_EQ(controller().windows().display, held);
    // Without fn the command follows the pointer.
    delegate->fnHold.onEnd();
    delegate->run(CardCommand::layout);
    settle();
    EXPECT_EQ(controller().windows().display.localizedName, "Studio");
}

TEST_F(GestureTest, ReleasingFnDuringAWindowDragKeepsTheOverlays) {
    delegate->fnHold.onBegin();
    settle();
    // The drag is only marked through the probe, first as grabbed and further down as dragSource,
    // because either one alone has to keep the overlays up.
    ControllerProbe(controller()).grabbed = a;
    delegate->fnHold.onEnd();
    settle();
    EXPECT_FALSE(controller().holding());
    EXPECT_TRUE(stripPanel().isVisible());
    EXPECT_TRUE(controller().grab().panel().isVisible());

    ControllerProbe(controller()).grabbed.reset();
    ControllerProbe(controller()).dragSource = a;
    delegate->fnHold.onBegin();
    delegate->fnHold.onEnd();
    EXPECT_TRUE(controller().grab().panel().isVisible());
}

TEST_F(GestureTest, ReleasingFnWithoutADragHidesTheOverlaysAndTheStripLetsTheMouseThrough) {
    delegate->fnHold.onBegin();
    settle();
    EXPECT_FALSE(stripPanel().ignoresMouseEvents());
    delegate->fnHold.onEnd();
    settle();
    // Checked before the wait: the strip stops taking the mouse as soon as fn is released, while
    // its hiding may take up to a second.
    EXPECT_TRUE(stripPanel().ignoresMouseEvents());
    EXPECT_FALSE(controller().grab().panel().isVisible());
    wait(1);
    EXPECT_FALSE(stripPanel().isVisible());
}

TEST_F(GestureTest, ReleasingFnDuringASpacingDragLaysOutAndSaves) {
    delegate->run(CardCommand::merge); // a card of two windows side by side
    settle();
    pastQuiet();
    delegate->fnHold.onBegin();
    settle();
    sim::SimPanel& layer = sim::SimUI::sim(controller().grab().panel());
    Rect gap;
    for (const SpacingZone& zone : controller().grab().zones()) {
        if (std::holds_alternative<SpacingZone::Gap>(zone.kind)) {
            gap = zone.rect;
        }
    }
    // A default Rect is empty, so this fails if no zone was a gap.
    ASSERT_FALSE(gap.isEmpty());
    ASSERT_TRUE(layer.sendMouse(MouseEventType::leftMouseDown, gap.center()));
    // Moving 3 points to the right widens the gap by twice that: 8 + 2 x 3 = 14.
    layer.sendMouse(MouseEventType::leftMouseDragged, {gap.midX() + 3, gap.midY()});
    settle();
    const Card dragged = deck().cards[static_cast<std::size_t>(deck().current)];
    ASSERT_EQ(dragged.gap, 14);
    removeGroupsFile();

    delegate->fnHold.onEnd(); // fn let go with the mouse still down
    settle();
    EXPECT_FALSE(controller().grab().panel().isVisible());
    ASSERT_TRUE(std::filesystem::exists(groupsFile()));
    const auto saved = GroupStore(groupsFile()).load();
    ASSERT_FALSE(saved.at("0").empty());
    EXPECT_EQ(saved.at("0").at(0).gap, 14);
    // Laid out a last time, re-centring included: both windows at their final frames.
    const auto final = frames(dragged, {0, 25, 1440, 875}, {8, 8, 8});
    EXPECT_EQ(frameOf(dragged.windows[0]), final[0]);
    EXPECT_EQ(frameOf(dragged.windows[1]), final[1]);
}

} // namespace
} // namespace vesk
