// Accessibility reads and writes on real X clients, with fluxbox and without a window manager.
#include "linux/backend_fixture.h"
#include "platform/ax_names.h"
#include "platform/linux/x11/desktop.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace vesk::test {
namespace {

using AccessibilityTest = BackendTest;

// Drives the accessibility interface against real X clients and checks its answers with a separate
// probe connected to the same display. Tests name windows as elements made of process and window
// id, write attributes through the backend, then compare what it reads back with the frame or
// active window the probe sees. Later tests destroy windows, grab the server or stop it, to pin
// down which status comes back and how long a call may take. The whole suite runs once for each
// entry of allWindowManagers, so expectations that depend on one branch on GetParam() or
// managed().
Element windowElement(const XSession::Client& c) {
    return Element{Element::Kind::window, c.process->pid(), c.window};
}

// The same for an application started with app(), whose window is the first one found for its
// process.
Element windowElement(const App& a) {
    return Element{Element::Kind::window, a.process->pid(), a.window};
}

TEST_P(AccessibilityTest, ReadsWindowsTitlesAndFramesOfARealApplication) {
    App xterm = app({"xterm", "-geometry", "80x24+40+60", "-T", "terminal"});
    Accessibility& ax = backend->platform().accessibility;
    Element application = ax.application(xterm.process->pid());

    AxResult windows = ax.copyAttribute(application, ax::windows);
    ASSERT_TRUE(windows.ok());
    ASSERT_EQ(windows.value.count(), 1u);
    // The dereference relies on the count asserted just before; without a window there would be no
    // element to read.
    Element window = *windows.value.at(0).asElement();
    EXPECT_EQ(ax.windowNumber(window), xterm.window);

    EXPECT_EQ(ax.copyAttribute(window, ax::title).value.asString(), "terminal");
    EXPECT_EQ(ax.copyAttribute(window, ax::subrole).value.asString(), ax::standardWindow);
    auto position = ax.copyAttribute(window, ax::position).value.asPoint();
    auto size = ax.copyAttribute(window, ax::size).value.asSize();
    ASSERT_TRUE(position && size);
    // The geometry given to xterm counts characters, so its size in pixels depends on the font.
    // The probe's frame is therefore the expected value, not numbers worked out from 80x24.
    EXPECT_EQ(Rect(*position, *size), probe->frame(xterm.window));
    // The window is reached by a second way, from the application's focus, and must compare equal
    // to the element from the window list.
    EXPECT_EQ(ax.copyAttribute(application, ax::focusedWindow).value.asElement(), window);
}

TEST_P(AccessibilityTest, TellsStandardWindowsFromDialogsPalettesAndPanels) {
    struct Case {
        std::vector<std::string> arguments;
        std::string_view subrole;
    };
    // A window without any type counts as standard. Being transient outweighs the type: "normal"
    // alone is a standard window, but "normal" with --transient is a dialog. Types with no subrole
    // of their own, such as dock and splash, must read as AXUnknown and not fall back to standard.
    const Case cases[] = {
        {{}, ax::standardWindow},
        {{"--type", "normal"}, ax::standardWindow},
        {{"--type", "dialog"}, ax::dialog},
        {{"--transient"}, ax::dialog},
        {{"--type", "normal", "--transient"}, ax::dialog},
        {{"--modal"}, ax::dialog},
        {{"--type", "utility"}, ax::floatingWindow},
        {{"--type", "dock"}, "AXUnknown"},
        {{"--type", "splash"}, "AXUnknown"},
    };
    Accessibility& ax = backend->platform().accessibility;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        XSession::Client window = client(c.arguments);
        EXPECT_EQ(ax.copyAttribute(windowElement(window), ax::subrole).value.asString(), c.subrole);
        // Ends this client before the next case starts, so that windows of earlier cases do not
        // pile up on the display.
        window.process->stop();
    }
}

TEST_P(AccessibilityTest, MovesAndResizesWindowsToTheirOuterFrame) {
    App xterm = app({"xterm", "-geometry", "80x24+40+60"});
    App xclock = app({"xclock", "-geometry", "200x200+700+100"});
    Accessibility& ax = backend->platform().accessibility;
    // xterm comes up twice, so a window that this program has already placed is moved and resized
    // again, this time into the corner of the screen.
    const std::pair<const App*, Rect> moves[] = {
        {&xterm, Rect(200, 150, 500, 300)},
        {&xclock, Rect(30, 400, 320, 240)},
        {&xterm, Rect(0, 0, 700, 500)},
    };
    for (const auto& [a, frame] : moves) {
        Element w = windowElement(*a);
        EXPECT_EQ(ax.setAttribute(w, ax::position, Value(frame.origin())), ax::success);
        EXPECT_EQ(ax.setAttribute(w, ax::size, Value(frame.size())), ax::success);
        // The read waits until the window manager has carried the writes out.
        auto position = ax.copyAttribute(w, ax::position).value.asPoint();
        auto size = ax.copyAttribute(w, ax::size).value.asSize();
        ASSERT_TRUE(position && size);
        Rect read(*position, *size);
        // Holds under every window manager: whatever size was granted, the attributes must tell
        // the frame the window really has. The checks after it compare that frame with the one
        // asked for.
        EXPECT_EQ(probe->frame(a->window), read);
        EXPECT_EQ(read.origin(), frame.origin());
        if (GetParam() == XSession::WindowManager::openbox ||
            GetParam() == XSession::WindowManager::icewm) {
            // Both hold xterm and xclock to their size increments, below the size asked for.
            EXPECT_LE(read.width, frame.width);
            EXPECT_LE(read.height, frame.height);
            // Allows a loss of less than 16 pixels in each direction. For a width of 500, a result
            // above 484 and up to 500 passes; 484 itself fails.
            EXPECT_GT(read.width, frame.width - 16);
            EXPECT_GT(read.height, frame.height - 16);
        } else {
            EXPECT_EQ(read, frame);
        }
    }
}

TEST_P(AccessibilityTest, ManyWindowsAreMovedAndReadInOneCallEachAsOneByOne) {
    XSession::Client first = client({"--geometry", "300x200+100+100"});
    XSession::Client gone = client({"--geometry", "300x200+150+150"});
    XSession::Client last = client({"--geometry", "300x200+200+200"});
    Accessibility& ax = backend->platform().accessibility;
    const Element elements[] = {windowElement(first), windowElement(gone), windowElement(last)};
    // The window is read once while it exists, so what follows deals with a window the backend has
    // already seen, not with an id it never met.
    ASSERT_TRUE(ax.copyAttribute(elements[1], ax::position).ok());
    ASSERT_EQ(gone.process->command("destroy"), "ok");

    // One placed, one gone, one parked off the bottom-right corner.
    const std::vector<std::pair<Element, Value>> writes{
        {elements[0], Value(Point{40, 50})},
        {elements[1], Value(Point{60, 70})},
        {elements[2], Value(Point{1439, 899})},
    };
    // The statuses stand in the order of the writes, and the failure in the middle must not keep
    // the third window from being moved.
    EXPECT_EQ(ax.setAttributes(writes, ax::position),
              (std::vector<AxStatus>{ax::success, ax::invalidUIElement, ax::success}));
    const std::vector<Element> all(std::begin(elements), std::end(elements));
    for (std::string_view attribute : {ax::position, ax::size}) {
        SCOPED_TRACE(attribute);
        std::vector<AxResult> together = ax.copyAttributes(all, attribute);
        ASSERT_EQ(together.size(), 3u);
        for (std::size_t i = 0; i < together.size(); ++i) {
            SCOPED_TRACE(i);
            // The bulk result must match the single read in both status and value, at the same
            // index as its element.
            EXPECT_EQ(together[i], ax.copyAttribute(all[i], attribute));
        }
        // Agreement alone would also hold if both ways reported the same wrong status, so the
        // vanished window's status is checked by itself.
        EXPECT_EQ(together[1].status, ax::invalidUIElement);
    }
    std::vector<AxResult> positions = ax.copyAttributes(all, ax::position);
    EXPECT_EQ(positions[0].value.asPoint(), (Point{40, 50}));
    EXPECT_EQ(positions[2].value.asPoint(), (Point{1439, 899}));
    // Asks the probe as well, so the move is seen to have reached the server. A missing frame
    // becomes an empty Rect and fails the comparison instead of being dereferenced.
    EXPECT_EQ(probe->frame(first.window).value_or(Rect()).origin(), (Point{40, 50}));
}

// A park goes out before its reads are answered, with the frame this program placed the window
// at as its mark; the mark must still end up holding the frame the window had when parked.
TEST_P(AccessibilityTest, AParkIsMarkedWithTheFrameTheWindowHadWhenParked) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    Accessibility& ax = backend->platform().accessibility;
    const Element w = windowElement(c);
    // The property is read afresh at each call, since every round parks the window again and must
    // find a new mark.
    auto markOf = [&] { return probe->cardinals(c.window, "_VESK_PARKED_FRAME"); };
    struct Case {
        const char* name;
        /// Moved by the client itself after this program placed it.
        std::optional<Point> movedByClient;
    };
    // In the second case the frame at which this program placed the window is out of date by the
    // time of the park, so a mark written from it must be corrected.
    const Case cases[] = {{"where it was placed", std::nullopt}, {"moved since", Point{260, 240}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each round begins from the same place, which also brings the window back from where the
        // round before parked it.
        ASSERT_EQ(ax.setAttribute(w, ax::position, Value(Point{40, 50})), ax::success);
        ASSERT_TRUE(waitUntil([&] { return probe->frame(c.window)->origin() == Point{40, 50}; }));
        if (k.movedByClient) {
            const Point to = *k.movedByClient;
            ASSERT_EQ(c.process->command("move " + std::to_string(int(to.x)) + " " +
                                         std::to_string(int(to.y))),
                      "ok");
            // Waits only for the window to leave 40, 50. A window manager may add a border or
            // title bar, so the outer frame need not start at the very point the client asked for.
            ASSERT_TRUE(waitUntil([&] {
                return probe->frame(c.window)->origin() != Point{40, 50};
            }));
        }
        // Taken after the client's own move and before the park, so this is the frame the mark has
        // to hold.
        const Rect before = *probe->frame(c.window);
        ASSERT_EQ(ax.setAttribute(w, ax::position, Value(Point{1439, 899})), ax::success);
        const std::vector<std::uint32_t> mark = markOf();
        ASSERT_EQ(mark.size(), 4u);
        // The property carries unsigned numbers, while x and y may be negative: an x of -5 is
        // stored as 4294967291 and becomes -5 again through the cast. Width and height need none.
        EXPECT_EQ(Rect(static_cast<std::int32_t>(mark[0]), static_cast<std::int32_t>(mark[1]),
                       mark[2], mark[3]),
                  before);
    }
}

// Writes use a window's state as last read until an event says it changed: a window maximized
// by another client after that read must still be moved and resized.
TEST_P(AccessibilityTest, AWindowMaximizedSinceItsStateWasReadIsStillPlaced) {
    if (!managed()) {
        GTEST_SKIP() << "maximizing is the window manager's";
    }
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    Accessibility& ax = backend->platform().accessibility;
    const Element w = windowElement(c);
    xcb_atom_t vertical = probe->atom("_NET_WM_STATE_MAXIMIZED_VERT");
    // The vertical state stands for both, as the two are added in one request. The list holds
    // atoms, which are read here as plain 32-bit numbers.
    auto maximized = [&] {
        auto states = probe->cardinals(c.window, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), vertical) != states.end();
    };
    std::ostringstream id;
    // With -i, wmctrl takes the window's id instead of its title, so the number is written out in
    // hexadecimal.
    id << "0x" << std::hex << c.window;
    // Placed once the tracker follows it, so that its state (not maximized) is known.
    x11::Desktop& desktop = backend->desktop();
    ASSERT_TRUE(spinUntil([&] { return desktop.tracker().pidOf(c.window).has_value(); }));
    ASSERT_EQ(ax.setAttribute(w, ax::position, Value(Point{40, 50})), ax::success);
    ASSERT_EQ(ax.setAttribute(w, ax::size, Value(Size{420, 300})), ax::success);
    // The test only means something if a state is remembered at this point; otherwise the later
    // writes would have nothing outdated to rely on.
    ASSERT_TRUE(desktop.knownState(c.window).has_value());
    ASSERT_TRUE(
        session->run({"wmctrl", "-i", "-r", id.str(), "-b", "add,maximized_vert,maximized_horz"}));
    ASSERT_TRUE(waitUntil(maximized));
    // The state and the new size need not arrive together. A width above 1000, up from 420, shows
    // that the window has really grown before the writes begin.
    ASSERT_TRUE(waitUntil([&] { return probe->frame(c.window)->width > 1000; }));
    ASSERT_EQ(ax.setAttribute(w, ax::position, Value(Point{200, 120})), ax::success);
    ASSERT_EQ(ax.setAttribute(w, ax::size, Value(Size{500, 320})), ax::success);
    EXPECT_TRUE(waitUntil([&] {
        // Both must hold at the same moment: the exact frame, and the maximized state gone. A
        // missing frame compares unequal, so the wait simply goes on.
        return probe->frame(c.window) == Rect(200, 120, 500, 320) && !maximized();
    })) << "at "
        << probe->frame(c.window)->x << ", " << probe->frame(c.window)->y << " "
        << probe->frame(c.window)->width << " × " << probe->frame(c.window)->height;
}

TEST_P(AccessibilityTest, MovesKeepTheSize) {
    // Fluxbox changes the height when a move request leaves the size out.
    XSession::Client c = client({"--geometry", "640x480+300+300"});
    Accessibility& ax = backend->platform().accessibility;
    Element w = windowElement(c);
    // The size to keep is the one read here, not 640x480, because the outer frame may include the
    // window manager's decoration.
    auto size = ax.copyAttribute(w, ax::size).value.asSize();
    ASSERT_TRUE(size);
    // Several moves in a row let a small change of height at each step show up against the size
    // read at the start.
    for (Point p : {Point{250, 170}, Point{260, 180}, Point{10, 20}}) {
        ASSERT_EQ(ax.setAttribute(w, ax::position, Value(p)), ax::success);
        EXPECT_EQ(ax.copyAttribute(w, ax::position).value.asPoint(), p);
        // Compared with the first size and not with that of the move before, so that drift cannot
        // hide.
        EXPECT_EQ(ax.copyAttribute(w, ax::size).value.asSize(), size);
    }
}

TEST_P(AccessibilityTest, RaisesAndActivatesWindows) {
    XSession::Client first = client({"--geometry", "300x200+100+100"});
    XSession::Client second = client({"--geometry", "300x200+150+150"});
    // The window mapped last may still be about to receive the focus. Waiting for that first keeps
    // it from undoing the activation of the other window below.
    settleFocus(second.window);
    Accessibility& ax = backend->platform().accessibility;
    Element a = windowElement(first);

    // Raising and making main are separate requests: one is checked by the window list further
    // down, the other by the active window.
    EXPECT_EQ(ax.performAction(a, ax::raise), ax::success);
    EXPECT_EQ(ax.setAttribute(a, ax::main, Value(true)), ax::success);
    EXPECT_TRUE(waitUntil([&] { return probe->activeWindow() == first.window; }));
    // The same activation is read at two levels, main on the window and frontmost on its
    // application.
    EXPECT_EQ(ax.copyAttribute(a, ax::main).value.asBool(), true);
    EXPECT_EQ(ax.copyAttribute(ax.application(first.process->pid()), ax::frontmost).value.asBool(),
              true);
    Value list = backend->platform().windowServices.windowList(windowlist::optionOnScreenOnly,
                                                               windowlist::nullWindow);
    EXPECT_EQ(list.at(0).member(windowlist::number).asUInt32(), first.window)
        << "the raised window is in front";

    Element other = ax.application(second.process->pid());
    // Here the application is activated, not a window; its only window must become the active one,
    // and the first window must lose main.
    EXPECT_EQ(ax.setAttribute(other, ax::frontmost, Value(true)), ax::success);
    EXPECT_TRUE(waitUntil([&] { return probe->activeWindow() == second.window; }));
    EXPECT_EQ(ax.copyAttribute(a, ax::main).value.asBool(), false);
}

TEST_P(AccessibilityTest, FrontmostRightAfterMainOfTheSameWindowAsksForNothingMore) {
    XSession::Client first = client({"--geometry", "300x200+100+100"});
    XSession::Client second = client({"--geometry", "300x200+150+150"});
    settleFocus(second.window);
    Accessibility& ax = backend->platform().accessibility;
    // Counts the waits for the server's time stamp, which makes a needless second activation
    // visible even though the active window would look the same.
    x11::WmSync& sync = backend->desktop().sync();
    const bool managed = GetParam() != XSession::WindowManager::none;
    Element a = windowElement(first);
    Element application = ax.application(first.process->pid());

    // A focus: raise, main, frontmost. The activation's time stamp is asked for once.
    EXPECT_EQ(ax.performAction(a, ax::raise), ax::success);
    // Read after the raise, so that only main and frontmost are counted.
    std::uint64_t before = sync.waits();
    EXPECT_EQ(ax.setAttribute(a, ax::main, Value(true)), ax::success);
    EXPECT_EQ(ax.setAttribute(application, ax::frontmost, Value(true)), ax::success);
    // With a window manager, main waits once and frontmost adds nothing: a count of 7 before must
    // be 8 after. Without one, neither waits.
    EXPECT_EQ(sync.waits() - before, managed ? 1u : 0u);
    EXPECT_TRUE(waitUntil([&] { return probe->activeWindow() == first.window; }));

    // With another request of this program in between, frontmost activates again.
    EXPECT_EQ(ax.setAttribute(windowElement(second), ax::main, Value(true)), ax::success);
    EXPECT_TRUE(waitUntil([&] { return probe->activeWindow() == second.window; }));
    EXPECT_EQ(ax.setAttribute(application, ax::frontmost, Value(true)), ax::success);
    EXPECT_TRUE(waitUntil([&] { return probe->activeWindow() == first.window; }));
}

TEST_P(AccessibilityTest, FailsCleanlyOnAWindowThatVanished) {
    XSession::Client c = client({});
    Element w = windowElement(c);
    // Only the window goes; the process keeps running, so its application element can still be
    // asked further down.
    ASSERT_EQ(c.process->command("destroy"), "ok");
    Accessibility& ax = backend->platform().accessibility;
    for (std::string_view attribute : {ax::position, ax::size, ax::title, ax::subrole}) {
        EXPECT_EQ(ax.copyAttribute(w, attribute).status, ax::invalidUIElement) << attribute;
    }
    EXPECT_EQ(ax.setAttribute(w, ax::size, Value(Size{400, 300})), ax::invalidUIElement);
    // An observer belongs to the process and can still be created. It is the registration for the
    // vanished window that has to fail.
    auto observer = ax.createObserver(c.process->pid(), nullptr);
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(observer->addNotification(w, ax::resized), ax::invalidUIElement);
    AxResult windows = ax.copyAttribute(ax.application(c.process->pid()), ax::windows);
    // An application without windows is a success with an empty list, not an error.
    ASSERT_TRUE(windows.ok());
    EXPECT_EQ(windows.value.count(), 0u);
}

TEST_P(AccessibilityTest, GivesUpAfterTheTimeoutWhileAnotherClientGrabsTheServer) {
    XSession::Client victim = client({});
    XSession::Client grabber = client({"--geometry", "100x100+600+600"});
    Accessibility& ax = backend->platform().accessibility;
    // The timeout is set on the system-wide element, and the calls on other elements below are
    // expected to keep to it.
    ax.setMessagingTimeout(ax.systemWide(), 0.3);
    // While one client holds a grab, the X server handles no requests of other connections, so the
    // backend's questions stay unanswered until the ungrab.
    ASSERT_EQ(grabber.process->command("grab"), "ok");

    auto start = std::chrono::steady_clock::now();
    AxResult position = ax.copyAttribute(windowElement(victim), ax::position);
    Value list = backend->platform().windowServices.windowList(windowlist::optionOnScreenOnly,
                                                               windowlist::nullWindow);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(position.status, ax::cannotComplete);
    // The window list has no status to return, so a timeout shows as an absent value, which
    // differs from an empty list.
    EXPECT_TRUE(list.isAbsent());
    // Two calls of at most 0.3 seconds each make about 0.6; the bound leaves room for a slow
    // machine but not for a call that hangs.
    EXPECT_LT(elapsed, std::chrono::seconds(2));

    ASSERT_EQ(grabber.process->command("ungrab"), "ok");
    // A timeout must not spoil the connection: the same read works again once the grab is over.
    EXPECT_TRUE(ax.copyAttribute(windowElement(victim), ax::position).ok());
}

TEST_P(AccessibilityTest, AMoveWhoseReadsTimeOutStillGoesOut) {
    // Quitting puts every window back with one move each and no retry: a move may not be lost
    // because the reads before it found the server busy.
    XSession::Client victim = client({"--geometry", "300x200+100+100"});
    XSession::Client grabber = client({"--geometry", "100x100+600+600"});
    Accessibility& ax = backend->platform().accessibility;
    ax.setMessagingTimeout(ax.systemWide(), 0.3);
    const Element w = windowElement(victim);
    // One read succeeds before the grab, so the window is already known when the move is made.
    ASSERT_TRUE(ax.copyAttribute(w, ax::size).ok());
    ASSERT_EQ(grabber.process->command("grab"), "ok");
    // The status is left unchecked, since the call may report a timeout although its request was
    // sent. What counts is where the window ends up.
    ax.setAttribute(w, ax::position, Value(Point{250, 160}));
    ASSERT_EQ(grabber.process->command("ungrab"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        auto frame = probe->frame(victim.window);
        // The server works through the waiting requests after the ungrab, so the move may take
        // effect only a little later.
        return frame && frame->x == 250 && frame->y == 160;
    })) << "the move was dropped";
}

TEST_P(AccessibilityTest, ACallWaitsOneTimeoutAtMostWhateverItReads) {
    XSession::Client victim = client({});
    XSession::Client grabber = client({"--geometry", "100x100+600+600"});
    Accessibility& ax = backend->platform().accessibility;
    constexpr double timeout = 1.0;
    ax.setMessagingTimeout(ax.systemWide(), timeout);
    // A write the window manager has not carried out yet: reads first wait for it (without a
    // window manager there is nothing to wait for, and one timeout is all there can be).
    ASSERT_EQ(ax.setAttribute(windowElement(victim), ax::position, Value(Point{50, 60})),
              ax::success);
    // The grab is confirmed before the clock starts, so the time measured holds only the blocked
    // call.
    ASSERT_EQ(grabber.process->command("grab"), "ok");

    auto start = std::chrono::steady_clock::now();
    AxResult windows = ax.copyAttribute(ax.application(victim.process->pid()), ax::windows);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(windows.status, ax::cannotComplete);
    // With a timeout of 1 second the limit is 1.5: one shared wait of 1 second passes, while two
    // waits in a row would take 2 and fail.
    EXPECT_LT(elapsed.count(), 1.5 * timeout) << "each wait began a timeout of its own";

    ASSERT_EQ(grabber.process->command("ungrab"), "ok");
    ax.setMessagingTimeout(ax.systemWide(), 0.3);
}

TEST_P(AccessibilityTest, AWindowThatIsGoneFailsAtOnceWithoutAskingTheServer) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    Accessibility& ax = backend->platform().accessibility;
    const Element w = windowElement(c);
    ASSERT_TRUE(ax.copyAttribute(w, ax::position).ok());
    ASSERT_EQ(c.process->command("destroy"), "ok");
    // Reads again until the backend reports the window as gone. Only from then on can it be
    // expected to answer without the server.
    ASSERT_TRUE(spinUntil(
        [&] { return ax.copyAttribute(w, ax::position).status == ax::invalidUIElement; }));

    x11::Connection& connection = backend->desktop().connection();
    // Taken after that wait, whose reads may themselves have brought in replies.
    const std::uint64_t replies = connection.replies();
    EXPECT_EQ(ax.setAttribute(w, ax::position, Value(Point{10, 10})), ax::invalidUIElement);
    EXPECT_EQ(ax.setAttribute(w, ax::size, Value(Size{400, 300})), ax::invalidUIElement);
    EXPECT_EQ(ax.copyAttribute(w, ax::size).status, ax::invalidUIElement);
    EXPECT_EQ(ax.performAction(w, ax::raise), ax::invalidUIElement);
    // An unchanged count shows that the four calls were answered from what the backend already
    // knew. The status alone would look the same if each had asked the server.
    EXPECT_EQ(connection.replies(), replies) << "the server was asked about a window that is gone";
}

TEST_P(AccessibilityTest, EverythingFailsAtOnceWhenTheServerIsGone) {
    XSession::Client c = client({});
    Element w = windowElement(c);
    // Fetched while the server is still running, so the calls below go through interfaces obtained
    // from a working connection.
    Platform platform = backend->platform();
    session->stopServer();
    auto start = std::chrono::steady_clock::now();
    // The condition never holds, so this waits out its 50 milliseconds and returns false, giving
    // the backend time to notice the lost connection.
    EXPECT_FALSE(spinUntil([] { return false; }, std::chrono::milliseconds(50)));
    EXPECT_FALSE(platform.accessibility.isProcessTrusted(false));
    EXPECT_EQ(platform.accessibility.copyAttribute(w, ax::position).status, ax::cannotComplete);
    // Any failure will do here; unlike for the read before it, the exact status is not laid down.
    EXPECT_NE(platform.accessibility.setAttribute(w, ax::position, Value(Point{1, 2})),
              ax::success);
    EXPECT_TRUE(
        platform.windowServices.windowList(windowlist::optionOnScreenOnly, windowlist::nullWindow)
            .isAbsent());
    EXPECT_TRUE(platform.screens.screens().empty());
    EXPECT_TRUE(platform.workspace.runningApplications().empty());
    // The limit covers all the calls together with the 50 milliseconds above, so no single one may
    // sit out a long wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, AccessibilityTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);

} // namespace
} // namespace vesk::test
