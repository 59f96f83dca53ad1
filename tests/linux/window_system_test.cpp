// One window's facts and the transactions that place and focus windows, on real X clients under
// every window manager and with none.
#include "linux/backend_fixture.h"
#include "platform/linux/x11/session.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace vesk::test {
namespace {

using WindowSystemTest = BackendTest;

// The same window is read three ways: by windowSystem(), by the probe for its frame, and as an
// entry of the window list. A fault that one reading hides then shows up as a difference from the
// others.
TEST_P(WindowSystemTest, DescribesAWindowOfARealApplication) {
    App xterm = app({"xterm", "-geometry", "80x24+40+60", "-T", "terminal"});
    settleFocus(xterm.window);
    auto info = windowSystem().window(xterm.window);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->id, xterm.window);
    EXPECT_EQ(info->pid, xterm.process->pid());
    EXPECT_EQ(info->appId, "XTerm");
    EXPECT_EQ(info->title, "terminal");
    EXPECT_EQ(info->kind, WindowKind::normal);
    EXPECT_EQ(info->states, WindowStates{});
    EXPECT_TRUE(info->takesFocus);
    EXPECT_FALSE(info->parked);
    EXPECT_EQ(info->frame, probe->frame(xterm.window));
    // A window missing from the list fails here too: listed() then gives an empty optional, which
    // does not equal info, known by now to hold a value.
    EXPECT_EQ(listed(xterm.window), info) << "the snapshot says the same";
    if (managed()) {
        // Without a window manager the focus follows the pointer until someone sets it.
        EXPECT_EQ(windowSystem().activeWindow(), xterm.window);
    }
}

// Two real applications are moved in turn, and each answer is checked against the frame asked for,
// the frame the probe sees and the frame a fresh read reports. Positions must match exactly under
// every window manager; sizes may be rounded down where size increments are kept.
TEST_P(WindowSystemTest, PlacesWindowsAtTheirOuterFrameAndAnswersWithTheFrameTheyTook) {
    App xterm = app({"xterm", "-geometry", "80x24+40+60"});
    App xclock = app({"xclock", "-geometry", "200x200+700+100"});
    // xterm comes up twice, so its second move starts from the frame set by the first, at (200,
    // 150), and must both move and grow the window.
    const std::pair<const App*, Rect> moves[] = {
        {&xterm, Rect(200, 150, 500, 300)},
        {&xclock, Rect(30, 400, 320, 240)},
        {&xterm, Rect(0, 0, 700, 500)},
    };
    for (const auto& [a, frame] : moves) {
        SCOPED_TRACE(::testing::PrintToString(frame));
        WriteResult result = place(a->window, frame);
        ASSERT_EQ(result.outcome, WriteOutcome::done) << describe(result);
        // Answered once the window manager has carried it out: the server shows it now.
        ASSERT_TRUE(result.frame.has_value());
        EXPECT_EQ(probe->frame(a->window), result.frame);
        EXPECT_EQ(windowSystem().window(a->window)->frame, result.frame);
        EXPECT_EQ(result.frame->origin(), frame.origin());
        // A window manager that keeps size increments lets a terminal take whole character cells,
        // so it may end up smaller than asked by a part of a cell. Less than 16 pixels may be
        // missing: for the 500x300 request a width of 485 to 500 and a height of 285 to 300 pass,
        // while 484 or 501 wide fails.
        if (keepsSizeIncrements(GetParam())) {
            EXPECT_LE(result.frame->width, frame.width);
            EXPECT_LE(result.frame->height, frame.height);
            EXPECT_GT(result.frame->width, frame.width - 16);
            EXPECT_GT(result.frame->height, frame.height - 16);
        } else {
            EXPECT_EQ(result.frame, frame);
        }
    }
}

// The destroyed window sits between two live ones on purpose. If its answer were left out or moved
// to the end, the third entry would no longer hold the frame asked for the third window.
TEST_P(WindowSystemTest, ATransactionAnswersEachWindowInTheOrderAsked) {
    XSession::Client first = client({"--geometry", "300x200+100+100"});
    XSession::Client gone = client({"--geometry", "300x200+150+150"});
    XSession::Client last = client({"--geometry", "300x200+200+200"});
    XSession::Client other = client({"--geometry", "300x200+250+250"});
    // The window is read once while it exists, so the later answer "gone" is about a window the
    // backend has already described, not about a number it has not met.
    ASSERT_TRUE(windowSystem().window(gone.window).has_value());
    ASSERT_EQ(gone.process->command("destroy"), "ok");

    Transaction t;
    t.placements = {Placement{first.window, Rect(40, 50, 400, 300)},
                    Placement{gone.window, Rect(60, 70, 400, 300)},
                    Placement{other.window, Rect(500, 50, 400, 300)}};
    t.focus = first.window;
    // The root is 1440x900, so (1439, 899) is its last pixel: a window whose origin is there
    // shares a single pixel with the screen.
    t.parks = {Park{last.window, Point{1439, 899}}};
    TransactionResult result = windowSystem().apply(t);
    // The sizes are asserted before indexing, because a shorter vector would be read past its end
    // below. An answer is matched to its request by position.
    ASSERT_EQ(result.placements.size(), 3u);
    EXPECT_EQ(result.placements[0].window, first.window);
    EXPECT_EQ(result.placements[0].outcome, WriteOutcome::done) << describe(result.placements[0]);
    EXPECT_EQ(result.placements[0].frame, Rect(40, 50, 400, 300));
    EXPECT_EQ(result.placements[1].outcome, WriteOutcome::gone) << describe(result.placements[1]);
    EXPECT_EQ(result.placements[2].frame, Rect(500, 50, 400, 300));
    ASSERT_TRUE(result.focus.has_value());
    EXPECT_EQ(result.focus->outcome, WriteOutcome::done) << describe(*result.focus);
    ASSERT_EQ(result.parks.size(), 1u);
    EXPECT_EQ(result.parks[0].outcome, WriteOutcome::done) << describe(result.parks[0]);

    EXPECT_EQ(probe->frame(first.window), Rect(40, 50, 400, 300));
    // When the probe names no active window the check passes by falling back to the expected
    // number. It fails when some other window is named.
    EXPECT_EQ(probe->activeWindow().value_or(first.window), first.window);
    auto parked = listed(last.window);
    ASSERT_TRUE(parked.has_value()) << "a parked window stays listed";
    // A parked window is told apart by its parked field alone: its frame gives the corner it was
    // sent to and minimized stays false. Code that skips hidden windows by looking at minimized
    // would not skip this one.
    EXPECT_TRUE(parked->parked);
    EXPECT_EQ(parked->frame.origin(), (Point{1439, 899}));
    EXPECT_FALSE(parked->states.minimized) << "listed as if on screen";
    EXPECT_FALSE(listed(gone.window).has_value());
}

// A park goes out before its reads are answered, with the frame this program placed the window
// at as its mark; the mark must still end up holding the frame the window had when parked.
TEST_P(WindowSystemTest, AParkIsMarkedWithTheFrameTheWindowHadWhenParked) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    // Reads the property from the server at each call, so the value seen is the one left after the
    // park was answered.
    auto markOf = [&] { return probe->cardinals(c.window, "_VESK_PARKED_FRAME"); };
    struct Case {
        const char* name;
        /// Moved by the client itself after this program placed it.
        std::optional<Point> movedByClient;
    };
    const Case cases[] = {{"where it was placed", std::nullopt}, {"moved since", Point{260, 240}}};
    // Both cases use one window, so the second begins with the window still parked by the first.
    // The placement at the top of the loop brings it back, which also puts a frame set by this
    // program on record again.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The two flags ask for a move without a resize, so the window keeps its own size whatever
        // the rectangle says. The origin is then checked through the probe, as the wait further
        // down relies on the window having started at (40, 50).
        ASSERT_EQ(place(c.window, Rect(40, 50, 300, 200), true, false).outcome, WriteOutcome::done);
        ASSERT_EQ(probe->frame(c.window)->origin(), (Point{40, 50}));
        if (k.movedByClient) {
            const Point to = *k.movedByClient;
            ASSERT_EQ(c.process->command("move " + std::to_string(int(to.x)) + " " +
                                         std::to_string(int(to.y))),
                      "ok");
            // The wait asks that the window has left (40, 50), not that it reached the point
            // requested. Where the frame lands after a client's own move depends on the window
            // manager, so the expected value is read afterwards instead of computed.
            ASSERT_TRUE(waitUntil([&] {
                return probe->frame(c.window)->origin() != Point{40, 50};
            }));
        }
        // This has to be read before the park, which changes the very frame the mark must hold.
        const Rect before = *probe->frame(c.window);
        WriteResult parked = park(c.window);
        ASSERT_EQ(parked.outcome, WriteOutcome::done) << describe(parked);
        const std::vector<std::uint32_t> mark = markOf();
        ASSERT_EQ(mark.size(), 4u);
        EXPECT_TRUE(probe->parkedPerList(c.window));
        // The property holds unsigned 32-bit numbers, but a position can be negative: an x of -5
        // is stored as 4294967291, and the cast turns it back into -5. Width and height need no
        // cast.
        EXPECT_EQ(Rect(static_cast<std::int32_t>(mark[0]), static_cast<std::int32_t>(mark[1]),
                       mark[2], mark[3]),
                  before);
    }
}

// Writes use a window's state as last read until an event says it changed: a window maximized
// by another client after that read must still be moved and resized.
TEST_P(WindowSystemTest, AWindowMaximizedSinceItsStateWasReadIsStillPlaced) {
    if (!managed()) {
        GTEST_SKIP() << "maximizing is the window manager's";
    }
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    xcb_atom_t vertical = probe->atom("_NET_WM_STATE_MAXIMIZED_VERT");
    // Looking for the vertical atom is enough, since wmctrl is asked to add both directions at
    // once. The horizontal one is covered by the wait for the width.
    auto maximized = [&] {
        auto states = probe->cardinals(c.window, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), vertical) != states.end();
    };
    // With -i, wmctrl takes the window as a number instead of matching its title.
    std::ostringstream id;
    id << "0x" << std::hex << c.window;
    // Placed once the tracker follows it, so that its state (not maximized) is known.
    x11::Session& desktop = backend->session();
    ASSERT_TRUE(spinUntil([&] { return desktop.tracker().pidOf(c.window).has_value(); }));
    // A state change of any window since the placement's read was sent (mutter's own, after
    // the map) leaves the state unknown: placed again until what the read found is kept.
    WriteResult first;
    // The placement and the check for a kept state are repeated together. If no state were on
    // record, the last placement would have to read it afresh and would find the window maximized,
    // so the case of an outdated record would not be tested at all.
    ASSERT_TRUE(spinUntil([&] {
        first = place(c.window, Rect(40, 50, 420, 300));
        return first.outcome == WriteOutcome::done && desktop.records().state(c.window);
    })) << describe(first)
        << ", state kept: " << desktop.records().state(c.window).has_value();
    ASSERT_TRUE(
        session->run({"wmctrl", "-i", "-r", id.str(), "-b", "add,maximized_vert,maximized_horz"}));
    ASSERT_TRUE(waitUntil(maximized));
    // The state property and the new size can arrive at different moments, so both are awaited.
    // The window was last placed 420 wide, so a width above 1000 can only come from the
    // maximizing. Placing it earlier could race with the window manager still enlarging it.
    ASSERT_TRUE(waitUntil([&] { return probe->frame(c.window)->width > 1000; }));
    WriteResult result = place(c.window, Rect(200, 120, 500, 320));
    EXPECT_EQ(result.outcome, WriteOutcome::done) << describe(result);
    // Frame and state are checked in the same poll: the right frame with the maximized state still
    // set does not pass, nor does a cleared state with the wrong frame.
    EXPECT_TRUE(waitUntil([&] {
        return probe->frame(c.window) == Rect(200, 120, 500, 320) && !maximized();
    })) << "at "
        << probe->frame(c.window).value_or(Rect());
}

TEST_P(WindowSystemTest, AMoveAloneKeepsTheSize) {
    // Fluxbox changes the height when a move request leaves the size out.
    XSession::Client c = client({"--geometry", "640x480+300+300"});
    auto before = windowSystem().window(c.window);
    ASSERT_TRUE(before.has_value());
    for (Point p : {Point{250, 170}, Point{260, 180}, Point{10, 20}}) {
        // The 100x100 size is a decoy. The flags ask for the position alone, so a window that
        // shrinks shows that the size was applied.
        WriteResult result = place(c.window, Rect(p, Size{100, 100}), true, false);
        ASSERT_EQ(result.outcome, WriteOutcome::done) << describe(result);
        // Each move is compared with the size from before the first one, so a small error that
        // adds up from move to move, such as the decoration being counted again, is caught as
        // well.
        EXPECT_EQ(result.frame, Rect(p, before->frame.size()));
        EXPECT_EQ(probe->frame(c.window), Rect(p, before->frame.size()));
    }
}

TEST_P(WindowSystemTest, FocusRaisesAndActivatesTheWindow) {
    XSession::Client first = client({"--geometry", "300x200+100+100"});
    XSession::Client second = client({"--geometry", "300x200+150+150"});
    // The second window starts with the focus, so both turns of the loop are real changes: first
    // takes it over, then second takes it back.
    settleFocus(second.window);
    for (const XSession::Client* c : {&first, &second}) {
        WriteResult result = focus(c->window);
        EXPECT_EQ(result.outcome, WriteOutcome::done) << describe(result);
        EXPECT_EQ(windowSystem().activeWindow(), c->window);
        if (managed()) {
            EXPECT_EQ(probe->activeWindow(), c->window);
        }
        auto windows = windowSystem().windows();
        ASSERT_TRUE(windows && !windows->empty());
        EXPECT_EQ(windows->front().id, c->window) << "the focused window is in front";
    }
}

TEST_P(WindowSystemTest, AWindowThatTakesNoFocusIsRaisedAndTheFocusRefused) {
    XSession::Client focused = client({"--geometry", "300x200+100+100"});
    XSession::Client clock = client({"--no-input", "--geometry", "300x200+150+150"});
    settleFocus(focused.window);
    ASSERT_EQ(focus(focused.window).outcome, WriteOutcome::done);
    // This fixes the starting order. The clock must be behind before the request, or finding it in
    // front afterwards would prove nothing about raising.
    ASSERT_EQ(probe->frontToBack({focused.window, clock.window}).front(), focused.window);

    // One request has two effects here: the raise is carried out, but the answer reports the
    // focus, so "refused" does not mean that nothing on screen changed.
    WriteResult result = focus(clock.window);
    EXPECT_EQ(result.outcome, WriteOutcome::refused) << describe(result);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_TRUE(waitUntil([&] {
        return probe->frontToBack({focused.window, clock.window}).front() == clock.window;
    })) << "raised all the same";
    const XSession::WindowManager wm = GetParam();
    if (wm == XSession::WindowManager::mutter || wm == XSession::WindowManager::marco ||
        wm == XSession::WindowManager::muffin) {
        // The activation that raises it takes the focus off the other window all the same:
        // marco then names the clock active (it focuses its frame), mutter and muffin nothing.
        // That is the window manager's own change, made after the refusal was answered (late
        // under load).
        std::optional<WindowNumber> active;
        // Either outcome is accepted: no active window, or the clock. The message may dereference
        // active, because it is built on failure, and an empty value would have met the condition.
        EXPECT_TRUE(waitUntil([&] {
            active = windowSystem().activeWindow();
            return !active || active == clock.window;
        })) << "the window manager still names "
            << *active << " active";
    } else {
        EXPECT_EQ(windowSystem().activeWindow(), focused.window) << "the focus stays where it was";
    }
    EXPECT_FALSE(windowSystem().window(clock.window)->takesFocus);
}

TEST_P(WindowSystemTest, TheFocusDoesNotStayOnAWindowBeingParked) {
    XSession::Client old = client({"--geometry", "300x200+100+100"});
    XSession::Client clock = client({"--no-input", "--geometry", "300x200+500+100"});
    ASSERT_EQ(focus(old.window).outcome, WriteOutcome::done);
    ASSERT_EQ(windowSystem().activeWindow(), old.window);

    // The card on screen is the clock's, which takes no focus; the old card's window is parked.
    Transaction t;
    t.placements = {Placement{clock.window, Rect(0, 0, 700, 500)}};
    t.focus = clock.window;
    t.parks = {Park{old.window, Point{1439, 899}}};
    TransactionResult result = windowSystem().apply(t);
    EXPECT_EQ(result.focus->outcome, WriteOutcome::refused) << describe(*result.focus);
    EXPECT_EQ(result.parks[0].outcome, WriteOutcome::done) << describe(result.parks[0]);
    // Any other window, or none at all, is accepted. What counts is that the keyboard leaves the
    // parked window even though the window meant to take the focus refused it.
    EXPECT_TRUE(spinUntil([&] { return windowSystem().activeWindow() != old.window; }))
        << "the keyboard still goes to the parked window";
    if (managed()) {
        EXPECT_NE(probe->activeWindow(), std::optional<xcb_window_t>(old.window));
    }
}

// Every kind of request is made on a destroyed window: reads find nothing, and each write answers
// "gone" instead of failing in some other way.
TEST_P(WindowSystemTest, AVanishedWindowIsGoneEverywhere) {
    XSession::Client c = client({});
    ASSERT_EQ(c.process->command("destroy"), "ok");
    EXPECT_FALSE(windowSystem().window(c.window).has_value());
    EXPECT_EQ(place(c.window, Rect(10, 10, 400, 300)).outcome, WriteOutcome::gone);
    EXPECT_EQ(park(c.window).outcome, WriteOutcome::gone);
    EXPECT_EQ(focus(c.window).outcome, WriteOutcome::gone);
    EXPECT_FALSE(listed(c.window).has_value());
}

// While one client grabs the X server, requests of the other clients wait until it lets go. The
// test checks that reads and writes give up in time, and that a write already sent is still
// carried out afterwards.
TEST_P(WindowSystemTest, NothingIsAnsweredWhileAnotherClientGrabsTheServer) {
    XSession::Client victim = client({"--geometry", "300x200+100+100"});
    XSession::Client parked = client({"--geometry", "300x200+300+100"});
    XSession::Client grabber = client({"--geometry", "100x100+600+600"});
    constexpr double timeout = 0.3;
    windowSystem().setTimeout(timeout);
    // Both windows are read before the grab, while the server still answers, so the writes below
    // are about windows the backend has already seen alive.
    ASSERT_TRUE(windowSystem().window(victim.window).has_value());
    ASSERT_TRUE(windowSystem().window(parked.window).has_value());
    ASSERT_EQ(grabber.process->command("grab"), "ok");

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(windowSystem().window(victim.window).has_value());
    EXPECT_FALSE(windowSystem().windows().has_value()) << "an unreadable list is no empty desktop";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // A whole switch waits one timeout at most, however many waits it has.
    start = std::chrono::steady_clock::now();
    Transaction t;
    t.placements = {Placement{victim.window, Rect(250, 160, 300, 200)}};
    t.focus = victim.window;
    t.parks = {Park{parked.window, Point{1439, 899}}};
    TransactionResult result = windowSystem().apply(t);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The limit is 1.5 x 0.3 = 0.45 s. One shared timeout of 0.3 s fits below it, while two in a
    // row would take 0.6 s and fail.
    EXPECT_LT(elapsed.count(), 1.5 * timeout) << "each wait began a timeout of its own";
    // "noAnswer" leaves the result open: the placement is reported this way here and yet takes
    // effect once the grab ends. It must not be read as "not done".
    EXPECT_EQ(result.placements[0].outcome, WriteOutcome::noAnswer)
        << describe(result.placements[0]);
    EXPECT_EQ(result.parks[0].outcome, WriteOutcome::noAnswer) << describe(result.parks[0]);
    EXPECT_EQ(result.focus->outcome, WriteOutcome::noAnswer) << describe(*result.focus);

    ASSERT_EQ(grabber.process->command("ungrab"), "ok");
    // Quitting puts every window back with one placement each and no retry: a placement may
    // not be lost because the server was busy.
    EXPECT_TRUE(waitUntil([&] {
        return probe->frame(victim.window)->origin() == Point{250, 160};
    })) << "the placement was dropped";
    EXPECT_TRUE(windowSystem().window(victim.window).has_value());
    windowSystem().setTimeout(0.3);
}

TEST_P(WindowSystemTest, AWindowThatIsGoneFailsAtOnceWithoutAskingTheServer) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    ASSERT_TRUE(windowSystem().window(c.window).has_value());
    ASSERT_EQ(c.process->command("destroy"), "ok");
    // Waits until the backend itself has noticed the loss. Until then it may still need a reply
    // from the server to find out.
    ASSERT_TRUE(spinUntil([&] { return !windowSystem().window(c.window).has_value(); }));

    x11::Connection& connection = backend->session().connection();
    // The count is taken after that wait, so replies that belong to learning of the loss are not
    // included. An unchanged count afterwards means that both the placement and the read were
    // answered from what the backend already knew.
    const std::uint64_t replies = connection.replies();
    EXPECT_EQ(place(c.window, Rect(10, 10, 400, 300)).outcome, WriteOutcome::gone);
    EXPECT_FALSE(windowSystem().window(c.window).has_value());
    EXPECT_EQ(connection.replies(), replies) << "the server was asked about a window that is gone";
}

TEST_P(WindowSystemTest, EverythingFailsAtOnceWhenTheServerIsGone) {
    XSession::Client c = client({});
    // Fetched while the server still runs, so what is tested is an interface already in use when
    // the connection breaks.
    Platform platform = backend->platform();
    session->stopServer();
    auto start = std::chrono::steady_clock::now();
    // The condition is never met, so this runs for the whole 50 ms and returning false is the
    // expected result.
    EXPECT_FALSE(spinUntil([] { return false; }, std::chrono::milliseconds(50)));
    EXPECT_FALSE(platform.windowSystem.isTrusted(false));
    EXPECT_FALSE(platform.windowSystem.window(c.window).has_value());
    EXPECT_FALSE(platform.windowSystem.windows().has_value());
    // The kind of failure is left open: any outcome but "done" will do.
    EXPECT_NE(place(c.window, Rect(1, 2, 300, 200)).outcome, WriteOutcome::done);
    EXPECT_TRUE(platform.screens.screens().empty());
    EXPECT_TRUE(platform.workspace.runningApplications().empty());
    // The clock started before the 50 ms wait, so the two seconds cover that wait and all the
    // calls together. A call that waited long for a dead server would break the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The suite is instantiated twice, so each test runs once for every entry of both lists. The two
// prefixes must differ, as googletest builds the full test names from them.
INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowSystemTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, WindowSystemTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
