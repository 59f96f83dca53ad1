// The simulated window system: the snapshot, events, transactions with the window manager's
// behaviours, the id mapping and the record of what it was asked.
#include "platform/sim/sim_platform.h"

#include <gtest/gtest.h>

namespace vesk::sim {
namespace {

// Checks the simulated window system by setting up a desktop directly and reading or writing it
// through the window system's own interface. The fixture supplies one screen, two applications and
// one editor window, and its helpers wrap a single write in a transaction, run it on the writer
// queue and return its result. Events wait for the main loop, so tests run the simulation until
// idle before looking at what was recorded. Later tests change the window manager's settings to
// vary where windows may stand, when writes are confirmed and how server ids are given out.
constexpr ProcessId editor = 501;
constexpr ProcessId other = 600;

class SimWindowSystemTest : public ::testing::Test {
protected:
    // Stays the first member: the references, the queue and the subscription below are all taken
    // from it. Members are initialised in declaration order and destroyed in reverse, so it also
    // outlives them.
    SimPlatform sim;
    SimDesktop& desktop = sim.desktop();
    WindowSystem& windows = sim.windowSystem();
    std::unique_ptr<SerialQueue> writer = sim.dispatch().serialQueue("com.halvorin.vesk.ax");
    // Zero until SetUp adds the window. parked() uses the same zero to mean the fixture's window.
    WindowNumber window = 0;

    // Runs after the member initialisers, so the recording subscription is already active while
    // the desktop is filled. A test that counts events has to drain and clear them first.
    void SetUp() override {
        desktop.addScreen({.frame = {0, 0, 1440, 900}});
        desktop.addApp({.pid = editor, .applicationId = "com.example.editor", .name = "Editor"});
        desktop.addApp({.pid = other, .name = "Other"});
        window = desktop.addWindow({.owner = editor,
                                    .title = "notes.txt",
                                    .frame = {100, 100, 800, 600},
                                    .minimumSize = {300, 200}});
        // The timing tests depend on this 0.3 s: a delay of 0.25 s is confirmed in time and one of
        // 0.5 s is not.
        windows.setTimeout(0.3);
    }

    /// Applies a transaction on the writer queue, as the system does.
    TransactionResult onWriter(const Transaction& transaction) {
        // The queued block writes to this local by reference, so the queues must be drained before
        // the return. Otherwise the caller would get an empty result and the block would later use
        // locals that are gone.
        TransactionResult result;
        writer->async([&] { result = windows.apply(transaction); });
        sim.drainQueues();
        return result;
    }

    // Results stand in the order of the requests, so the only placement's answer is at index 0.
    // at() throws if the transaction gave no answer, which fails the test at once.
    WriteResult placed(const Placement& placement) {
        Transaction t;
        t.placements.push_back(placement);
        return onWriter(t).placements.at(0);
    }

    // A default argument cannot name a non-static member, so 0 stands in for the fixture's window
    // and is replaced in the body.
    WriteResult parked(Point corner, WindowNumber w = 0) {
        Transaction t;
        t.parks.push_back({w == 0 ? window : w, corner});
        return onWriter(t).parks.at(0);
    }

    // The focus result is optional. It is dereferenced without a check because this transaction
    // asks for a focus.
    WriteResult focused(WindowNumber w) {
        Transaction t;
        t.focus = w;
        return *onWriter(t).focus;
    }

    std::vector<WindowNumber> listed() {
        std::vector<WindowNumber> result;
        // value() throws when the snapshot could not be read, so a test with a stalled server
        // calls windows() itself and compares the optional.
        const std::vector<WindowInfo> snapshot = windows.windows().value();
        for (const WindowInfo& info : snapshot) {
            result.push_back(info.id);
        }
        return result;
    }

    /// Every event, recorded as it reaches the main queue.
    std::vector<WindowEvent> events;
    // Declared after the vector it appends to, so it is destroyed first and no event can reach a
    // vector that is gone.
    Subscription recording = windows.onEvent([this](const WindowEvent& e) { events.push_back(e); });
};

// ---- The snapshot ----

TEST_F(SimWindowSystemTest, SnapshotListsShownWindowsFrontToBack) {
    // The dock's owner was added without an application id, which is what the check for an empty
    // appId relies on.
    const WindowNumber dock = desktop.addWindow(
        {.owner = other, .frame = {0, 875, 1440, 25}, .kind = WindowKind::dock, .opacity = 0.5});
    // This window and the next two each miss the snapshot for one reason: not on screen,
    // minimized, or on a space that is not the active one.
    const WindowNumber withdrawn =
        desktop.addWindow({.owner = editor, .frame = {0, 0, 300, 200}, .onScreen = false});
    const WindowNumber minimized = desktop.addWindow(
        {.owner = editor, .frame = {0, 0, 300, 200}, .states = {.minimized = true}});
    const SpaceId second = desktop.addSpace(desktop.screens().front().displayNumber);
    const WindowNumber elsewhere =
        desktop.addWindow({.owner = editor, .frame = {0, 0, 300, 200}, .space = second});

    EXPECT_EQ(listed(), (std::vector<WindowNumber>{dock, window}));
    const auto infos = windows.windows().value();
    // Only the fields that matter are set. The others keep their defaults, so the snapshot must
    // report an ordinary window with those defaults too.
    WindowInfo expected;
    expected.id = window;
    expected.pid = editor;
    expected.appId = "com.example.editor";
    expected.title = "notes.txt";
    expected.frame = {100, 100, 800, 600};
    EXPECT_EQ(infos.back(), expected);
    EXPECT_EQ(infos.front().appId, "") << "an application without an id";
    EXPECT_EQ(infos.front().kind, WindowKind::dock);
    EXPECT_EQ(infos.front().opacity, 0.5);

    // The stacking order alone decides the listing: a raised ordinary window comes ahead of the
    // dock.
    desktop.raise(window);
    EXPECT_EQ(listed(), (std::vector<WindowNumber>{window, dock}));
    // One window as known now, on any desktop and in any state.
    for (WindowNumber w : {withdrawn, minimized, elsewhere}) {
        EXPECT_EQ(windows.window(w).value().id, w);
    }
    // A number that no window has gives an empty optional, just as a closed window does.
    EXPECT_EQ(windows.window(4242), std::nullopt);
}

TEST_F(SimWindowSystemTest, ActiveWindowIsTheActiveApplicationsFocusedWindow) {
    EXPECT_EQ(windows.activeWindow(), std::nullopt) << "no application is active";
    desktop.focus(window);
    EXPECT_EQ(windows.activeWindow(), window);
    // The clock belongs to the other application, so had it taken the focus, both the active
    // application and the active window would have changed.
    const WindowNumber clock =
        desktop.addWindow({.owner = other, .frame = {0, 0, 200, 200}, .takesFocus = false});
    desktop.focus(clock);
    EXPECT_EQ(windows.activeWindow(), window) << "a window that takes no focus is only raised";
    EXPECT_EQ(desktop.stacking().front(), clock);
    // This was the editor's only window, so no focused window is left, although the clock is still
    // on the desktop.
    desktop.closeWindow(window);
    EXPECT_EQ(windows.activeWindow(), std::nullopt);
}

// ---- Events ----

TEST_F(SimWindowSystemTest, EventsReachSubscribersOnTheMainQueue) {
    // Delivers and drops what the fixture's own setup raised, so the list below starts with the
    // second window.
    sim.runUntilIdle();
    events.clear();
    // The minimum size equals the starting size. Asking for 100 x 100 later is therefore held at
    // 400 x 300, and with the origin still at (10, 0) nothing changes and no event is raised.
    const WindowNumber second =
        desktop.addWindow({.owner = editor, .frame = {0, 0, 400, 300}, .minimumSize = {400, 300}});
    desktop.focus(second);
    desktop.userResize(second, {10, 0, 400, 300}); // moved only
    desktop.userResize(second, {10, 0, 100, 100}); // the minimum size holds: unchanged
    desktop.userResize(second, {10, 0, 500, 300});
    desktop.editWindow(second, [](SimWindow& w) { w.title = "edited"; }); // raises nothing
    desktop.closeWindow(second);
    EXPECT_TRUE(events.empty()) << "delivered on the next turn of the main loop";
    sim.runUntilIdle();

    using Kind = WindowEvent::Kind;
    EXPECT_EQ(events, (std::vector<WindowEvent>{{Kind::appeared, second, editor},
                                                {Kind::activated, second, editor},
                                                {Kind::moved, second, editor},
                                                {Kind::resized, second, editor},
                                                {Kind::closed, second, editor},
                                                {Kind::activated, window, editor}}))
        << "closing the focused window focuses the application's next";

    // The fixture's recording is the only subscription here, which is why the subscriber count
    // must fall to 0 and the list must stay at six.
    recording.cancel();
    desktop.closeWindow(window);
    sim.runUntilIdle();
    EXPECT_EQ(events.size(), 6u) << "nothing reaches a cancelled subscription";
    EXPECT_EQ(sim.windowSystem().subscriberCount(), 0u);
}

TEST_F(SimWindowSystemTest, TerminationReportsTheApplicationBeforeItsWindows) {
    // Both subscriptions append to one list, so the order between two separate sources of events
    // can be checked. They are held in variables because a subscription ends with its object.
    std::vector<std::string> order;
    auto terminations = sim.workspace().onApplicationTerminated([&](const RunningApplication& app) {
        order.push_back("terminated " + std::to_string(app.pid));
    });
    auto closings = windows.onEvent([&](const WindowEvent& e) {
        if (e.kind == WindowEvent::Kind::closed) {
            order.push_back("closed " + std::to_string(e.window));
        }
    });
    desktop.terminate(editor);
    sim.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"terminated " + std::to_string(editor),
                                               "closed " + std::to_string(window)}));
    EXPECT_EQ(windows.window(window), std::nullopt);
}

// ---- Transactions ----

TEST_F(SimWindowSystemTest, PlacementsFollowTheApplicationsRules) {
    struct Case {
        const char* what;
        Size minimum;
        Size increment;
        // The window number is left at 0 in the table, as the fixture's window is not a constant,
        // and the loop fills it in.
        Placement placement;
        Rect expected;
    };
    // Sizes snap down to the minimum plus whole increments. For 500 x 400 with minimum 20 x 30 and
    // cells of 7 x 13, the width is 20 + 68 * 7 = 496 and the height 30 + 28 * 13 = 394. An empty
    // increment means no snapping. The two flags at the end of a placement select the move and the
    // resize.
    const Case cases[] = {
        {"taken as asked", {300, 200}, {}, {0, {10, 20, 500, 400}}, {10, 20, 500, 400}},
        {"minimum width wins", {300, 200}, {}, {0, {10, 20, 200, 400}}, {10, 20, 300, 400}},
        {"cells snap down", {20, 30}, {7, 13}, {0, {10, 20, 500, 400}}, {10, 20, 496, 394}},
        {"move only", {}, {}, {0, {10, 20, 500, 400}, true, false}, {10, 20, 800, 600}},
        {"resize only", {}, {}, {0, {10, 20, 500, 400}, false, true}, {100, 100, 500, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same frame. The move-only case expects the old 800 x 600 back
        // and the resize-only case the old origin (100, 100), so a frame left by an earlier case
        // would break both.
        desktop.editWindow(window, [&](SimWindow& w) {
            w.frame = {100, 100, 800, 600};
            w.minimumSize = c.minimum;
            w.sizeIncrement = c.increment;
        });
        Placement placement = c.placement;
        placement.window = window;
        const WriteResult result = placed(placement);
        EXPECT_EQ(result.outcome, WriteOutcome::done);
        EXPECT_EQ(result.frame, c.expected) << "confirmed as the window stands";
        EXPECT_EQ(desktop.frame(window), c.expected);
    }
}

TEST_F(SimWindowSystemTest, PlacementUndoesWhatKeepsAWindowFromItsFrame) {
    // All three states are set together, and one ordinary placement has to clear every one of
    // them.
    desktop.editWindow(window, [](SimWindow& w) {
        w.states = {.maximized = true, .fullScreen = true, .shaded = true};
    });
    EXPECT_EQ(placed({window, {0, 0, 400, 300}}).outcome, WriteOutcome::done);
    EXPECT_EQ(desktop.window(window)->states, WindowStates{});
}

TEST_F(SimWindowSystemTest, WritesThatCannotBeCarriedOut) {
    // Only moves are refused. A write that moves the window fails, and the reason tells where it
    // stayed, while a resize alone still succeeds and ignores the origin it was given.
    desktop.editWindow(window, [](SimWindow& w) { w.refusesMove = true; });
    const WriteResult refused = placed({window, {0, 0, 800, 600}, true, false});
    EXPECT_EQ(refused.outcome, WriteOutcome::refused);
    EXPECT_EQ(refused.reason, "kept at 100, 100");
    EXPECT_EQ(placed({window, {0, 0, 500, 400}, false, true}).outcome, WriteOutcome::done)
        << "a resize it does not refuse";
    // Parking is a move as well, so the same refusal applies to it.
    EXPECT_EQ(parked({1439, 899}).outcome, WriteOutcome::refused);

    // An unknown window is reported as gone by placement, focus and park alike, and is kept apart
    // from a refusal.
    EXPECT_EQ(placed({4242, {0, 0, 500, 400}}).outcome, WriteOutcome::gone);
    EXPECT_EQ(focused(4242).outcome, WriteOutcome::gone);
    EXPECT_EQ(parked({1439, 899}, 4242).outcome, WriteOutcome::gone);
}

TEST_F(SimWindowSystemTest, FocusActivatesOrOnlyRaises) {
    const WindowNumber clock =
        desktop.addWindow({.owner = other, .frame = {0, 0, 200, 200}, .takesFocus = false});
    // A new window is added in front. Without this the later check that focusing raised the
    // editor's window would prove nothing.
    ASSERT_EQ(desktop.stacking().front(), clock);

    EXPECT_EQ(focused(window).outcome, WriteOutcome::done);
    EXPECT_EQ(desktop.stacking().front(), window);
    EXPECT_EQ(desktop.activeApplication(), editor);
    EXPECT_EQ(windows.activeWindow(), window);

    // A refused focus is not without effect: the window comes to the front, but the active window
    // does not change.
    const WriteResult refused = focused(clock);
    EXPECT_EQ(refused.outcome, WriteOutcome::refused);
    EXPECT_EQ(refused.reason, "takes no focus");
    EXPECT_EQ(desktop.stacking().front(), clock) << "raised all the same";
    EXPECT_EQ(windows.activeWindow(), window) << "the focus stays where it was";
}

TEST_F(SimWindowSystemTest, HungApplicationConfirmsNoResizeAndTakesNoFocus) {
    desktop.setHung(editor, true);
    const double before = sim.dispatch().mainTime();
    Transaction t;
    // The first entry resizes, so it needs the application's answer. The second only moves the
    // same window and is done although the application hangs.
    t.placements = {{window, {0, 0, 500, 400}}, {window, {50, 50, 500, 400}, true, false}};
    t.focus = window;
    TransactionResult result;
    double took = 0;
    // The time is taken inside the block because the queue has its own clock there. Read from
    // outside, the main clock would show no time passing.
    writer->async([&] {
        const double start = sim.dispatch().now();
        result = windows.apply(t);
        took = sim.dispatch().now() - start;
    });
    sim.drainQueues();
    EXPECT_EQ(result.placements[0].outcome, WriteOutcome::noAnswer);
    EXPECT_EQ(result.placements[0].reason, "no answer within 0.3 s");
    EXPECT_EQ(result.placements[1].outcome, WriteOutcome::done) << "a move needs no answer";
    EXPECT_EQ(result.focus->outcome, WriteOutcome::noAnswer);
    // The resize and the focus both go unanswered, yet the cost is one timeout of 0.3 s and not
    // 0.6 s.
    EXPECT_NEAR(took, 0.3, 1e-9) << "the confirmations were awaited once, up to the timeout";
    EXPECT_EQ(sim.dispatch().mainTime(), before) << "only the writer's clock moved";
}

TEST_F(SimWindowSystemTest, ParkMarksTheWindowAndPlacementTakesTheMarkAway) {
    // (1439, 899) is the last whole point of the 1440 x 900 screen, so the parked window keeps its
    // full size and shows just one point in the corner.
    const WriteResult result = parked({1439, 899});
    EXPECT_EQ(result.outcome, WriteOutcome::done);
    EXPECT_EQ(result.method, ParkMethod::corner);
    EXPECT_EQ(result.frame, Rect(1439, 899, 800, 600));
    const WindowInfo info = windows.window(window).value();
    EXPECT_TRUE(info.parked);
    EXPECT_EQ(info.frame, Rect(1439, 899, 800, 600));
    EXPECT_EQ(listed(), std::vector<WindowNumber>{window}) << "a parked window is listed";

    // The same size is asked for again, so this placement is in effect a move back, and it is
    // enough to clear the mark.
    EXPECT_EQ(placed({window, {100, 100, 800, 600}}).outcome, WriteOutcome::done);
    EXPECT_FALSE(windows.window(window)->parked);
}

// ---- Window managers ----

TEST_F(SimWindowSystemTest, ConfinementKeepsParkedWindowsOnScreen) {
    using Confinement = SimWindowManager::Confinement;
    struct Case {
        const char* what;
        Confinement confinement;
        // For 600 x 400 on 1440 x 900, a tenth of the window stays visible: 1440 - 60 = 1380 and
        // 900 - 40 = 860. Wholly inside the work area gives 1440 - 600 = 840 and 900 - 400 = 500.
        // The title bar rule leaves 24 points each way: 1416 and 876.
        Point kept; ///< where a 600 x 400 window asked to (1439, 899) stands
    };
    // The primary's work area is below its 25-point menu bar: (0, 25, 1440, 875).
    const Case cases[] = {
        {"a tenth each way (openbox)", Confinement::tenth, {1380, 860}},
        {"inside the work area (icewm)", Confinement::workArea, {840, 500}},
        {"the title bar in the work area (xfwm4)", Confinement::titleBar, {1416, 876}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each confinement is tried twice, because a park that is kept on screen ends either as a
        // refusal or as an iconified window that counts as parked.
        for (bool iconify : {false, true}) {
            SCOPED_TRACE(iconify ? "iconified instead" : "refused");
            desktop.editWindowManager([&](SimWindowManager& wm) {
                wm.confinement = c.confinement;
                wm.iconifiesKeptParks = iconify;
            });
            // The round before may have left the window iconified with a parked frame. Everything
            // a park can change is put back, or the next round would start from a parked window.
            desktop.editWindow(window, [](SimWindow& w) {
                w.frame = {100, 100, 600, 400};
                w.states = {};
                w.onScreen = true;
                w.parkedFrame.reset();
            });

            const WriteResult result = parked({1439, 899});
            const WindowInfo info = windows.window(window).value();
            if (iconify) {
                EXPECT_EQ(result.outcome, WriteOutcome::done);
                EXPECT_EQ(result.method, ParkMethod::iconified);
                // Two frames exist now: the result and the snapshot give the corner that was asked
                // for, while the desktop still has the window where the window manager kept it.
                EXPECT_EQ(result.frame, Rect(1439, 899, 600, 400)) << "the frame as parked";
                EXPECT_TRUE(info.parked);
                EXPECT_TRUE(info.states.minimized);
                EXPECT_EQ(info.frame, Rect(1439, 899, 600, 400));
                // Minimized windows are normally left out of the snapshot, but one that is
                // minimized because it was parked stays listed.
                EXPECT_EQ(listed(), std::vector<WindowNumber>{window});
            } else {
                EXPECT_EQ(result.outcome, WriteOutcome::refused);
                // The coordinates are cast to int so that the expected text has no decimals.
                EXPECT_EQ(result.reason, "kept on screen at " + std::to_string(int(c.kept.x)) +
                                             ", " + std::to_string(int(c.kept.y)));
                EXPECT_FALSE(info.parked);
            }
            EXPECT_EQ(desktop.frame(window).origin(), c.kept);
            // Ordinary placements on screen are left alone.
            EXPECT_EQ(placed({window, {100, 100, 600, 400}}).frame, Rect(100, 100, 600, 400));
        }
    }
}

TEST_F(SimWindowSystemTest, AnIconifiedParkComesBackByMapOrByActivation) {
    desktop.addWindow({.owner = other, .frame = {0, 0, 400, 300}});
    // The window just added is in front, so this makes the other application active. A focus that
    // moves to the editor can then be told from one that stays.
    desktop.focus(desktop.stacking().front());
    struct Case {
        const char* what;
        bool keepsMapped;
        bool focusMoves; ///< only an activation brings the window back
    };
    const Case cases[] = {{"iconify unmaps (marco)", false, false},
                          {"iconify keeps it mapped (mutter)", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigns a whole new value, so settings not named here go back to their defaults and
        // nothing carries over between cases.
        desktop.editWindowManager([&](SimWindowManager& wm) {
            wm = {.confinement = SimWindowManager::Confinement::workArea,
                  .iconifiesKeptParks = true,
                  .keepsIconifiedMapped = c.keepsMapped};
        });
        const WindowNumber before = windows.activeWindow().value();
        ASSERT_EQ(parked({1439, 899}).method, ParkMethod::iconified);
        // This decides the way back. An unmapped window can be mapped again without touching the
        // focus, while one that stayed mapped has to be activated and so takes the focus.
        EXPECT_EQ(desktop.window(window)->onScreen, c.keepsMapped);

        EXPECT_EQ(placed({window, {50, 60, 800, 600}}).outcome, WriteOutcome::done);
        const SimWindow back = *desktop.window(window);
        EXPECT_FALSE(back.states.minimized);
        EXPECT_TRUE(back.onScreen);
        EXPECT_EQ(back.frame, Rect(50, 60, 800, 600));
        EXPECT_EQ(windows.activeWindow(), c.focusMoves ? window : before);
        // Gives the focus back to the other application, so the next case again starts with the
        // editor inactive.
        desktop.focus(before);
    }
}

TEST_F(SimWindowSystemTest, AReturnFromIconifiedIsConfirmedLate) {
    desktop.editWindowManager([](SimWindowManager& wm) {
        wm = {.confinement = SimWindowManager::Confinement::workArea,
              .iconifiesKeptParks = true,
              .returnDelay = 0.25};
    });
    // A second, ordinary window in the same transaction shows that it is confirmed too while the
    // first one's return is awaited.
    const WindowNumber second = desktop.addWindow({.owner = editor, .frame = {0, 0, 400, 300}});
    ASSERT_EQ(parked({1439, 899}).method, ParkMethod::iconified);
    Transaction t;
    t.placements = {{window, {0, 100, 800, 600}}, {second, {800, 100, 400, 300}}};
    double took = 0;
    TransactionResult result;
    writer->async([&] {
        const double start = sim.dispatch().now();
        result = windows.apply(t);
        took = sim.dispatch().now() - start;
    });
    sim.drainQueues();
    EXPECT_EQ(result.placements[0].outcome, WriteOutcome::done);
    EXPECT_EQ(result.placements[1].outcome, WriteOutcome::done);
    EXPECT_NEAR(took, 0.25, 1e-9) << "the transaction waited for the animation";

    // The delay is now longer than the 0.3 s timeout. The placement is reported as unanswered
    // although it takes effect, so noAnswer does not mean that nothing changed.
    desktop.editWindowManager([](SimWindowManager& wm) { wm.returnDelay = 0.5; });
    ASSERT_EQ(parked({1439, 899}).method, ParkMethod::iconified);
    const WriteResult late = placed({window, {0, 100, 800, 600}});
    EXPECT_EQ(late.outcome, WriteOutcome::noAnswer) << "confirmed after the timeout";
    EXPECT_EQ(desktop.frame(window), Rect(0, 100, 800, 600)) << "it comes back all the same";
}

TEST_F(SimWindowSystemTest, AStalledServerAnswersNothing) {
    desktop.editWindowManager([](SimWindowManager& wm) { wm.stalled = true; });
    // Three reads follow, each waiting the full timeout on the main clock: 3 * 0.3 = 0.9 s. The
    // trust query comes after the measurement, so its time is not counted.
    const double before = sim.now();
    EXPECT_EQ(windows.windows(), std::nullopt) << "an unreadable list is no empty desktop";
    EXPECT_EQ(windows.window(window), std::nullopt);
    EXPECT_EQ(windows.activeWindow(), std::nullopt);
    EXPECT_NEAR(sim.now() - before, 0.9, 1e-9) << "each read gave up after the timeout";
    EXPECT_FALSE(windows.isTrusted(false));

    Transaction t;
    // One write of each kind, so that placement, focus and park are all shown to end unanswered,
    // with the window's frame untouched.
    t.placements = {{window, {0, 0, 500, 400}}};
    t.focus = window;
    t.parks = {{window, {1439, 899}}};
    const TransactionResult result = onWriter(t);
    EXPECT_EQ(result.placements[0].outcome, WriteOutcome::noAnswer);
    EXPECT_EQ(result.focus->outcome, WriteOutcome::noAnswer);
    EXPECT_EQ(result.parks[0].outcome, WriteOutcome::noAnswer);
    EXPECT_EQ(desktop.frame(window), Rect(100, 100, 800, 600));

    // Once the server answers again the window is listed as before, so the failed reads and writes
    // did not lose it.
    desktop.editWindowManager([](SimWindowManager& wm) { wm.stalled = false; });
    EXPECT_EQ(listed(), std::vector<WindowNumber>{window});
}

TEST_F(SimWindowSystemTest, AReusedServerIdIsANewWindow) {
    desktop.editWindowManager([](SimWindowManager& wm) { wm.reusesIds = true; });
    // The server's id and the window number are separate. The number is what callers hold, and it
    // must never come to mean a later window that was given the same server id.
    const std::uint32_t serverId = desktop.window(window)->serverId;
    desktop.closeWindow(window);
    const WindowNumber next = desktop.addWindow({.owner = editor, .frame = {0, 0, 400, 300}});
    // The rest depends on the id really being reused, so the test stops here if it was not.
    ASSERT_EQ(desktop.window(next)->serverId, serverId) << "the server gave the id again";
    EXPECT_NE(next, window);
    EXPECT_EQ(listed(), std::vector<WindowNumber>{next});

    // Writes to the closed window do not reach the one that has its server id now.
    EXPECT_EQ(placed({window, {500, 500, 200, 200}}).outcome, WriteOutcome::gone);
    // Called without a number, this parks the fixture's window, which is the closed one.
    EXPECT_EQ(parked({1439, 899}).outcome, WriteOutcome::gone);
    EXPECT_EQ(focused(window).outcome, WriteOutcome::gone);
    EXPECT_EQ(windows.window(window), std::nullopt);
    EXPECT_EQ(desktop.frame(next), Rect(0, 0, 400, 300));
}

// ---- Trust and the record ----

TEST_F(SimWindowSystemTest, TrustAndItsPrompt) {
    desktop.setTrusted(false);
    EXPECT_FALSE(windows.isTrusted(false));
    // Only a query that asks for the prompt while trust is missing raises one. The plain query
    // before it and the prompting query after trust is given leave the count at 1.
    EXPECT_FALSE(windows.isTrusted(true));
    EXPECT_EQ(desktop.trustPrompts(), 1);
    desktop.setTrusted(true);
    EXPECT_TRUE(windows.isTrusted(true));
    EXPECT_EQ(desktop.trustPrompts(), 1);
}

TEST_F(SimWindowSystemTest, RecordsTransactionsWithTheirContextAndTime) {
    writer->async([&] {
        Transaction t;
        t.placements = {{window, {0, 0, 500, 400}}};
        t.focus = window;
        windows.apply(t);
        // Moves the writer's clock between the two transactions, so their recorded times differ by
        // exactly this much.
        writer->sleep(0.15);
        Transaction parks;
        parks.parks = {{window, {1439, 899}}};
        windows.apply(parks);
        windows.flush();
    });
    sim.drainQueues();
    // Draining leaves the main clock alone, so this is still the time at which the writer's block
    // began and the first write was made.
    const double t = sim.now();
    const std::vector<SimWrite> writes = sim.windowSystem().writes();
    // Two transactions give three records, one for each write, in the order placement, focus,
    // park.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].kind, SimWrite::Kind::place);
    EXPECT_EQ(writes[0].frame, Rect(0, 0, 500, 400));
    EXPECT_EQ(writes[0].time, t);
    EXPECT_EQ(writes[0].context, "com.halvorin.vesk.ax");
    EXPECT_EQ(writes[1].kind, SimWrite::Kind::focus);
    EXPECT_EQ(writes[2].kind, SimWrite::Kind::park);
    EXPECT_EQ(writes[2].frame.origin(), (Point{1439, 899}));
    EXPECT_EQ(writes[2].time, t + 0.15);
    EXPECT_EQ(writes[2].result.outcome, WriteOutcome::done);
    EXPECT_EQ(sim.windowSystem().transactions().size(), 2u);
    EXPECT_EQ(sim.windowSystem().flushes(), std::vector<std::string>{"com.halvorin.vesk.ax"});
    sim.windowSystem().clearRecord();
    EXPECT_TRUE(sim.windowSystem().writes().empty());
}

TEST_F(SimWindowSystemTest, ThreadedWriterAndMainReadsShareTheDesktop) {
    sim.dispatch().setRealThreads(true);
    // A new queue is made after switching to real threads, and the fixture's writer is not used
    // here.
    auto threaded = sim.dispatch().serialQueue("com.halvorin.vesk.ax");
    for (int i = 0; i < 200; ++i) {
        // The index is captured by value because the loop moves on while the block waits. The
        // locals captured by reference stay valid, as the test waits for the queue before it ends.
        threaded->async([&, i] {
            Transaction t;
            t.placements = {{window, {double(i), 0, 400.0 + i, 300}}};
            windows.apply(t);
        });
        // Reads on the main thread while the queue may be writing. The value is ignored, since the
        // point is that both use the desktop at once.
        windows.windows();
    }
    // An empty synchronous block on a serial queue returns only after the 200 blocks before it
    // have run.
    threaded->sync([] {});
    // The blocks run in order, so the last one, i = 199, decides: x is 199 and the width 400 + 199
    // = 599.
    EXPECT_EQ(desktop.frame(window), Rect(199, 0, 599, 300));
    EXPECT_EQ(sim.windowSystem().transactions().size(), 200u);
}

} // namespace
} // namespace vesk::sim
