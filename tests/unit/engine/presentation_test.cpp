// Refresh and presentation: coalescing, the order of writes, the quiet period, new, closed and
// focused windows, stepping and picking, special spaces and the deck log.
#include "engine_fixture.h"
#include "support/controller_probe.h"

#include <algorithm>
#include <functional>

namespace vesk {
namespace {

// Checks when the controller reads the window list, what it then shows, and which writes reach the
// windows. openThree leaves one card per window with the first one current and no quiet period
// running; a test then changes the simulated desktop or calls the controller, and compares the
// deck, frames, writes and log. A step or pick changes the deck at once, but its show is queued,
// so frames are only meaningful after settle. Writes and log lines pile up until cleared, so they
// are cleared before the action whose effects are counted.
class PresentationTest : public EngineTest {
protected:
    /// Three windows of the editor, in three cards; the first opened is current.
    void openThree() {
        a = open(editor, "A");
        b = open(editor, "B");
        c = open(editor, "C");
        // Opening leaves the window list as c, b, a from front to back; focusing a makes it a, c,
        // b. The cards are therefore [a] [c] [b], not in the order of opening, and step(1) from a
        // reaches c.
        sim.desktop().focus(a);
        start();
        pastQuiet();
    }

    // Counts the shows since the log was last cleared. The prefix leaves out other lines of the
    // same category, such as "display Studio".
    std::size_t showLines() {
        const auto lines = sim.log().messages(logcategory::deck);
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [](auto& l) { return l.starts_with("show "); }));
    }

    // Looks up the current card anew on each call, so it follows a step or sync. The index is not
    // checked: the deck must have a current card.
    const Card& currentCard() { return deck().cards[static_cast<std::size_t>(deck().current)]; }

    // Members rather than locals so that the lambdas of a case table can read and set them through
    // this; d is for a window opened during a case.
    WindowNumber a = 0, b = 0, c = 0, d = 0;
};

TEST_F(PresentationTest, PresentRequestsInOneTurnShowOnce) {
    openThree();
    sim.log().clear();
    controller->present(space());
    controller->present(space());
    settle();
    EXPECT_EQ(showLines(), 1u);
    controller->present(space());
    settle();
    // The log was not cleared in between, so 2 is the first show plus one more: requests are
    // joined only while a show is still waiting.
    EXPECT_EQ(showLines(), 2u);
}

TEST_F(PresentationTest, ShowPlacesThenFocusesThenParks) {
    openThree();
    // The window list is front to back (a was focused last): cards [a] [c] [b]. Make [c, b]
    // one card and show it.
    ASSERT_EQ(describeDeck(), "*[" + std::to_string(a) + "] full [" + std::to_string(c) +
                                  "] full [" + std::to_string(b) + "] full");
    Deck& stored = ControllerProbe(*controller).decks[space()];
    stored.current = 1;
    ASSERT_TRUE(stored.mergeWithNext());
    const std::vector<WindowNumber> shown{c, b};
    const WindowNumber hidden = a;
    ASSERT_EQ(currentCard().windows, shown);
    sim.log().clear();
    clearWrites();
    controller->present(space());
    settle();

    // One transaction: the card's placements, the focus on its first window, the park.
    const auto applied = sim.windowSystem().transactions();
    ASSERT_EQ(applied.size(), 1u);
    const Transaction& asked = applied.front().asked;
    ASSERT_EQ(asked.placements.size(), 2u);
    EXPECT_EQ(asked.placements[0].window, shown[0]);
    EXPECT_EQ(asked.placements[1].window, shown[1]);
    EXPECT_EQ(asked.focus, shown[0]);
    EXPECT_EQ(asked.parks, (std::vector<Park>{{hidden, {1439, 899}}}));

    const auto slots = expectedFrames(currentCard());
    EXPECT_EQ(frameOf(shown[0]), slots[0]);
    EXPECT_EQ(frameOf(shown[1]), slots[1]);
    EXPECT_TRUE(isParked(hidden));
    EXPECT_EQ(sim.log().messages(logcategory::deck),
              std::vector<std::string>{"show [" + std::to_string(shown[0]) + ", " +
                                       std::to_string(shown[1]) + "] hide [" +
                                       std::to_string(hidden) + "]"});
    EXPECT_EQ(ControllerProbe(*controller).visible[space()],
              std::set<WindowNumber>(shown.begin(), shown.end()));
    const auto entries = sim.log().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].subsystem, "com.halvorin.vesk");
    EXPECT_EQ(entries[0].level, LogLevel::info);
}

TEST_F(PresentationTest, RefreshKeepsFocusDuringTheQuietPeriod) {
    openThree();
    ASSERT_TRUE(controller->step(1));
    settle();
    const WindowNumber shown = currentCard().windows.front();
    // The system still reports the window that had focus before the switch.
    sim.desktop().focus(a);
    controller->refresh();
    EXPECT_FALSE(ControllerProbe(*controller).focused);
    EXPECT_EQ(currentCard().windows.front(), shown);

    pastQuiet();
    sim.desktop().focus(a);
    controller->refresh();
    EXPECT_EQ(ControllerProbe(*controller).focused, a);
    EXPECT_EQ(currentCard().windows.front(), a);
}

TEST_F(PresentationTest, NewWindowOfTheActiveApplicationIsShownInItsOwnCard) {
    openThree();
    const int before = deck().current;
    const WindowNumber d = open(editor, "D");
    settle();
    wait(0.09);
    EXPECT_FALSE(deck().cardIndex(d)) << "synchronised before the 0.1 s delay";
    wait(0.011);
    ASSERT_TRUE(deck().cardIndex(d));
    EXPECT_EQ(*deck().cardIndex(d), before + 1);
    EXPECT_EQ(deck().current, before + 1);
    EXPECT_EQ(frameOf(d), fullFrame);
    EXPECT_TRUE(isParked(a));
}

TEST_F(PresentationTest, ClosingTheShownWindowShowsTheNextCard) {
    openThree();
    ASSERT_EQ(currentCard().windows.front(), a);
    const std::vector<WindowNumber> order = deck().allWindows();
    // An index into cards serves as an index into the flat window list only because every card
    // here holds one window; with a current, next is c.
    const WindowNumber next = order[static_cast<std::size_t>(deck().current) + 1];
    ASSERT_TRUE(isParked(next));
    sim.desktop().closeWindow(a);
    settle();
    wait(0.11);
    EXPECT_FALSE(deck().cardIndex(a));
    EXPECT_EQ(currentCard().windows.front(), next);
    EXPECT_EQ(frameOf(next), fullFrame) << "the next card was left parked";
}

TEST_F(PresentationTest, WindowsThatComeOrGoRightAfterACardSwitchAreTakenInOnceItIsQuiet) {
    // Each case acts within the quiet period of a card switch: nothing synchronises then, but
    // a change of the window list must not wait for some later event.
    struct Case {
        const char* name;
        std::function<void()> within;
        std::function<void()> expect;
    };
    const Case cases[] = {
        {"a window of the active application opens", [this] { d = open(editor, "D"); },
         [this] {
             ASSERT_TRUE(deck().cardIndex(d));
             EXPECT_EQ(currentCard().windows, std::vector<WindowNumber>{d});
             EXPECT_EQ(frameOf(d), fullFrame);
             EXPECT_TRUE(isParked(c));
         }},
        {"the window on screen closes", [this] { sim.desktop().closeWindow(c); },
         [this] {
             // The editor focuses another of its windows; that card is shown.
             EXPECT_FALSE(deck().cardIndex(c));
             EXPECT_EQ(frameOf(currentCard().windows.front()), fullFrame)
                 << "the card now current was left parked";
         }},
        {"an application that opened its window before it was watched is activated",
         [this] {
             const ProcessId mail = launch("com.example.mail", 104);
             d = openInBackground(mail, "Inbox");
             sim.desktop().activate(mail);
         },
         [this] {
             ASSERT_TRUE(deck().cardIndex(d));
             EXPECT_EQ(frameOf(d), fullFrame);
         }},
        {"only the echo of the switch's own focusing arrives",
         [this] {
             EXPECT_TRUE(ControllerProbe(*controller).pendingSync.isPending())
                 << "no echo to ignore";
         },
         [this] {
             EXPECT_TRUE(writes().empty());
             EXPECT_EQ(showLines(), 0u);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        clearDesktop();
        openThree();
        // Cards [a] [c] [b]: switch to the card of c.
        ASSERT_TRUE(controller->step(1));
        settle();
        ASSERT_EQ(currentCard().windows, std::vector<WindowNumber>{c});
        const Deck switched = deck();
        clearWrites();
        sim.log().clear();

        row.within();
        settle();
        wait(0.35);
        EXPECT_EQ(deck(), switched) << "synchronised within the quiet period";
        wait(0.25);
        row.expect();
    }
}

TEST_F(PresentationTest, ChangesOfBackgroundApplicationsWaitForTheNextSync) {
    openThree();
    const WindowNumber page = openInBackground(browser, "Page");
    controller->appChanged(browser);
    wait(0.2);
    EXPECT_FALSE(deck().cardIndex(page));
    EXPECT_FALSE(ControllerProbe(*controller).pendingSync.isValid() &&
                 ControllerProbe(*controller).pendingSync.isPending());
}

TEST_F(PresentationTest, AWindowOfABackgroundApplicationThatClosesLeavesTheCardOnScreen) {
    openThree();
    const WindowNumber page = openInBackground(browser, "Page");
    controller->sync();
    settle();
    // Puts a background application's window beside one of the frontmost application, so its
    // closing affects the card on screen and cannot wait for the next sync.
    useDeck({Card({a, page}), Card({b}), Card({c})}, 0);
    ASSERT_EQ(frameOf(page), expectedFrames(currentCard())[1]);
    sim.log().clear();
    clearWrites();

    sim.desktop().closeWindow(page);
    wait(0.15);
    EXPECT_EQ(currentCard().windows, std::vector<WindowNumber>{a});
    EXPECT_EQ(frameOf(a), fullFrame) << "the card is laid out again";
    EXPECT_FALSE(deck().cardIndex(page));
    const auto written = movedWindows();
    EXPECT_EQ(std::count(written.begin(), written.end(), page), 0) << "nothing written to it";
}

TEST_F(PresentationTest, ActivatingAnApplicationShowsTheCardOfItsFocusedWindow) {
    openThree();
    const WindowNumber page = openInBackground(browser, "Page");
    // A background window is not taken in by itself, so this sync is what gives the page a card,
    // parked, before the browser is activated.
    controller->sync();
    settle();
    pastQuiet();
    ASSERT_TRUE(isParked(page));
    sim.desktop().activate(browser);
    // Unlike a newly opened window, an activation needs no 0.1 s wait: settling alone is enough
    // for the card to be shown.
    settle();
    EXPECT_EQ(currentCard().windows, std::vector<WindowNumber>{page});
    EXPECT_EQ(frameOf(page), fullFrame);
    EXPECT_TRUE(isParked(a));
}

TEST_F(PresentationTest, AFocusLeftOnAParkedCardChoosesNoCardTheUsersFocusDoes) {
    a = open(editor, "A");
    b = open(browser, "B");
    start();
    // A clock: its window takes no focus, so showing it leaves the focus where it was.
    const ProcessId clock = launch("org.example.clock", 104);
    const WindowNumber k = openInBackground(clock, "K");
    sim.desktop().editWindow(k, [](sim::SimWindow& window) { window.takesFocus = false; });
    d = openInBackground(editor, "D");
    controller->sync();
    settle();
    useDeck({Card({a}), Card({b}), Card({k}), Card({d})}, 0);

    // Two quick switches: B takes the focus, K does not, and it stays on B, parked now.
    ASSERT_TRUE(controller->step(1));
    settle();
    ASSERT_TRUE(controller->step(1));
    settle();
    pastQuiet();
    ASSERT_EQ(sim.desktop().activeApplication(), browser);
    ASSERT_TRUE(isParked(b));
    for (int i = 0; i < 2; ++i) {
        controller->sync();
        settle();
        EXPECT_EQ(deck().current, 2) << i;
        EXPECT_FALSE(ControllerProbe(*controller).focused) << i;
        EXPECT_EQ(frameOf(k), fullFrame) << i;
        EXPECT_TRUE(isParked(b)) << i;
        pastQuiet();
    }

    // A again, and quickly on to K: the focus stays on B again. The user then brings the editor
    // forward (a task bar, a window cycle): the card of its focused window is shown, though a
    // show focused that window before it was parked.
    ASSERT_TRUE(controller->step(-2));
    settle();
    pastQuiet();
    ASSERT_TRUE(controller->step(1));
    settle();
    ASSERT_TRUE(controller->step(1));
    settle();
    pastQuiet();
    ASSERT_EQ(sim.desktop().activeApplication(), browser);
    sim.desktop().activate(editor);
    settle();
    EXPECT_EQ(currentCard().windows, std::vector<WindowNumber>{a});
    EXPECT_EQ(frameOf(a), fullFrame);
    pastQuiet();

    // K again (the focus stays on A), then the user focuses another parked window of the editor.
    ASSERT_TRUE(controller->step(2));
    settle();
    pastQuiet();
    ASSERT_TRUE(isParked(a));
    sim.desktop().focus(d);
    wait(0.2);
    EXPECT_EQ(currentCard().windows, std::vector<WindowNumber>{d});
    EXPECT_EQ(frameOf(d), fullFrame);
}

TEST_F(PresentationTest, AWindowFocusedWhileACardOfTheFocusedWindowIsShownKeepsTheFocus) {
    openThree();
    const WindowNumber page = openInBackground(browser, "Page");
    controller->sync();
    settle();
    pastQuiet();
    ASSERT_TRUE(isParked(page));
    // The user clicks the page: its card is to be shown with the focus it already has. Before
    // the writer gets to it, a new window of another application takes the focus.
    sim.desktop().focus(page);
    sim.dispatch().runUntilIdle();
    clearWrites();
    const WindowNumber shell = open(terminal, "Shell");
    settle();
    for (const sim::SimWrite& write : writes()) {
        EXPECT_NE(write.kind, sim::SimWrite::Kind::focus)
            << "a request for the focus the page had: " << write.window;
    }
    pastQuiet();
    EXPECT_EQ(currentCard().windows, std::vector<WindowNumber>{shell});
    EXPECT_EQ(frameOf(shell), fullFrame);
    EXPECT_TRUE(isParked(page));
    EXPECT_EQ(sim.desktop().activeApplication(), terminal);
}

TEST_F(PresentationTest, StepMovesWithoutWrapAround) {
    openThree();
    ControllerProbe(*controller).decks[space()].current = 0;
    struct Case {
        int n;
        bool moved;
        int current;
    };
    const Case cases[] = {{-1, false, 0}, {5, true, 2},    {1, false, 2},
                          {-1, true, 1},  {-100, true, 0}, {0, false, 0}};
    for (const Case& s : cases) {
        EXPECT_EQ(controller->step(s.n), s.moved) << s.n;
        EXPECT_EQ(deck().current, s.current) << s.n;
        settle();
        EXPECT_EQ(frameOf(currentCard().windows.front()), fullFrame) << s.n;
    }
    ControllerProbe(*controller).paused = true;
    EXPECT_FALSE(controller->step(1));
    EXPECT_EQ(deck().current, 0);
}

TEST_F(PresentationTest, PickMakesAValidCardCurrent) {
    openThree();
    controller->pick(2);
    settle();
    EXPECT_EQ(deck().current, 2);
    EXPECT_EQ(frameOf(currentCard().windows.front()), fullFrame);
    // Valid indices are 0 to 2, so 3 and -1 lie just outside either end and must leave the current
    // card alone.
    controller->pick(3);
    controller->pick(-1);
    EXPECT_EQ(deck().current, 2);
}

TEST_F(PresentationTest, SpecialSpacesAreNeverManaged) {
    openThree();
    const SpaceId fullScreen = sim.desktop().addSpace(screen, false);
    sim.desktop().switchSpace(screen, fullScreen);
    open(terminal, "Shell");
    clearWrites();
    EXPECT_FALSE(controller->refresh());
    EXPECT_FALSE(controller->step(1));
    controller->sync();
    wait(0.5);
    EXPECT_FALSE(controller->decks().contains(fullScreen));
    EXPECT_TRUE(writes().empty());
}

TEST_F(PresentationTest, LoneWindowsAreCentredOnlyWhenNotLive) {
    // An application that keeps its window wider than the screen's usable area.
    sim::SimWindow wide;
    wide.owner = editor;
    wide.title = "Wide";
    wide.frame = {0, 100, 1500, 600};
    wide.minimumSize = {1500, 100};
    open(browser, "Page");
    const WindowNumber window = sim.desktop().addWindow(wide);
    sim.desktop().focus(window);
    start();
    // The middle of the full frame is 8 + 1424 / 2 = 720, so a 1500-point window is centred at x =
    // -30, overhanging both sides. The live layout below leaves it at x = 8.
    EXPECT_EQ(frameOf(window).x, fullFrame.midX() - 750) << "not centred by show";

    controller->relayout(space(), true);
    settle();
    EXPECT_EQ(frameOf(window).x, fullFrame.x) << "centred during a live layout";
}

TEST_F(PresentationTest, AShowQueuedForASpaceLeftMeanwhileMovesNothing) {
    openThree();
    ASSERT_TRUE(controller->step(1));
    // The user changes space before the queued show runs.
    sim.desktop().switchSpace(screen, sim.desktop().addSpace(screen));
    // Cleared after the space change, so any write seen next can only come from the show still
    // queued for the old space.
    clearWrites();
    settle();
    EXPECT_TRUE(writes().empty());
}

TEST_F(PresentationTest, AnActivatedApplicationIsLaidOutOnTheScreenOfItsFocusedWindow) {
    openThree();
    sim.desktop().addScreen(sim::SimScreen{.frame = {1440, 0, 1920, 1080}, .name = "Studio"});
    // Top-left coordinates of the second screen: (1440, -180, 1920, 1080).
    const WindowNumber page = openInBackground(browser, "Page", {1600, 0, 800, 600});
    ASSERT_EQ(controller->windows().display.localizedName, "Built-in");
    sim.desktop().activate(browser);
    settle();
    EXPECT_EQ(controller->windows().display.localizedName, "Studio") << "aimed at the pointer";
    EXPECT_EQ(currentCard().windows, std::vector<WindowNumber>{page});
    EXPECT_EQ(frameOf(page), (Rect{1448, -172, 1904, 1064}));
}

TEST_F(PresentationTest, AimingAtAnotherScreenLogsIt) {
    openThree();
    sim.desktop().addScreen(sim::SimScreen{.frame = {1440, 0, 1920, 1080}, .name = "Studio"});
    sim.log().clear();
    sim.desktop().setPointer({2000, 500});
    controller->step(1);
    sim.desktop().setPointer({2100, 600});
    controller->step(1);
    EXPECT_EQ(sim.log().messages(logcategory::deck), std::vector<std::string>{"display Studio"});
    EXPECT_EQ(controller->windows().display.localizedName, "Studio");
}

TEST_F(PresentationTest, ANewUsableAreaOfTheSameScreenIsUsedWithoutALogLine) {
    openThree();
    sim.log().clear();
    // The dock appears at the bottom: 60 points less of usable height.
    sim.desktop().editScreen(screen, [](sim::SimScreen& s) {
        // This frame is measured from the bottom: its top is at 60 + 815 = 875, still 25 below the
        // screen's top. The card thus keeps y = 25 + 8 = 33, and its height becomes 815 - 16 =
        // 799.
        s.visibleFrame = {0, 60, 1440, 815};
    });
    ASSERT_TRUE(controller->step(1));
    settle();
    EXPECT_EQ(frameOf(currentCard().windows.front()), (Rect{8, 33, 1424, 799}));
    EXPECT_TRUE(sim.log().messages(logcategory::deck).size() == 1u) << "only the show line";
}

} // namespace
} // namespace vesk
