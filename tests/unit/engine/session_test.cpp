// Whole sessions as a user lives them: windows come and go, cards are built and rearranged,
// the program quits and starts again with the saved groups.
#include "engine_fixture.h"
#include "support/controller_probe.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace vesk {
namespace {

// The helpers act through the controller that start() sets going and then let the simulator
// settle, so a test can check the deck, the frames and the groups file straight after each step.
class SessionTest : public EngineTest {
protected:
    /// A deck command as the shell runs it; true when it changed the deck.
    bool command(DeckCommand deckCommand) {
        // The result is kept before settling, because the frames are checked against the simulator
        // only after the work the command started has run.
        const bool changed = controller->run(deckCommand);
        settle();
        return changed;
    }

    /// Opens a window and lets the program take it in.
    WindowNumber openAndSettle(ProcessId app, const std::string& title) {
        // Waiting past the quiet period matters here: a window that comes within it can stay out
        // of the deck until it ends, and the next open would then start from an unfinished deck.
        const WindowNumber window = open(app, title);
        settle();
        wait(0.15);
        pastQuiet();
        return window;
    }

    // An empty deck throws here, since at() checks the index. Take the card afresh after each
    // command, as the deck underneath changes.
    const Card& currentCard() { return deck().cards.at(static_cast<std::size_t>(deck().current)); }

    /// Every window of the deck is either in the card on screen, at its frame, or parked.
    void expectOnlyTheCurrentCardOnScreen() {
        const Card& card = currentCard();
        // Slots and windows correspond by position, so the order of windows in a card decides
        // which frame each one must have.
        const auto slots = expectedFrames(card);
        for (std::size_t i = 0; i < card.windows.size(); ++i) {
            EXPECT_EQ(frameOf(card.windows[i]), slots[i]) << "window " << card.windows[i];
        }
        for (const WindowNumber window : deck().allWindows()) {
            if (std::find(card.windows.begin(), card.windows.end(), window) == card.windows.end()) {
                EXPECT_TRUE(isParked(window)) << "window " << window << " left on screen";
            }
        }
    }

    std::string id(WindowNumber window) { return std::to_string(window); }

    // Binary mode keeps the bytes as they are, for an exact comparison. A missing file reads as an
    // empty string, so a test must first check that its baseline holds something.
    static std::string readText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void releaseFn() { controller->endHold(); }
};

TEST_F(SessionTest, BuildACardRearrangeItQuitAndComeBack) {
    start();
    const WindowNumber notes = openAndSettle(editor, "Notes");
    const WindowNumber docs = openAndSettle(browser, "Docs");
    const WindowNumber mail = openAndSettle(browser, "Mail");
    const WindowNumber shell = openAndSettle(terminal, "Shell");
    const WindowNumber todo = openAndSettle(editor, "Todo");
    // Each new window got a card after the one on screen and was shown.
    EXPECT_EQ(describeDeck(), "[" + id(notes) + "] full [" + id(docs) + "] full [" + id(mail) +
                                  "] full [" + id(shell) + "] full *[" + id(todo) + "] full");
    expectOnlyTheCurrentCardOnScreen();

    // Back to the first card; merge three windows, then cycle the layout.
    ASSERT_TRUE(controller->step(-4));
    settle();
    // Each merge pulls the next card into the current one: first "Docs", then "Mail". That leaves
    // three cards, which the row arithmetic below counts on.
    ASSERT_TRUE(command(DeckCommand::merge));
    ASSERT_TRUE(command(DeckCommand::merge));
    ASSERT_TRUE(command(DeckCommand::cycleLayout));
    EXPECT_EQ(describeDeck(), "*[" + id(notes) + "," + id(docs) + "," + id(mail) + "] oneAndTwo [" +
                                  id(shell) + "] full [" + id(todo) + "] full");
    expectOnlyTheCurrentCardOnScreen();

    // Hold fn and drag "Mail" onto the strip's new-card row.
    pastQuiet();
    controller->beginHold();
    sim::SimPanel& grab = simPanel(controller->grab().panel());
    sim::SimPanel& strip = simPanel(controller->strip().panel());
    // Slot 2 belongs to "Mail", the third window of the merged card.
    const Point from = controller->grab().slots().at(2).center();
    grab.sendMouse(MouseEventType::leftMouseDown, from);
    // A short drag comes first, as the strip must already offer its new-card row before the
    // pointer can be aimed at it.
    grab.sendMouse(MouseEventType::leftMouseDragged, {from.x - 10, from.y});
    ASSERT_TRUE(controller->strip().newCardRow());
    const double row = 75 * controller->strip().scale();
    const Rect frame = strip.frame();
    // The target is measured down from the strip's top edge: 10 points, three card rows, then half
    // of the fourth row. At scale 1 that is 10 + 225 + 37.5 = 272.5 points. canvasPoint turns it
    // into the grab panel's coordinates, because that panel receives the whole drag.
    const Point newCardRow =
        grab.canvasPoint({frame.x + 75, frame.maxY() - (10 + row * 3 + row / 2)});
    grab.sendMouse(MouseEventType::leftMouseDragged, newCardRow);
    grab.sendMouse(MouseEventType::leftMouseUp, newCardRow);
    settle();
    releaseFn();
    pastQuiet();
    // The new card lands right after the current one, not at the end of the deck, and the two
    // windows left behind fall back to sideBySide.
    EXPECT_EQ(describeDeck(), "*[" + id(notes) + "," + id(docs) + "] sideBySide [" + id(mail) +
                                  "] full [" + id(shell) + "] full [" + id(todo) + "] full");
    expectOnlyTheCurrentCardOnScreen();

    // The test has not called save(), so the edits themselves must have written the file. A
    // separate store reads it back from disk.
    const SavedGroups saved = GroupStore(groupsFile()).load();
    ASSERT_EQ(saved.size(), 1u);
    const std::vector<SavedCard>& cards = saved.at("0");
    ASSERT_EQ(cards.size(), 4u);
    // Windows are saved by application and title, in card order. Window numbers are not part of
    // the key.
    EXPECT_EQ(cards[0].windows, (std::vector<WindowKey>{{"com.example.editor", "Notes"},
                                                        {"com.example.browser", "Docs"}}));
    EXPECT_EQ(cards[0].layout, Layout::sideBySide);
    EXPECT_EQ(cards[1].windows, (std::vector<WindowKey>{{"com.example.browser", "Mail"}}));

    // Quit: every window comes back at its card's frame.
    quit();
    for (const WindowNumber window : {notes, docs, mail, shell, todo}) {
        EXPECT_FALSE(isParked(window)) << "window " << window << " left parked at quit";
    }
    EXPECT_EQ(frameOf(mail), fullFrame);

    // Start again: the grouping comes back from the file.
    sim.desktop().focus(shell);
    start();
    EXPECT_EQ(describeDeck(), "[" + id(notes) + "," + id(docs) + "] sideBySide [" + id(mail) +
                                  "] full *[" + id(shell) + "] full [" + id(todo) + "] full");
    expectOnlyTheCurrentCardOnScreen();
}

TEST_F(SessionTest, AResizedSplitSurvivesARestart) {
    const WindowNumber left = open(editor, "Left");
    const WindowNumber right = open(browser, "Right");
    // Focusing "Left" makes its card current, so the merge puts it in the left column that is
    // resized below.
    sim.desktop().focus(left);
    start();
    ASSERT_TRUE(command(DeckCommand::merge));
    pastQuiet();
    sim.desktop().userResize(left, {8, 33, 500, 859});
    wait(0.5);
    // The columns share 1440 - 2 * 8 for the margins - 8 for the gap = 1416 points, so a left
    // width of 500 is a split of 500 / 1416, about 0.353.
    EXPECT_NEAR(currentCard().split.x, 500.0 / 1416, 1e-12);
    expectOnlyTheCurrentCardOnScreen();

    quit();
    start();
    EXPECT_NEAR(currentCard().split.x, 500.0 / 1416, 1e-12);
    // The right column starts at 8 + 500 + 8 = 516 and takes the remaining 1416 - 500 = 916
    // points, ending 8 points short of the screen's edge.
    EXPECT_EQ(frameOf(right), (Rect{516, 33, 916, 859}));
}

TEST_F(SessionTest, AWindowListThatCannotBeReadLeavesTheDeckAndTheFileAsTheyWere) {
    const WindowNumber left = open(editor, "Left");
    open(browser, "Right");
    const WindowNumber shell = open(terminal, "Shell");
    sim.desktop().focus(left);
    start();
    ASSERT_TRUE(command(DeckCommand::merge));
    pastQuiet();
    const std::string grouped = describeDeck();
    const auto fileBefore = readText(groupsFile());
    // Without this check, a file that was never written would read as empty both times and the
    // comparison below would pass for nothing.
    ASSERT_NE(fileBefore.find("Right"), std::string::npos);

    // A stalled server: every read of the list fails for a while.
    sim.desktop().editWindowManager([](sim::SimWindowManager& wm) { wm.stalled = true; });
    EXPECT_FALSE(controller->refresh());
    controller->sync();
    // A focus change would normally bring the shell's card forward. With the list unreadable, the
    // current card must stay put as well as the grouping.
    sim.desktop().focus(shell);
    settle();
    wait(1.0);
    // Even a direct save must leave the file's bytes alone while the list cannot be read.
    controller->save();
    EXPECT_EQ(describeDeck(), grouped);
    EXPECT_EQ(readText(groupsFile()), fileBefore);

    // Once the list reads again, the next refresh goes on from the same deck.
    sim.desktop().editWindowManager([](sim::SimWindowManager& wm) { wm.stalled = false; });
    EXPECT_TRUE(controller->refresh());
    // The description marks the current card, so this also shows that refresh alone does not move
    // to the focused shell window.
    EXPECT_EQ(describeDeck(), grouped);
}

TEST_F(SessionTest, PausingPutsEverythingBackAndResumingParksAgain) {
    const WindowNumber a = open(editor, "A");
    const WindowNumber b = open(browser, "B");
    const WindowNumber c = open(terminal, "C");
    start();
    pastQuiet();
    // The shell's pause: restore, then pause.
    controller->restoreAll();
    // The probe sets the flag directly, after restoreAll has brought the windows back. The checks
    // below show that neither a new window nor a step changes the deck while it is set.
    ControllerProbe(*controller).paused = true;
    settle();
    for (const WindowNumber window : {a, b, c}) {
        EXPECT_FALSE(isParked(window));
    }
    const WindowNumber d = open(editor, "D");
    wait(0.5);
    EXPECT_FALSE(controller->step(1));
    EXPECT_FALSE(deck().cardIndex(d)) << "managed while paused";
    EXPECT_FALSE(isParked(a));

    ControllerProbe(*controller).paused = false;
    // Clearing the flag is a plain assignment, so a sync is needed to take in "D" and park the
    // other cards again.
    controller->sync();
    settle();
    EXPECT_TRUE(deck().cardIndex(d));
    expectOnlyTheCurrentCardOnScreen();
}

TEST_F(SessionTest, EachSpaceKeepsItsOwnDeckAndSavedGroups) {
    const WindowNumber a = open(editor, "A");
    const WindowNumber b = open(editor, "B");
    start();
    ASSERT_TRUE(command(DeckCommand::merge));
    const SpaceId first = space();

    const SpaceId second = sim.desktop().addSpace(screen);
    sim.desktop().switchSpace(screen, second);
    // The deck follows a space change after a delay of about 0.15 s, so a shorter wait would still
    // see the first space.
    wait(0.2);
    pastQuiet();
    const WindowNumber c = open(terminal, "C");
    const WindowNumber d = open(browser, "D");
    wait(0.2);
    pastQuiet();
    ASSERT_EQ(space(), second);
    EXPECT_EQ(deck().allWindows().size(), 2u);
    controller->save();

    sim.desktop().switchSpace(screen, first);
    wait(0.2);
    EXPECT_EQ(space(), first);
    expectOnlyTheCurrentCardOnScreen();
    EXPECT_EQ(currentCard().windows, (std::vector<WindowNumber>{b, a}));

    const SavedGroups saved = GroupStore(groupsFile()).load();
    // The first space is saved under "0" with its one merged card, the second under "1" with two
    // single cards, though the save ran while the second was active.
    EXPECT_EQ(saved.at("0").size(), 1u);
    EXPECT_EQ(saved.at("1").size(), 2u);
    (void)c;
    (void)d;
}

} // namespace
} // namespace vesk
