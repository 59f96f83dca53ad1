// Bringing parked windows back: restoring everything, restoring twice, a disconnected screen,
// and excluding an application.
#include "engine_fixture.h"
#include "support/controller_probe.h"

#include <algorithm>

namespace vesk {
namespace {

using ParkingTest = EngineTest;

// Drives the controller against a simulated desktop until some windows are parked, then asks for
// them back and compares their frames, the recorded writes and the deck. Each test first asserts
// the parking it depends on, so a pass cannot come from a window that never left the screen.
// Requests queue work, so settle() has to run before frames are read, and clearWrites() beforehand
// limits the recorded moves to the action under test. Window lists are sorted where the order of
// the moves does not matter.
std::vector<WindowNumber> sorted(std::vector<WindowNumber> windows) {
    std::sort(windows.begin(), windows.end());
    return windows;
}

TEST_F(ParkingTest, RestoreAllPlacesOnlyParkedWindowsAndCountsAllAsVisible) {
    const WindowNumber a = open(editor, "A");
    const WindowNumber b = open(editor, "B");
    const WindowNumber c = open(editor, "C");
    // Focusing a brings it to the front of the window list, which then reads a, c, b and gives the
    // card order used below.
    sim.desktop().focus(a);
    start();
    // Cards [a] [c] [b]: join the first two and show them.
    ASSERT_TRUE(ControllerProbe(*controller).decks[space()].mergeWithNext());
    // The merge changed only the stored deck, so the card has to be presented before c is placed
    // beside a.
    controller->present(space());
    settle();
    ASSERT_TRUE(isParked(b));
    ASSERT_EQ(ControllerProbe(*controller).visible[space()], (std::set<WindowNumber>{a, c}));

    clearWrites();
    controller->restoreAll();
    settle();
    // Windows a and c already stand in their slots, so a write to either would be a needless move.
    EXPECT_EQ(movedWindows(), std::vector<WindowNumber>{b});
    EXPECT_EQ(frameOf(b), fullFrame);
    EXPECT_EQ(ControllerProbe(*controller).visible[space()], (std::set<WindowNumber>{a, b, c}));

    clearWrites();
    controller->restoreAll();
    settle();
    EXPECT_TRUE(movedWindows().empty()) << "a second restore placed windows again";
}

// A card of more than four windows only comes from a hand-edited groups file; its windows past
// the fourth share the last slot rather than staying parked for good.
TEST_F(ParkingTest, WindowsPastTheLastSlotShareItAndAreNeverLeftParked) {
    std::vector<WindowNumber> five;
    for (const char* title : {"1", "2", "3", "4", "5"}) {
        five.push_back(open(editor, title));
    }
    const WindowNumber other = open(browser, "Other");
    start();
    // Starting on the second card leaves all five windows parked, so the step back has to place
    // each one.
    useDeck({Card(five), Card({other})}, 1);
    ASSERT_TRUE(isParked(five[4]));

    controller->step(-1);
    settle();
    const std::vector<Rect> slots = expectedFrames(Card(five));
    ASSERT_EQ(slots.size(), 4u);
    for (std::size_t i = 0; i < five.size(); ++i) {
        // Indices 0 to 3 have slots of their own; index 4 is capped to 3 and so expects the fourth
        // window's frame.
        EXPECT_EQ(frameOf(five[i]), slots[std::min<std::size_t>(i, 3)]) << "window " << i;
    }

    pastQuiet();
    controller->step(1);
    settle();
    ASSERT_TRUE(isParked(five[4]));
    controller->restoreAll();
    settle();
    // The card on screen is now the one with Other, so the expected slot comes from the window's
    // own card.
    EXPECT_EQ(frameOf(five[4]), slots[3]) << "left parked after restoring everything";
}

TEST_F(ParkingTest, WindowsOfADisconnectedScreenComeBackOnTheManagedScreen) {
    const std::uint32_t studio =
        sim.desktop().addScreen(sim::SimScreen{.frame = {1440, 0, 1920, 1080}, .name = "Studio"});
    // Top-left coordinates of the second screen: (1440, -180, 1920, 1080).
    const WindowNumber s1 = open(browser, "One", {1600, 0, 800, 600});
    const WindowNumber s2 = open(browser, "Two", {1700, 50, 800, 600});
    // The pointer selects the managed screen, so it must be on Studio before start() for the first
    // deck to belong to that screen's space.
    sim.desktop().setPointer({2000, 500});
    start();
    const SpaceId studioSpace = space();
    ASSERT_EQ(ControllerProbe(*controller).decks[studioSpace].cards.size(), 2u);
    // Either card may be the current one, so the test picks whichever window was parked.
    const WindowNumber parked = isParked(s1) ? s1 : s2;
    ASSERT_TRUE(isParked(parked));

    const WindowNumber notes = open(editor, "Notes");
    sim.desktop().setPointer({700, 450});
    controller->sync();
    settle();
    ASSERT_EQ(controller->windows().display.localizedName, "Built-in");
    ASSERT_TRUE(controller->decks().contains(space()));
    ASSERT_NE(space(), studioSpace);

    sim.desktop().removeScreen(studio);
    controller->restoreAll();
    settle();
    EXPECT_EQ(frameOf(parked), fullFrame) << "left parked or restored onto the missing screen";
    EXPECT_FALSE(isParked(notes));
}

TEST_F(ParkingTest, ExcludingAnApplicationFirstBringsItsParkedWindowsBack) {
    const WindowNumber p1 = open(browser, "P1");
    const WindowNumber p2 = open(browser, "P2");
    const WindowNumber shell = open(terminal, "Shell");
    const WindowNumber notes = open(editor, "Notes");
    start();
    ASSERT_TRUE(isParked(p1) && isParked(p2) && isParked(shell));

    clearWrites();
    controller->setExcluded("com.example.browser", true);
    settle();
    // Shell is parked too but belongs to another application, so it must not appear among the
    // moves.
    EXPECT_EQ(sorted(movedWindows()), sorted({p1, p2}));
    EXPECT_FALSE(isParked(p1));
    EXPECT_FALSE(isParked(p2));
    EXPECT_TRUE(isParked(shell));
    EXPECT_EQ(frameOf(notes), fullFrame);
    EXPECT_FALSE(deck().cardIndex(p1));
    EXPECT_FALSE(deck().cardIndex(p2));
    EXPECT_EQ(sim.defaults().value("excludedApps"),
              Value(Value::Array{Value("com.example.browser")}));

    pastQuiet();
    controller->setExcluded("com.example.browser", false);
    settle();
    EXPECT_TRUE(deck().cardIndex(p1));
    EXPECT_TRUE(deck().cardIndex(p2));
    EXPECT_TRUE(isParked(p1)) << "managed again, but not in the card on screen";
    EXPECT_EQ(sim.defaults().value("excludedApps"), Value(Value::Array{}));
}

} // namespace
} // namespace vesk
