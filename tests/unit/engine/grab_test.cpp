// Grab mode: the overlays while fn is held, joining a card dragged from the strip, and
// dragging a window to a slot, another card or a card of its own. Driven through the overlays'
// own mouse handling, as the user would.
#include "engine_fixture.h"
#include "persistence/deck_restore.h"
#include "support/controller_probe.h"

#include <functional>

namespace vesk {
namespace {

class GrabTest : public EngineTest {
protected:
    /// Opens windows with the given titles (the first focused) and starts; cards are then in
    /// window-list order, the focused first window's card current.
    void openWindows(std::vector<std::string> titles) {
        for (const std::string& title : titles) {
            windows.push_back(open(editor, title));
        }
        sim.desktop().focus(windows.front());
        start();
        pastQuiet();
    }

    sim::SimPanel& stripPanel() { return simPanel(controller->strip().panel()); }
    sim::SimPanel& grabPanel() { return simPanel(controller->grab().panel()); }
    sim::SimPanel& gridPanel() { return simPanel(controller->grid().panel()); }

    /// Middle of a strip row in the strip's canvas (the new-card row after the cards).
    Point stripRow(int row) {
        const double height = 75 * controller->strip().scale();
        return {75, 10 + height * row + height / 2};
    }
    /// A strip row as a point of the grab layer's canvas.
    Point stripRowOnGrabLayer(int row) {
        const Point canvas = stripRow(row);
        const Rect frame = stripPanel().frame();
        return grabPanel().canvasPoint({frame.x + canvas.x, frame.maxY() - canvas.y});
    }
    /// A point of the usable area given as fractions of it, in the grab layer's canvas.
    static Point onScreen(double x, double y) { return {x * usable.width, y * usable.height}; }
    Point slotCenter(int slot) {
        return controller->grab().slots().at(static_cast<std::size_t>(slot)).center();
    }

    /// Presses a strip row, drags it onto the screen to `to` (screen fractions) and releases.
    void dragRow(int row, Point to, bool releaseFnFirst = false) {
        ASSERT_TRUE(stripPanel().sendMouse(MouseEventType::leftMouseDown, stripRow(row)));
        const Point start = stripRow(row);
        stripPanel().sendMouse(MouseEventType::leftMouseDragged, {start.x - 10, start.y});
        // The strip's canvas extends to the left over the screen; the pointer follows.
        const Point screen{to.x * usable.width, 900 - (usable.y + to.y * usable.height)};
        const Point target = stripPanel().canvasPoint(screen);
        stripPanel().sendMouse(MouseEventType::leftMouseDragged, target);
        if (releaseFnFirst) {
            releaseFn();
        }
        stripPanel().sendMouse(MouseEventType::leftMouseUp, target);
        settle();
    }

    /// Presses a slot's move button, drags the window to a canvas point and releases. The
    /// target is found once the drag has begun (the strip grows a row then).
    void dragWindow(int slot, const std::function<Point()>& to, bool releaseFnFirst = false) {
        const Point from = slotCenter(slot);
        ASSERT_TRUE(grabPanel().sendMouse(MouseEventType::leftMouseDown, from));
        grabPanel().sendMouse(MouseEventType::leftMouseDragged, {from.x + 10, from.y});
        const Point target = to();
        grabPanel().sendMouse(MouseEventType::leftMouseDragged, target);
        if (releaseFnFirst) {
            releaseFn();
        }
        grabPanel().sendMouse(MouseEventType::leftMouseUp, target);
        settle();
    }
    void dragWindow(int slot, Point to, bool releaseFnFirst = false) {
        dragWindow(
            slot, [to] { return to; }, releaseFnFirst);
    }

    void releaseFn() { controller->endHold(); }

    bool stripShown() { return stripPanel().isVisible() && stripPanel().targetAlpha() > 0; }

    /// The groups file holds the deck as it is now.
    void expectSaved() {
        const SavedGroups saved = GroupStore(groupsFile()).load();
        ASSERT_EQ(saved.count("0"), 1u) << "not saved";
        EXPECT_EQ(saved.at("0"),
                  savedCards(deck(), controller->windows().keys(deck().allWindows())));
    }

    /// A fresh desktop for the next case of a table.
    void clearDesktop() {
        EngineTest::clearDesktop();
        windows.clear();
    }

    std::vector<WindowNumber> windows;
};

TEST_F(GrabTest, HoldingFnShowsTheStripTakingTheMouseAndTheGrabLayer) {
    openWindows({"A"});
    controller->beginHold();
    settle();
    EXPECT_TRUE(controller->holding());
    EXPECT_TRUE(stripShown()) << "a deck of one card is shown in grab mode";
    EXPECT_EQ(controller->strip().cards().size(), 1u);
    EXPECT_FALSE(stripPanel().ignoresMouseEvents());
    EXPECT_TRUE(grabPanel().isVisible());
    // Slots in the layer's canvas: the card's frame less the usable area's origin.
    EXPECT_EQ(controller->grab().slots(), std::vector<Rect>{fullFrame.offsetBy(0, -25)});
}

TEST_F(GrabTest, ClickingAStripRowPicksThatCard) {
    openWindows({"A", "B", "C"});
    controller->beginHold();
    stripPanel().sendMouse(MouseEventType::leftMouseDown, stripRow(2));
    stripPanel().sendMouse(MouseEventType::leftMouseUp, stripRow(2));
    settle();
    EXPECT_EQ(deck().current, 2);
    EXPECT_EQ(frameOf(deck().cards[2].windows[0]), fullFrame);
}

TEST_F(GrabTest, JoiningTwoLoneCardsPutsTheDraggedWindowInTheDroppedSlot) {
    openWindows({"A", "B"});
    const WindowNumber a = windows[0], b = windows[1];
    controller->beginHold();
    dragRow(1, {0.25, 0.5});
    EXPECT_EQ(describeDeck(), "*[" + std::to_string(b) + "," + std::to_string(a) + "] sideBySide");
    EXPECT_FALSE(ControllerProbe(*controller).dragSource);
    EXPECT_FALSE(gridPanel().isVisible());
    const auto slots = expectedFrames(deck().cards[0]);
    EXPECT_EQ(frameOf(b), slots[0]);
    EXPECT_EQ(frameOf(a), slots[1]);
    // fn still held: the strip and the grab layer stay and show the new deck.
    EXPECT_TRUE(stripShown());
    EXPECT_EQ(controller->strip().cards().size(), 1u);
    EXPECT_EQ(controller->grab().slots().size(), 2u);
    // Saved at once.
    EXPECT_EQ(GroupStore(groupsFile()).load().at("0").at(0).windows.size(), 2u);
}

TEST_F(GrabTest, AStripDropLandsInTheSlotUnderThePointer) {
    // The current card [A] or [A, B] takes the dragged card [C]; the drop grid offers the slots
    // of the joined card's default layout.
    struct Case {
        const char* name;
        int current; // windows of the current card
        Point at;    // screen fractions
        std::vector<int> joined;
        Layout layout;
    };
    const Case cases[] = {
        {"left half of a pair", 1, {0.25, 0.5}, {2, 0}, Layout::sideBySide},
        {"right half of a pair", 1, {0.75, 0.5}, {0, 2}, Layout::sideBySide},
        {"top left of three", 2, {0.25, 0.25}, {2, 0, 1}, Layout::twoOverOne},
        {"top right of three", 2, {0.75, 0.25}, {0, 2, 1}, Layout::twoOverOne},
        {"bottom of three", 2, {0.5, 0.9}, {0, 1, 2}, Layout::twoOverOne},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDesktop();
        openWindows({"A", "B", "C"});
        const auto& w = windows;
        if (c.current == 1) {
            useDeck({Card({w[0]}), Card({w[2]}), Card({w[1]})}, 0);
        } else {
            useDeck({Card({w[0], w[1]}), Card({w[2]})}, 0);
        }
        controller->beginHold();
        dragRow(1, c.at);
        std::vector<WindowNumber> expected;
        for (const int i : c.joined) {
            expected.push_back(w[static_cast<std::size_t>(i)]);
        }
        const Card& joined = deck().cards.at(static_cast<std::size_t>(deck().current));
        EXPECT_EQ(joined.windows, expected);
        EXPECT_EQ(joined.layout, c.layout);
        const auto slots = expectedFrames(joined);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(frameOf(expected[i]), slots[i]) << "window " << i;
        }
        expectSaved();
    }
}

TEST_F(GrabTest, AStripDragThatWouldMakeMoreThanFourWindowsDoesNotStart) {
    openWindows({"A", "B", "C", "D", "E"});
    useDeck({Card({windows[0], windows[1], windows[2]}), Card({windows[3], windows[4]})}, 0);
    const Deck before = deck();
    controller->beginHold();
    dragRow(1, {0.25, 0.5});
    EXPECT_EQ(deck(), before);
    EXPECT_FALSE(gridPanel().isVisible());
}

TEST_F(GrabTest, AStripDropOutsideEverySlotChangesNothing) {
    openWindows({"A", "B"});
    for (const bool fnHeld : {true, false}) {
        SCOPED_TRACE(fnHeld ? "fn held" : "fn released");
        controller->beginHold();
        const Deck before = deck();
        // Released over the menu bar, outside the usable area.
        dragRow(1, {0.5, -0.01}, !fnHeld);
        EXPECT_EQ(deck(), before);
        EXPECT_FALSE(ControllerProbe(*controller).dragSource);
        EXPECT_FALSE(gridPanel().isVisible());
        // With fn still held the strip stays for grab mode; otherwise it goes.
        EXPECT_EQ(stripPanel().ignoresMouseEvents(), !fnHeld);
        wait(0.2);
        EXPECT_EQ(stripPanel().isVisible(), fnHeld);
    }
}

TEST_F(GrabTest, DraggingALoneWindowToTheLeftEdgeGivesItTheLeftHalf) {
    openWindows({"A", "B"});
    controller->beginHold();
    dragWindow(0, onScreen(0.1, 0.5));
    const Card& card = deck().cards[static_cast<std::size_t>(deck().current)];
    ASSERT_TRUE(card.place);
    EXPECT_EQ(*card.place, (Card::Place{Layout::sideBySide, 0}));
    EXPECT_EQ(frameOf(windows[0]), (Rect{8, 33, 708, 859}));
    EXPECT_FALSE(ControllerProbe(*controller).grabbed);
    EXPECT_TRUE(controller->grab().panel().isVisible());
    expectSaved();
}

TEST_F(GrabTest, WindowDropsOnStripRows) {
    enum class Drop { newCardRowOfAPair, newCardRowOfALoneWindow, fullCardRow, otherCardRow };
    for (const Drop drop : {Drop::newCardRowOfAPair, Drop::newCardRowOfALoneWindow,
                            Drop::fullCardRow, Drop::otherCardRow}) {
        SCOPED_TRACE(static_cast<int>(drop));
        clearDesktop();
        openWindows({"A", "B", "C", "D", "E", "F"});
        const auto& w = windows;
        switch (drop) {
        case Drop::newCardRowOfAPair:
            useDeck({Card({w[0], w[1]}), Card({w[2]}), Card({w[3], w[4], w[5]})}, 0);
            break;
        case Drop::newCardRowOfALoneWindow:
            useDeck({Card({w[0]}), Card({w[1], w[2]}), Card({w[3], w[4], w[5]})}, 0);
            break;
        case Drop::fullCardRow:
            useDeck({Card({w[0], w[1]}), Card({w[2], w[3], w[4], w[5]})}, 0);
            break;
        case Drop::otherCardRow:
            useDeck({Card({w[0], w[1]}), Card({w[2]}), Card({w[3], w[4], w[5]})}, 0);
            break;
        }
        const Deck before = deck();
        controller->beginHold();
        const int row = drop == Drop::fullCardRow || drop == Drop::otherCardRow
                            ? 1
                            : static_cast<int>(before.cards.size());
        const int slot = drop == Drop::newCardRowOfALoneWindow ? 0 : 1;
        dragWindow(slot, [&] { return stripRowOnGrabLayer(row); });
        auto id = [](WindowNumber n) { return std::to_string(n); };
        switch (drop) {
        case Drop::newCardRowOfAPair:
            // The window gets its own card right after its old one.
            EXPECT_EQ(describeDeck(), "*[" + id(w[0]) + "] full [" + id(w[1]) + "] full [" +
                                          id(w[2]) + "] full [" + id(w[3]) + "," + id(w[4]) + "," +
                                          id(w[5]) + "] twoOverOne");
            EXPECT_TRUE(isParked(w[1]));
            EXPECT_EQ(frameOf(w[0]), fullFrame);
            expectSaved();
            break;
        case Drop::newCardRowOfALoneWindow:
        case Drop::fullCardRow:
            EXPECT_EQ(deck(), before);
            EXPECT_FALSE(std::filesystem::exists(groupsFile())) << "saved without a change";
            break;
        case Drop::otherCardRow:
            EXPECT_EQ(describeDeck(), "*[" + id(w[0]) + "] full [" + id(w[2]) + "," + id(w[1]) +
                                          "] sideBySide [" + id(w[3]) + "," + id(w[4]) + "," +
                                          id(w[5]) + "] twoOverOne");
            EXPECT_TRUE(isParked(w[1]));
            expectSaved();
            break;
        }
        EXPECT_FALSE(ControllerProbe(*controller).grabbed);
    }
}

TEST_F(GrabTest, MovingAGrabbedWindowShowsWhereItWouldLand) {
    openWindows({"A", "B"});
    useDeck({Card({windows[0], windows[1]})}, 0);
    controller->beginHold();
    const Point from = slotCenter(0);
    grabPanel().sendMouse(MouseEventType::leftMouseDown, from);
    grabPanel().sendMouse(MouseEventType::leftMouseDragged, {from.x + 10, from.y});
    ASSERT_EQ(ControllerProbe(*controller).grabbed, windows[0]);
    // The ghost follows 24 points left of and below the pointer, and the strip offers a row for
    // a card of its own.
    const Point pointer = sim.screens().pointerLocation();
    EXPECT_EQ(simPanel(controller->grab().ghostPanel()).frame().origin(),
              (Point{pointer.x - 24, pointer.y - 24}));
    EXPECT_TRUE(simPanel(controller->grab().ghostPanel()).isVisible());
    EXPECT_TRUE(controller->strip().newCardRow());

    // Over the lower half: the pair would stack, the window at the bottom.
    grabPanel().sendMouse(MouseEventType::leftMouseDragged, onScreen(0.5, 0.9));
    EXPECT_TRUE(gridPanel().isVisible());
    EXPECT_EQ(controller->grid().hovered(), 1);
    const auto stacked = Layout(Layout::stacked).frames(usable, 8, 8, 8, neutralSplit);
    EXPECT_EQ(controller->grid().slots(), stacked);

    // Over a strip row: the row is marked and the grid goes.
    grabPanel().sendMouse(MouseEventType::leftMouseDragged, stripRowOnGrabLayer(1));
    EXPECT_TRUE(controller->strip().dropMark());
    EXPECT_FALSE(gridPanel().isVisible());

    grabPanel().sendMouse(MouseEventType::leftMouseDragged, onScreen(0.5, 0.9));
    grabPanel().sendMouse(MouseEventType::leftMouseUp, onScreen(0.5, 0.9));
    settle();
    EXPECT_EQ(describeDeck(),
              "*[" + std::to_string(windows[1]) + "," + std::to_string(windows[0]) + "] stacked");
    EXPECT_EQ(frameOf(windows[0]), stacked[1]);
    EXPECT_FALSE(controller->strip().dropMark());
}

TEST_F(GrabTest, ReleasingFnDuringAWindowDragHidesTheOverlaysAfterTheDrop) {
    openWindows({"A", "B"});
    useDeck({Card({windows[0], windows[1]})}, 0);
    controller->beginHold();
    // Right of the middle but left of the strip.
    dragWindow(0, onScreen(0.85, 0.5), true);
    EXPECT_FALSE(ControllerProbe(*controller).grabbed);
    EXPECT_FALSE(grabPanel().isVisible());
    EXPECT_TRUE(stripPanel().ignoresMouseEvents());
    wait(0.2);
    EXPECT_FALSE(stripPanel().isVisible());
    // (sideBySide, 1): the grabbed window went to the right.
    EXPECT_EQ(deck().cards[0].windows, (std::vector<WindowNumber>{windows[1], windows[0]}));
}

TEST_F(GrabTest, ScreenTargetsNeedAGrabbedWindowAndAPointInTheUsableArea) {
    openWindows({"A", "B"});
    EXPECT_FALSE(controller->screenTarget({700, 400}));
    ControllerProbe(*controller).grabbed = deck().cards[0].windows[0];
    auto inside = controller->screenTarget({1, 450});
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->layout, Layout::sideBySide);
    EXPECT_EQ(inside->slot, 0);
    EXPECT_FALSE(controller->screenTarget({700, 890})) << "over the menu bar";
    EXPECT_FALSE(controller->screenTarget({-5, 450}));
    ControllerProbe(*controller).grabbed = 9999;
    EXPECT_FALSE(controller->screenTarget({700, 400}));
}

} // namespace
} // namespace vesk
