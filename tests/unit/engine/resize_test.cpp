// Resizing a window of the card on screen: the split follows, neighbours follow at once, and
// the window snaps and the groups are saved when the user stops.
#include "engine_fixture.h"
#include "platform/sim/sim_model.h"
#include "support/controller_probe.h"

#include <algorithm>

namespace vesk {
namespace {

// Simulates a user dragging window edges and checks what the controller makes of it over time. A
// notification is first coalesced for a tick of about 1/90 s, which updates the card's split and
// moves the neighbours. The resized window itself is left alone until the later settle, when it
// snaps to its slot and the groups file is written. Tests therefore advance the clock in steps,
// and checks made between the tick and the settle depend on that order.
class ResizeTest : public EngineTest {
protected:
    /// A card of `count` editor windows in `layout`, on screen, past its echo period.
    void showCard(int count, Layout layout) {
        for (int i = 0; i < count; ++i) {
            windows.push_back(open(editor, "W" + std::to_string(i)));
        }
        sim.desktop().focus(windows.front());
        start();
        useDeck({Card(windows, layout)}, 0);
        clearWrites();
    }

    // Looked up anew on each call, so it shows the split after the latest tick; at() throws if the
    // current index names no card.
    const Card& card() { return deck().cards.at(static_cast<std::size_t>(deck().current)); }

    // Counts writes of every kind, focus requests included, so zero means the window was not
    // touched at all.
    std::size_t writesTo(WindowNumber window) {
        const auto all = writes();
        return static_cast<std::size_t>(std::count_if(
            all.begin(), all.end(), [&](auto& write) { return write.window == window; }));
    }

    // showCard() appends to this list, so a test that calls it repeatedly must clear the list
    // first.
    std::vector<WindowNumber> windows;
};

// Inner area 1424 x 859 at (8, 33) with the default spacing; 1416 points share the two
// columns of a side-by-side card.
TEST_F(ResizeTest, NeighboursFollowAtOnceAndTheWindowSnapsAndSavesAfterTheSettle) {
    showCard(2, Layout::sideBySide);
    const WindowNumber left = windows[0], right = windows[1];
    sim.desktop().userResize(left, {8, 33, 600, 700});
    // No tick has passed, so the neighbour keeps its even share: x = 8 + 708 + 8 = 724.
    settle();
    EXPECT_EQ(frameOf(right), (Rect{724, 33, 708, 859})) << "moved before the coalescing tick";

    wait(1.0 / 90);
    EXPECT_NEAR(card().split.x, 600.0 / 1416, 1e-12);
    // The left column takes 600 of 1416 points, so the right one starts at 8 + 600 + 8 = 616 and
    // is 816 wide.
    EXPECT_EQ(frameOf(right), (Rect{616, 33, 816, 859}));
    EXPECT_EQ(frameOf(left), (Rect{8, 33, 600, 700})) << "the window being resized was moved";
    EXPECT_FALSE(std::filesystem::exists(groupsFile()));

    wait(0.4);
    // The dragged width stays, while the height returns from 700 to the slot's 859 because
    // side-by-side windows fill the column.
    EXPECT_EQ(frameOf(left), (Rect{8, 33, 600, 859}));
    const SavedGroups saved = GroupStore(groupsFile()).load();
    ASSERT_EQ(saved.count("0"), 1u);
    ASSERT_EQ(saved.at("0").size(), 1u);
    ASSERT_TRUE(saved.at("0")[0].split);
    EXPECT_NEAR(saved.at("0")[0].split->x, 600.0 / 1416, 1e-12);
}

TEST_F(ResizeTest, SplitStopsAtItsLimit) {
    showCard(2, Layout::sideBySide);
    sim.desktop().userResize(windows[0], {8, 33, 0.95 * 1424, 859});
    wait(0.5);
    // The drag asks for 1352.8 / 1416, about 0.955, which is cut to 0.85.
    EXPECT_EQ(card().split, (Point{0.85, 0.5}));
    EXPECT_EQ(frameOf(windows[1]).x, 8 + 0.85 * 1416 + 8);
}

TEST_F(ResizeTest, ColumnsMoveOneBoundaryAndBothNeighboursFollow) {
    showCard(3, Layout::columns);
    // The left column dragged to the far right edge: b1 stops 0.1 below b2 = 2/3.
    sim.desktop().userResize(windows[0], {8, 33, 1400, 859});
    wait(1.0 / 90);
    // The split stores b1 as 1.5 times its share, so a boundary at 0.5667 gives x = 0.85; y stays
    // 0.5, which keeps b2 at 2/3.
    EXPECT_NEAR(card().split.x, (2.0 / 3 - 0.1) * 1.5, 1e-12);
    EXPECT_NEAR(card().split.y, 0.5, 1e-12);
    const auto slots = expectedFrames(card());
    EXPECT_EQ(frameOf(windows[1]), slots[1]);
    EXPECT_EQ(frameOf(windows[2]), slots[2]);
}

TEST_F(ResizeTest, EchoesOfTheProgramsOwnPlacementsAreIgnored) {
    showCard(2, Layout::sideBySide);
    // showCard() has already waited out the first echo period, so presenting again opens a new
    // one.
    controller->present(space());
    settle();
    // Within 0.4 s of being placed, a resize notification is taken for the placement's echo.
    sim.desktop().userResize(windows[0], {8, 33, 600, 859});
    wait(0.3);
    EXPECT_EQ(card().split, neutralSplit);
}

TEST_F(ResizeTest, ManyNotificationsInOneTickApplyTheLastWindowOnce) {
    showCard(2, Layout::sideBySide);
    // The windows alternate and the last pass, i = 9, resizes the left one to 649, so that width
    // must win over the right window's last request at x = 608.
    for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0) {
            sim.desktop().userResize(windows[1], {600.0 + i, 33, 832.0 - i, 859});
        } else {
            sim.desktop().userResize(windows[0], {8, 33, 640.0 + i, 859});
        }
    }
    settle();
    wait(1.0 / 90);
    EXPECT_NEAR(card().split.x, 649.0 / 1416, 1e-12);
    // Applying a resize of the right window would have moved the left one as its neighbour.
    EXPECT_EQ(writesTo(windows[0]), 0u) << "a resize of the other window was applied too";
    EXPECT_EQ(frameOf(windows[1]), (Rect{8 + 649 + 8, 33, 1416 - 649, 859}));
}

TEST_F(ResizeTest, TheSettleRespectsADeckThatChangedMeanwhile) {
    showCard(2, Layout::sideBySide);
    sim.desktop().userResize(windows[0], {8, 33, 600, 700});
    wait(1.0 / 90);
    // The tick has set the split but the settle is still due; taking the window out of its card
    // now leaves it no slot to snap to.
    ASSERT_TRUE(ControllerProbe(*controller).decks[space()].detach(windows[0]));
    clearWrites();
    wait(0.4);
    EXPECT_EQ(writesTo(windows[0]), 0u);
    EXPECT_FALSE(std::filesystem::exists(groupsFile()));
}

TEST_F(ResizeTest, ResizesThatCannotMoveASplitAreDropped) {
    enum class Why { paused, loneWindow, notOnScreen, frameUnreadable };
    for (const Why why : {Why::paused, Why::loneWindow, Why::notOnScreen, Why::frameUnreadable}) {
        SCOPED_TRACE(static_cast<int>(why));
        clearDesktop();
        windows.clear();
        showCard(why == Why::loneWindow ? 1 : 2,
                 why == Why::loneWindow ? Layout::full : Layout::sideBySide);
        const Deck before = deck();
        switch (why) {
        case Why::paused:
            ControllerProbe(*controller).paused = true;
            break;
        case Why::notOnScreen:
            // The window stays in its card and only leaves the set of visible windows, so card
            // membership alone must not be enough.
            ControllerProbe(*controller).visible[space()].erase(windows[0]);
            break;
        case Why::frameUnreadable:
            sim.desktop().editWindow(windows[0], [](sim::SimWindow& w) { w.onScreen = false; });
            sim.desktop().closeWindow(windows[0]);
            break;
        case Why::loneWindow:
            break;
        }
        // Called directly so that every case delivers the same notification, even for a window
        // that is already closed.
        controller->windowResized(windows[0]);
        wait(0.5);
        // Only the split is compared, because closing a window may change the card's window list
        // as well.
        EXPECT_EQ(deck().cards.front().split, before.cards.front().split);
        EXPECT_FALSE(std::filesystem::exists(groupsFile()));
    }
}

} // namespace
} // namespace vesk
