// Construction from the preferences, start-up subscriptions, synchronisation and the status.
#include "engine_fixture.h"
#include "support/controller_probe.h"

#include <limits>

namespace vesk {
namespace {

using StartupTest = EngineTest;

TEST_F(StartupTest, ReadsSpacingAndExclusionsFromThePreferencesWithFallbacks) {
    struct Case {
        const char* name;
        Value::Dictionary stored;
        double gap, margin, marginY;
        std::vector<std::string> excluded;
    };
    // Each value falls back on its own. A missing or mistyped gap or margin becomes 8, and text is
    // not parsed as a number. A vertical margin that is missing or mistyped follows the horizontal
    // one, so 20 gives 20 and 20. Finite values out of range are clamped, but infinities count as
    // not stored: an infinite gap gives 8, not 80. A stored 30.5 stays unrounded, unlike a value
    // passed to setSpacing.
    const Case cases[] = {
        {"nothing stored", {}, 8, 8, 8, {}},
        {"a gap stored as text", {{"gap", Value("12")}}, 8, 8, 8, {}},
        {"whole numbers", {{"gap", Value(12)}, {"margin", Value(20)}}, 12, 20, 20, {}},
        {"own vertical margin",
         {{"margin", Value(20.0)}, {"marginY", Value(30.5)}},
         8,
         20,
         30.5,
         {}},
        {"a vertical margin of the wrong type",
         {{"margin", Value(14.0)}, {"marginY", Value(true)}},
         8,
         14,
         14,
         {}},
        // Whatever wrote them: only what the settings can set lays windows out.
        {"spacing below the settings' ranges",
         {{"gap", Value(-1e308)}, {"margin", Value(-5000)}},
         0,
         0,
         0,
         {}},
        {"spacing above them",
         {{"gap", Value(1e9)}, {"margin", Value(500.5)}, {"marginY", Value(1e4)}},
         80,
         120,
         120,
         {}},
        {"numbers that are not finite",
         {{"gap", Value(std::numeric_limits<double>::infinity())},
          {"margin", Value(std::numeric_limits<double>::quiet_NaN())},
          {"marginY", Value(-std::numeric_limits<double>::infinity())}},
         8,
         8,
         8,
         {}},
        {"excluded applications",
         {{"excludedApps", Value(Value::Array{Value("com.example.browser")})}},
         8,
         8,
         8,
         {"com.example.browser"}},
        {"excluded applications of the wrong type",
         {{"excludedApps", Value("com.example.x")}},
         8,
         8,
         8,
         {}},
    };
    for (const Case& c : cases) {
        // The simulated preferences outlive each case, so a key left from the one before would
        // hide a fallback.
        for (const char* key : {"gap", "margin", "marginY", "excludedApps"}) {
            sim.defaults().remove(key);
        }
        for (const auto& [key, value] : c.stored) {
            sim.defaults().set(key, value);
        }
        // The controller is never started, which shows that the constructor itself reads the
        // preferences.
        Controller made(platform(), GroupStore(groupsFile()));
        EXPECT_EQ(made.gap(), c.gap) << c.name;
        EXPECT_EQ(made.margin(), c.margin) << c.name;
        EXPECT_EQ(made.marginY(), c.marginY) << c.name;
        std::vector<std::string> excluded(made.windows().excludedApps.begin(),
                                          made.windows().excludedApps.end());
        EXPECT_EQ(excluded, c.excluded) << c.name;
    }
}

// Subscriptions, application watching and window moves belong to start(), so a controller that is
// merely constructed must leave the desktop untouched.
TEST_F(StartupTest, ConstructionObservesAndMovesNothing) {
    open(editor, "Notes");
    Controller made(platform(), GroupStore(groupsFile()));
    settle();
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(sim.workspace().subscriberCount(sim::SimEvent::Kind::activeSpaceChanged), 0u);
    EXPECT_EQ(sim.workspace().subscriberCount(sim::SimEvent::Kind::applicationActivated), 0u);
    EXPECT_FALSE(made.watcher().isWatching(editor));
}

TEST_F(StartupTest, StartLaysOutTheActiveSpace) {
    const WindowNumber notes = open(editor, "Notes");
    const WindowNumber page = open(browser, "Page");
    // "Page" was opened last and so has the focus, which makes its card the current one.
    start();
    // The focused window's card is current; the other card is parked.
    EXPECT_EQ(deck().cards.size(), 2u);
    EXPECT_EQ(deck().cards[static_cast<std::size_t>(deck().current)].windows,
              std::vector<WindowNumber>{page});
    EXPECT_EQ(frameOf(page), fullFrame);
    EXPECT_TRUE(isParked(notes));
    EXPECT_TRUE(controller->watcher().isWatching(editor));
}

TEST_F(StartupTest, ActiveSpaceChangeSynchronisesAfterTheDelay) {
    open(editor, "Notes");
    start();
    const SpaceId second = sim.desktop().addSpace(screen);
    sim.desktop().switchSpace(screen, second);
    settle();
    // The two waits close in on the delay: at 0.14 s the new space has no deck yet, at 0.151 s it
    // has one.
    wait(0.14);
    EXPECT_FALSE(controller->decks().contains(second));
    wait(0.011);
    EXPECT_TRUE(controller->decks().contains(second));
}

TEST_F(StartupTest, ActivationInTheQuietPeriodWaitsForThePeriodToPass) {
    open(browser, "Page");
    open(editor, "Notes");
    start(); // shows the card of "Notes" and parks "Page": the quiet period begins
    // The end of the period is read before anything else happens, so the waits below are measured
    // from the one that start() began.
    const double quietEnd = ControllerProbe(*controller).quietUntil;
    const ProcessId mail = launch("com.example.mail", 104);
    const WindowNumber inbox = openInBackground(mail, "Inbox");
    sim.desktop().activate(mail);
    settle();
    // Watching the newly active application starts at once; only taking its windows into the deck
    // is put off.
    EXPECT_TRUE(controller->watcher().isWatching(mail));
    EXPECT_FALSE(deck().cardIndex(inbox));

    // Nothing synchronises for as long as the period lasts.
    wait(quietEnd - sim.now() - 0.01);
    EXPECT_FALSE(deck().cardIndex(inbox));

    // Once it has passed, the window that came meanwhile is taken in.
    wait(0.2);
    EXPECT_TRUE(deck().cardIndex(inbox));
}

TEST_F(StartupTest, ActivationInTheQuietPeriodWithoutNewWindowsMovesNothingAfterwards) {
    open(browser, "Page");
    open(editor, "Notes");
    start();
    const std::string before = describeDeck();
    sim.desktop().activate(browser); // the echo of a focus change, within the period
    settle();
    // The writes of start() are dropped here, so whatever remains at the end was caused by the
    // postponed work.
    clearWrites();
    pastQuiet();
    wait(0.5);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(describeDeck(), before);
}

TEST_F(StartupTest, SyncPresentsNothingWhenTheCardIsAlreadyOnScreen) {
    open(editor, "Notes");
    open(browser, "Page");
    start();
    pastQuiet();
    clearWrites();
    // The frames already match, so a repeated sync must not write them again; otherwise each
    // synchronisation would disturb the windows.
    controller->sync();
    settle();
    EXPECT_TRUE(writes().empty());
}

TEST_F(StartupTest, ACardThatRefreshJustMadeIsLaidOutThoughItsWindowsAreVisible) {
    // Each case ends with the current card's windows being the only ones the program counts
    // as on screen: the card must still be laid out, as nothing has placed its windows yet.
    struct Case {
        const char* name;
        std::vector<Rect> frames; // windows of the editor, opened in this order
        bool savedAsOnePair;      // the groups file holds them as one side-by-side card
        bool openedAfterStart;
    };
    // On the 1440 by 900 screen this frame leaves a single point visible in the bottom right
    // corner.
    const Rect parkedByAnEarlierRun{1439, 899, 700, 500};
    const Case cases[] = {
        {"a lone window at first start", {{200, 200, 700, 500}}, false, false},
        {"a lone window an earlier run left parked", {parkedByAnEarlierRun}, false, false},
        {"a saved pair, restored at first start",
         {{100, 100, 400, 300}, parkedByAnEarlierRun},
         true,
         false},
        {"the first window of an empty space", {{200, 200, 700, 500}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDesktop();
        if (c.savedAsOnePair) {
            SavedCard pair;
            // These titles must match the ones made from opened.size() below, "W0" and "W1", or
            // the saved pair would not find its windows.
            pair.windows = {{"com.example.editor", "W0"}, {"com.example.editor", "W1"}};
            pair.layout = Layout::sideBySide;
            // The file has to exist before start(), which reads the saved groups.
            ASSERT_TRUE(GroupStore(groupsFile()).save({{"0", {pair}}}));
        }
        if (c.openedAfterStart) {
            start();
        }
        std::vector<WindowNumber> opened;
        for (const Rect& frame : c.frames) {
            opened.push_back(open(editor, "W" + std::to_string(opened.size()), frame));
        }
        // When the program is already running, the window must be noticed through events, which
        // needs time. In the other cases start() finds the windows itself.
        if (c.openedAfterStart) {
            wait(0.1);
        } else {
            start();
        }
        ASSERT_EQ(deck().cards.size(), 1u);
        const Card& card = deck().cards.front();
        ASSERT_EQ(card.windows.size(), opened.size());
        // This is the condition under test: the visible set already equals the card's windows, so
        // comparing the two sets cannot tell that the frames were never applied.
        EXPECT_EQ(ControllerProbe(*controller).visible[space()],
                  std::set<WindowNumber>(opened.begin(), opened.end()));
        const std::vector<Rect> slots = expectedFrames(card);
        for (std::size_t i = 0; i < card.windows.size(); ++i) {
            EXPECT_EQ(frameOf(card.windows[i]), slots[i]) << "window " << i << " not laid out";
        }
    }
}

TEST_F(StartupTest, ACardThatLostAWindowIsLaidOutAgain) {
    enum class Loss { closed, excluded };
    for (const Loss loss : {Loss::closed, Loss::excluded}) {
        SCOPED_TRACE(loss == Loss::closed ? "closed" : "excluded");
        clearDesktop();
        // A window of the same application closes (the application is active and reports
        // it); a window of another one stops being managed.
        const WindowNumber notes = open(editor, "Notes");
        const WindowNumber other =
            loss == Loss::closed ? open(editor, "Todo") : open(browser, "Page");
        start();
        // Both losses begin from the same side-by-side pair, whatever cards start() had made.
        useDeck({Card({notes, other}, Layout::sideBySide)}, 0);
        // If "Notes" already had the full frame, the final check would pass without any new
        // layout.
        ASSERT_NE(frameOf(notes), fullFrame);

        if (loss == Loss::closed) {
            sim.desktop().closeWindow(other);
            wait(0.1);
        } else {
            // Excluding an application takes its windows out of the deck though they stay open, so
            // no close event announces this loss.
            controller->setExcluded("com.example.browser", true);
            settle();
        }
        ASSERT_EQ(describeDeck(), "*[" + std::to_string(notes) + "] full");
        EXPECT_EQ(frameOf(notes), fullFrame) << "left in the left half of a card now full";
    }
}

TEST_F(StartupTest, StatusCountsTheCardsOfTheActiveSpace) {
    // A controller that has not been started has no deck for the space, and status must cope with
    // that.
    Controller idle(platform(), GroupStore(groupsFile()));
    EXPECT_EQ(idle.status(), "Kart yok");

    open(editor, "A");
    open(editor, "B");
    open(editor, "C");
    start();
    // The index counts from 0 and the status from 1, so index 1 of three cards reads "2 / 3". The
    // probe sets it without showing the card.
    ControllerProbe(*controller).decks[space()].current = 1;
    EXPECT_EQ(controller->status(), "Kart 2 / 3");
}

} // namespace
} // namespace vesk
