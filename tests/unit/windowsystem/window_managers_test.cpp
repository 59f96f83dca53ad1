// The window server under the behaviours real window managers were measured to show: parks
// kept on screen, iconified parks, windows that come back only by activation or late, windows
// that refuse the focus, a stalled server and reused window ids.
#include "unit/windowsystem/bridge_fixture.h"
#include "windowsystem/placement_geometry.h"

#include <gmock/gmock.h>

namespace vesk::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Confinement = sim::SimWindowManager::Confinement;

// The tests set how the simulated window manager behaves, write through server(), let the queues
// run, and then compare two views: sim.desktop() tells where a window really stands, server() what
// the code under test reports about it. The two may differ on purpose, as for an iconified park.
// transactions() and windowLog() show how the result was reached, so a needless retry fails a test
// even when the end state is right.
class WindowManagers : public BridgeTest {
protected:
    static constexpr Rect start{100, 100, 800, 600};

    /// A known window of the editor at `start`; what was asked so far forgotten.
    WindowNumber known(const std::function<void(sim::SimWindow&)>& tweak = {}) {
        // Launched once per test, so the windows opened through this helper belong to one
        // application.
        if (pid == 0) {
            pid = launch("com.example.editor");
        }
        const WindowNumber w = open(pid, start, tweak);
        // Listing is what makes the server take note of the new window. The answer is empty while
        // the window server is stalled and value() would throw, so a test has to call known()
        // before it stalls the server.
        server().list().value();
        // The tests count transactions exactly and read them by index from 0, so nothing from the
        // setup may remain.
        forgetCalls();
        return w;
    }

    // The times are on the simulated clock, in seconds, in the order the transactions were
    // applied.
    std::vector<double> transactionTimes() {
        std::vector<double> times;
        for (const sim::SimTransaction& t : transactions()) {
            times.push_back(t.time);
        }
        return times;
    }

    ProcessId pid = 0;
};

TEST_F(WindowManagers, ParksKeptOnScreenAreTriedThreeTimesAndLogged) {
    struct Case {
        const char* name;
        Confinement confinement;
        Point kept; ///< where the 800 x 600 window stands after a park
    };
    // On the 1440 x 900 screen an 800 x 600 window with a tenth kept stands at 1440 - 80 = 1360
    // and 900 - 60 = 840. Kept wholly inside, it stands at 1440 - 800 = 640 and 900 - 600 = 300.
    // With 24 points kept each way it stands at 1416, 876.
    const Case cases[] = {
        {"a tenth kept each way (openbox)", Confinement::tenth, {1360, 840}},
        {"kept inside the work area (icewm)", Confinement::workArea, {640, 300}},
        {"the title bar kept in the work area (xfwm4)", Confinement::titleBar, {1416, 876}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowManager([&](sim::SimWindowManager& wm) { wm.confinement = c.confinement; });
        const WindowNumber w = known();

        server().park(w);
        // One drain also runs the retries: the three transactions are there when it returns.
        sim.drainQueues();

        const std::vector<double> times = transactionTimes();
        ASSERT_EQ(times.size(), 3u);
        // The attempts come at 0, 0.15 and 0.3 seconds after the first; the tolerance only absorbs
        // floating point rounding.
        EXPECT_NEAR(times[1] - times[0], 0.15, 1e-9);
        EXPECT_NEAR(times[2] - times[1], 0.15, 1e-9);
        // The percent sign holds the place of the attempt number, which counts from 0 and is
        // filled in below. It has to stay a single character, since one character is assigned over
        // it.
        const std::string line = "park " + std::to_string(w) + " attempt %: kept on screen at " +
                                 std::to_string(int(c.kept.x)) + ", " +
                                 std::to_string(int(c.kept.y));
        std::vector<std::string> expected;
        for (char attempt : {'0', '1', '2'}) {
            std::string text = line;
            text[text.find('%')] = attempt;
            expected.push_back(text);
        }
        EXPECT_EQ(windowLog(), expected);
        // A failed park must not be reported at the corner that was asked for: the window is still
        // in view.
        EXPECT_EQ(server().frame(w), Rect(c.kept, start.size())) << "it shows where it was kept";
        EXPECT_THAT(server().list().value(), testing::Contains(w));
        sim.desktop().closeWindow(w);
    }
}

TEST_F(WindowManagers, AParkKeptOnScreenIsHiddenByIconifying) {
    windowManager([](sim::SimWindowManager& wm) {
        wm.confinement = Confinement::workArea;
        wm.iconifiesKeptParks = true;
    });
    // Opened after the behaviour is set; the settings are edited in place and hold until changed
    // again.
    const WindowNumber w = known();

    server().park(w);
    sim.drainQueues();
    ASSERT_EQ(transactions().size(), 1u) << "done at the first attempt";
    EXPECT_EQ(transactions()[0].answered.parks[0].method, ParkMethod::iconified);
    EXPECT_THAT(windowLog(), IsEmpty());
    // Still listed, where it was parked: its card keeps it.
    EXPECT_THAT(server().list().value(), ElementsAre(w));
    // The reported frame is the corner asked for, with one point of the window on the screen,
    // although the window manager kept it elsewhere and iconified it. Compare the failed park,
    // which is reported where it was kept.
    EXPECT_EQ(server().frame(w), Rect(1439, 899, 800, 600));

    // A single placement has to both bring the window back from its iconified state and give it
    // the frame; no separate call to restore it exists for the caller to forget.
    server().place(w, {8, 33, 700, 500});
    sim.drainQueues();
    const sim::SimWindow back = *sim.desktop().window(w);
    EXPECT_FALSE(back.states.minimized);
    EXPECT_EQ(back.frame, Rect(8, 33, 700, 500));
    EXPECT_EQ(server().frame(w), Rect(8, 33, 700, 500));
}

TEST_F(WindowManagers, WindowsKeptMappedWhenIconifiedComeBackWithTheFocusAsked) {
    // mutter: a map brings an iconified window back only when it is activated.
    windowManager([](sim::SimWindowManager& wm) {
        wm.confinement = Confinement::workArea;
        wm.iconifiesKeptParks = true;
        wm.keepsIconifiedMapped = true;
    });
    const WindowNumber a = known();
    const WindowNumber b = known();
    const WindowNumber c = known();
    // The focus starts on the window that is about to be parked, so it has to move for the test to
    // pass.
    sim.desktop().focus(c);
    server().park(a);
    server().park(b);
    sim.drainQueues();
    ASSERT_TRUE(sim.desktop().window(a)->states.minimized);
    // Being mapped therefore says nothing about being visible here: the window is minimized and on
    // screen at once.
    ASSERT_TRUE(sim.desktop().window(a)->onScreen) << "kept mapped";

    {
        // Writes made while the hold lives are gathered into one transaction. The braces end it
        // before the queues are drained; drained inside them, the writes would still be held back.
        const WindowServer::WriteHold hold(server());
        server().place(a, {8, 33, 708, 859});
        server().place(b, {724, 33, 708, 859});
        server().focus(a);
        server().park(c);
    }
    sim.drainQueues();
    for (WindowNumber w : {a, b}) {
        EXPECT_FALSE(sim.desktop().window(w)->states.minimized) << w;
    }
    // Bringing b back needs an activation too, and b is placed after a. The focus must be settled
    // after both returns, or it would be left on b.
    EXPECT_EQ(server().focusedWindow(), a) << "the focus asked, not the window revealed last";
    EXPECT_EQ(sim.desktop().frame(b), Rect(724, 33, 708, 859));
}

TEST_F(WindowManagers, ReturnsConfirmedLateHoldTheTransactionUpToTheTimeout) {
    struct Case {
        const char* name;
        double delay;
        double waited;  ///< how long the transaction waited for its confirmations
        bool recentred; ///< the re-centring of a confirmed frame follows
    };
    const Case cases[] = {
        {"an animation within the timeout", 0.25, 0.25, true},
        {"an animation beyond the timeout", 0.5, 0.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowManager([&](sim::SimWindowManager& wm) {
            // The whole settings object is replaced, so nothing set for the previous case carries
            // over.
            wm = {.confinement = Confinement::workArea,
                  .iconifiesKeptParks = true,
                  .returnDelay = c.delay};
        });
        // The minimum width is larger than the 800 asked for below, so the window cannot take the
        // frame exactly and a confirmed placement needs a second one to centre it.
        const WindowNumber returning = known([](auto& w) { w.minimumSize = {900, 0}; });
        const WindowNumber other = known();
        server().park(returning);
        sim.drainQueues();
        // Drops the park of the setup, so that applied[0] is the transaction under test.
        forgetCalls();

        const double asked = sim.now();
        {
            const WindowServer::WriteHold hold(server());
            server().place(returning, {100, 100, 800, 600}, std::nullopt, {.centered = true});
            server().park(other);
        }
        sim.drainQueues();
        const auto applied = transactions();
        // Centring needs the size the window really took. Without a confirmation that is unknown,
        // so no second transaction follows.
        ASSERT_EQ(applied.size(), c.recentred ? 2u : 1u);
        EXPECT_EQ(applied[0].answered.placements[0].outcome,
                  c.recentred ? WriteOutcome::done : WriteOutcome::noAnswer);
        EXPECT_EQ(applied[0].answered.parks[0].outcome, WriteOutcome::done)
            << "the park of the same transaction is not held up";
        if (c.recentred) {
            // The second transaction starts when the late return is confirmed, so the gap between
            // the two equals the delay of the window manager.
            EXPECT_NEAR(applied[1].time - applied[0].time, c.waited, 1e-9);
            // The window is 900 wide instead of 800; the extra 100 is split evenly, which moves
            // the left edge from 100 to 50. The height fits and the top stays at 100.
            EXPECT_EQ(sim.desktop().frame(returning), Rect(50, 100, 900, 600));
        }
        EXPECT_THAT(windowLog(), IsEmpty()) << "a late placement is no failure";
        // The wait is spent on the writer's side: the transactions carry later times while the
        // clock seen here has not moved.
        EXPECT_EQ(sim.now(), asked) << "the main thread did not wait";
        server().flush();
        sim.desktop().closeWindow(returning);
        sim.desktop().closeWindow(other);
    }
}

TEST_F(WindowManagers, ACardSwitchEndsTheSameUnderEveryWindowManager) {
    // Shows a card of two parked windows (one parked while maximized) and parks the shown card's
    // maximized window, in one transaction; whatever the window manager does on the way, the
    // end state is the same unless it can neither park nor iconify.
    struct Case {
        const char* name;
        sim::SimWindowManager wm;
        // When false, the park is expected to fail three times, and the method is not compared.
        bool hides; ///< the parks are carried out
        ParkMethod method;
    };
    const Case cases[] = {
        {"no confinement", {}, true, ParkMethod::corner},
        {"a tenth kept, iconified",
         {.confinement = Confinement::tenth, .iconifiesKeptParks = true},
         true,
         ParkMethod::iconified},
        {"the work area kept, iconified",
         {.confinement = Confinement::workArea, .iconifiesKeptParks = true},
         true,
         ParkMethod::iconified},
        {"the title bar kept, iconified",
         {.confinement = Confinement::titleBar, .iconifiesKeptParks = true},
         true,
         ParkMethod::iconified},
        {"iconified windows kept mapped",
         {.confinement = Confinement::workArea,
          .iconifiesKeptParks = true,
          .keepsIconifiedMapped = true},
         true,
         ParkMethod::iconified},
        {"returns confirmed late",
         {.confinement = Confinement::tenth, .iconifiesKeptParks = true, .returnDelay = 0.25},
         true,
         ParkMethod::iconified},
        {"a tenth kept, never iconified",
         {.confinement = Confinement::tenth},
         false,
         ParkMethod::corner},
    };
    // Two halves of the screen with gaps of 8: 8 + 708 = 716, the right one starts at 724 and ends
    // at 1432, and both end at 33 + 859 = 892.
    constexpr Rect left{8, 33, 708, 859};
    constexpr Rect right{724, 33, 708, 859};
    // A window parked at 1439, 899 still covers one point of the screen, so the check below
    // accepts an area of up to 1 as out of sight.
    auto onScreens = [](const Rect& frame) { return overlapArea(frame, {0, 0, 1440, 900}); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowManager([&](sim::SimWindowManager& wm) { wm = c.wm; });
        const WindowNumber shownMaximized = known();
        const WindowNumber shown = known();
        const WindowNumber hidden = known();
        sim.desktop().editWindow(shownMaximized, [](auto& w) { w.states.maximized = true; });
        server().park(shownMaximized);
        server().park(shown);
        sim.drainQueues();
        // Window managers keep the maximized state of a hidden window.
        sim.desktop().editWindow(shownMaximized, [](auto& w) { w.states.maximized = true; });
        sim.desktop().editWindow(hidden, [](auto& w) { w.states.maximized = true; });
        sim.desktop().focus(hidden);
        // In the last case the parks of the setup fail and are logged as well; the exact counts
        // below hold only once those are forgotten.
        forgetCalls();

        {
            const WindowServer::WriteHold hold(server());
            server().place(shownMaximized, left, std::nullopt, {.centered = true});
            server().place(shown, right, std::nullopt, {.centered = true});
            server().focus(shownMaximized);
            server().park(hidden);
        }
        sim.drainQueues();

        const auto applied = transactions();
        ASSERT_FALSE(applied.empty());
        // Checked for the never iconified case too: a park that fails must not spoil the
        // placements and the focus that share its transaction.
        for (const WriteResult& placed : applied[0].answered.placements) {
            EXPECT_EQ(placed.outcome, WriteOutcome::done) << placed.window;
        }
        EXPECT_EQ(applied[0].answered.focus->outcome, WriteOutcome::done);
        for (const auto& [window, frame] : {std::pair{shownMaximized, left}, {shown, right}}) {
            const sim::SimWindow w = *sim.desktop().window(window);
            EXPECT_EQ(w.frame, frame) << window;
            EXPECT_EQ(w.states, WindowStates{}) << window << " unpinned and back";
            EXPECT_TRUE(w.onScreen) << window;
            EXPECT_FALSE(w.parkedFrame) << window << " the park mark is taken away";
        }
        EXPECT_EQ(server().focusedWindow(), shownMaximized);

        const sim::SimWindow h = *sim.desktop().window(hidden);
        EXPECT_FALSE(h.states.maximized) << "unpinned to be parked";
        if (c.hides) {
            // Both windows take the 708 x 859 asked for, so centring has nothing to correct and
            // adds no transaction.
            ASSERT_EQ(applied.size(), 1u) << "nothing tried again";
            EXPECT_EQ(applied[0].answered.parks[0].outcome, WriteOutcome::done);
            EXPECT_EQ(applied[0].answered.parks[0].method, c.method);
            EXPECT_TRUE(h.states.minimized || onScreens(h.frame) <= 1) << "out of sight";
            EXPECT_THAT(windowLog(), IsEmpty());
        } else {
            EXPECT_EQ(applied.size(), 3u) << "the park tried three times";
            EXPECT_EQ(windowLog().size(), 3u);
        }
        EXPECT_THAT(server().list().value(),
                    testing::UnorderedElementsAre(shownMaximized, shown, hidden))
            << "a parked window stays listed for its card";
        server().flush();
        for (WindowNumber w : {shownMaximized, shown, hidden}) {
            sim.desktop().closeWindow(w);
        }
    }
}

// A refusal is a final answer, unlike a park kept on screen: it is neither retried nor logged.
// Stacking and focus are checked apart, since the raise succeeds where the focus does not.
TEST_F(WindowManagers, AWindowThatRefusesTheFocusIsOnlyRaised) {
    const WindowNumber editor = known();
    const WindowNumber clock = known([](auto& w) { w.takesFocus = false; });
    sim.desktop().focus(editor);

    server().focus(clock);
    sim.drainQueues();
    ASSERT_EQ(transactions().size(), 1u) << "not tried again";
    EXPECT_EQ(transactions()[0].answered.focus->outcome, WriteOutcome::refused);
    EXPECT_THAT(windowLog(), IsEmpty());
    EXPECT_EQ(server().list().value().front(), clock) << "raised";
    EXPECT_EQ(server().focusedWindow(), editor) << "the focus stays where it was";
}

TEST_F(WindowManagers, AStalledServerHoldsOnlyTheWriter) {
    const WindowNumber w = known();
    // Stalled only after known(), which needs an answer from the server to list the window.
    windowManager([](sim::SimWindowManager& wm) { wm.stalled = true; });
    const double asked = sim.now();

    server().place(w, {10, 10, 500, 400}, std::nullopt, {.centered = true});
    server().flush();
    EXPECT_EQ(transactions().size(), 1u) << "a placement without an answer is not tried again";
    EXPECT_THAT(windowLog(), IsEmpty());
    EXPECT_EQ(sim.desktop().frame(w), start);
    EXPECT_EQ(sim.now(), asked) << "only the writer waited";
    EXPECT_EQ(sim.windowSystem().flushes().size(), 1u) << "the flush went to the window system";
    // No answer is told apart from an empty list, so a caller cannot mistake a stall for the
    // closing of every window.
    EXPECT_EQ(server().list(), std::nullopt);

    windowManager([](sim::SimWindowManager& wm) { wm.stalled = false; });
    EXPECT_THAT(server().list().value(), ElementsAre(w));
    // The same frame is asked for again on purpose: the unanswered placement must not be
    // remembered as done, or this one would be skipped as no change.
    server().place(w, {10, 10, 500, 400}, std::nullopt, {.centered = true});
    server().flush();
    EXPECT_EQ(sim.desktop().frame(w), Rect(10, 10, 500, 400));
}

TEST_F(WindowManagers, AReusedWindowIdIsANewWindow) {
    windowManager([](sim::SimWindowManager& wm) { wm.reusesIds = true; });
    std::vector<WindowNumber> reported;
    // Set before the first window opens, so that its report is seen too.
    server().onNewWindow = [&](WindowNumber window, ProcessId) { reported.push_back(window); };
    const WindowNumber closed = known();
    const WindowNumber dialog = known([](auto& w) { w.kind = WindowKind::dialog; });
    ASSERT_TRUE(server().rejected().contains(dialog));
    // The id freed last is handed out first, so the order of closing matters: the next window gets
    // the id of closed, the one after it the id of the rejected dialog.
    sim.desktop().closeWindow(dialog);
    sim.desktop().closeWindow(closed);

    // The two server ids come back, the closed window's first.
    const WindowNumber first = open(pid, start);
    const WindowNumber second = open(pid, {200, 200, 800, 600});
    // The list runs from front to back, so the window opened last comes first.
    EXPECT_THAT(server().list().value(), ElementsAre(second, first))
        << "neither is taken for the window whose id it got, nor hidden by its stamp";
    // The dialog was rejected and is not reported. The two new windows are found by the same
    // listing and reported in its order, front one first.
    EXPECT_EQ(reported, (std::vector<WindowNumber>{closed, second, first}));

    // The old number must stay dead although its server id is in use again. The single log line
    // shows that a window that is gone is not tried a second time.
    server().park(closed);
    sim.drainQueues();
    EXPECT_THAT(windowLog(),
                ElementsAre("park " + std::to_string(closed) + " attempt 0: no such window"));
    EXPECT_EQ(sim.desktop().frame(first), start) << "the write did not reach the new window";
    EXPECT_EQ(sim.desktop().frame(second), Rect(200, 200, 800, 600));
}

} // namespace
} // namespace vesk::test
