// WindowServer and AppWatcher, unchanged, managing real X clients: with fluxbox and without a
// window manager.
#include "linux/qt_loop.h"
#include "linux/x11_desktop_driver.h"
#include "unit/windowsystem/contract/watcher_recorder.h"
#include "windowsystem/app_watcher.h"
#include "windowsystem/window_server.h"

#include <algorithm>
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vesk::test {
namespace {

// Each test gets its own X desktop under the window manager given as parameter, with a
// WindowServer built on that driver's platform. Tests open clients through the driver, act through
// the server, and compare its answers with what the driver or its probe reads from X. Placing,
// parking and focusing are followed by flush() and then a wait, before anything is read back.
class WindowServerOnX11 : public ::testing::TestWithParam<XSession::WindowManager> {
protected:
    void SetUp() override {
        driver = std::make_unique<X11DesktopDriver>(GetParam());
        // A fatal failure here returns before the server is made, and googletest then skips the
        // test body but still runs TearDown, where resetting the null server does nothing.
        ASSERT_TRUE(driver->ready()) << driver->error();
        server = std::make_unique<WindowServer>(driver->platform());
    }
    void TearDown() override {
        // The server is built from the driver's platform, so it goes first. The members are
        // declared in the order that gives the same destruction order.
        server.reset();
        driver.reset();
    }
    bool managed() const { return GetParam() != XSession::WindowManager::none; }
    // A window whose frame can't be read gives a default Rect, so a comparison with a real frame
    // fails instead of throwing.
    Rect actual(const DriverWindow& w) { return driver->actualFrame(w).value_or(Rect()); }

    std::unique_ptr<X11DesktopDriver> driver;
    std::unique_ptr<WindowServer> server;
};

TEST_P(WindowServerOnX11, ListsRealApplicationsFrontToBackAndNothingElse) {
    DriverWindow xterm = driver->openProgram({"xterm", "-geometry", "80x24+40+60"});
    DriverWindow xclock = driver->openProgram({"xclock", "-geometry", "200x200+700+100"});
    // This dialog and the four windows after it must all stay out of the list: a dock, a fully
    // transparent window, one of 99 by 59, and one made by the test process itself.
    DriverWindow dialog = driver->openClient({"--transient"}, {300, 300, 300, 200});
    driver->openClient({"--type", "dock"}, {0, 0, 600, 30});
    driver->openClient({"--opacity", "0"}, {500, 500, 300, 200});
    driver->openClient({}, {800, 600, 99, 59});
    xcb_window_t own = driver->probe().createWindow(Rect(900, 100, 300, 200), "Vesk");
    // Without this wait the window could be missing from the list merely because it is not mapped
    // yet, and the test would prove nothing about it.
    ASSERT_TRUE(waitUntil([&] { return driver->probe().isManagedAndMapped(own); }));
    driver->settle();

    // Front to back as the server stacks them (fluxbox keeps xclock, which takes no focus,
    // under the focused xterm).
    EXPECT_EQ(server->list().value(), driver->probe().frontToBack({xterm.number, xclock.number}));
    EXPECT_TRUE(server->rejected().contains(dialog.number)) << "the dialog is stamped";
    EXPECT_EQ(server->owners().at(xterm.number), xterm.pid);
    EXPECT_EQ(server->owners().at(xclock.number), xclock.pid);
}

TEST_P(WindowServerOnX11, KeysGiveTheClassAndTheTitle) {
    DriverWindow xterm = driver->openProgram({"xterm", "-T", "notes", "-geometry", "80x24+0+0"});
    DriverWindow xclock = driver->openProgram({"xclock", "-geometry", "200x200+700+100"});
    // Called for its effect on the server, with the windows themselves dropped; value() still
    // throws, and so fails the test, when there is no list.
    server->list().value();
    auto keys = server->keys({xterm.number, xclock.number});
    EXPECT_EQ(keys.at(xterm.number), (WindowKey{"XTerm", "notes"}));
    EXPECT_EQ(keys.at(xclock.number), (WindowKey{"XClock", "xclock"}));
    // 12345 is no window opened here. The answer goes by position, one entry for each number
    // asked, so the unknown one still takes its place as an empty third entry.
    auto icons = server->icons({xterm.number, xclock.number, 12345});
    EXPECT_EQ(icons.size(), 3u);
    EXPECT_FALSE(icons[2].has_value());
}

TEST_P(WindowServerOnX11, PlacePutsXtermAtItsFrameOrCentresIt) {
    DriverWindow xterm = driver->openProgram({"xterm", "-geometry", "80x24+40+60"});
    server->list().value();
    // The second frame has odd sizes, so its centre falls on half a pixel: 333 + 517 / 2 = 591.5.
    // An xterm 520 wide can only stand at whole pixels, say x = 331 with its centre at 591, hence
    // the tolerance of 1 below.
    for (const Rect& frame : {Rect(100, 100, 700, 500), Rect(333, 222, 517, 391)}) {
        server->place(xterm.number, frame, std::nullopt, {.centered = true});
        server->flush();
        driver->settle();
        Rect shown = actual(xterm);
        bool exact = shown == frame;
        bool centred = shown.width > frame.width + 1 &&
                       std::fabs(shown.midX() - frame.midX()) <= 1 &&
                       std::fabs(shown.midY() - frame.midY()) <= 1;
        // openbox and icewm hold xterm to whole character cells below the size asked for; a
        // smaller window stays at the frame's corner.
        bool smaller = shown.origin() == frame.origin() && shown.width <= frame.width &&
                       shown.height <= frame.height;
        EXPECT_TRUE(exact || centred || smaller) << shown << " for " << frame;
        // Whichever of the three outcomes came about, the server must report the frame the window
        // really has, not the one asked for.
        EXPECT_EQ(server->frame(xterm.number), shown);
    }
}

TEST_P(WindowServerOnX11, ParkLeavesOnePointOnTheBottomRightCornerAndReadsItBack) {
    DriverWindow xclock = driver->openProgram({"xclock", "-geometry", "200x200+700+100"});
    DriverWindow client = driver->openClient({}, {100, 100, 600, 400});
    server->list().value();
    server->park(xclock.number);
    server->park(client.number);
    server->flush();
    driver->settle();
    // The last pixel of a 1440x900 display is (1439, 899). The 600x400 client parked there spans x
    // 1439 to 2039 and y 899 to 1299, of which only a 1x1 piece lies on the display.
    const Rect display(0, 0, 1440, 900);
    for (const DriverWindow& w : {xclock, client}) {
        Rect shown = actual(w);
        if (keepsWindowsOnScreen(GetParam())) {
            // Where the window manager put it, below the others or iconified; it reads back as
            // sent. openbox shrinks the frame of a window it iconifies for a moment.
            EXPECT_EQ(server->frame(w.number)->origin(), (Point{1439, 899}));
            // Only the sizes are compared, since the real origin is the window manager's choice
            // here. Both sides are read anew on each try.
            EXPECT_TRUE(waitUntil([&] {
                return actual(w).size() == server->frame(w.number)->size();
            })) << actual(w)
                << " for " << *server->frame(w.number);
            continue;
        }
        EXPECT_EQ(shown.origin(), (Point{1439, 899}));
        EXPECT_EQ(shown.intersection(display), Rect(1439, 899, 1, 1));
        EXPECT_EQ(server->frame(w.number), shown);
    }
    EXPECT_THAT(driver->log().lines(), ::testing::IsEmpty()) << "every park read back at once";
}

TEST_P(WindowServerOnX11, FocusMakesTheWindowActive) {
    // The second window is opened later, so focusing the first one has to change something for the
    // checks below to hold.
    DriverWindow first = driver->openClient({}, {100, 100, 400, 300});
    DriverWindow second = driver->openClient({}, {300, 200, 400, 300});
    server->list().value();
    server->focus(first.number);
    server->flush();
    EXPECT_TRUE(
        driver->settleUntil([&] { return driver->probe().activeWindow() == first.number; }));
    EXPECT_EQ(server->focusedWindow(), first.number);
    // Asked with a pid, the server answers only for the application that has the focus; the other
    // one gets nothing rather than its own last window.
    EXPECT_EQ(server->focusedWindow(first.pid), first.number);
    EXPECT_EQ(server->focusedWindow(second.pid), std::nullopt) << "another application has it";
    // Focusing also brings the window to the front of the list.
    EXPECT_EQ(server->list().value().front(), first.number);
}

TEST_P(WindowServerOnX11, TheWatcherReportsNewClosedAndResizedWindows) {
    WatcherRecorder recorder(driver->platform(), *server);
    DriverWindow xterm = driver->openProgram({"xterm", "-geometry", "80x24+40+60"});
    DriverWindow client = driver->openClient({}, {600, 100, 400, 300});
    recorder.watcher.start();
    server->list().value();
    EXPECT_TRUE(recorder.watcher.isWatching(xterm.pid));
    EXPECT_TRUE(recorder.watcher.isWatching(client.pid));

    // Drops what was recorded while the windows were first listed, so that only the new window can
    // end the wait below.
    recorder.changes.clear();
    // The running client opens another window, so the change is reported under a pid that is
    // already watched.
    driver->process(client.pid)->command("open");
    EXPECT_TRUE(driver->settleUntil([&] { return recorder.changed(client.pid); }))
        << "a new window";

    driver->session().run({"xdotool", "windowsize", std::to_string(xterm.number), "500", "400"});
    EXPECT_TRUE(driver->settleUntil([&] { return recorder.wasResized(xterm.number); }))
        << "a resize by another client";

    // The new window above already recorded a change for this same pid; left in place, it would
    // satisfy the wait for the closing at once.
    recorder.changes.clear();
    driver->closeWindow(client);
    EXPECT_TRUE(driver->settleUntil([&] { return recorder.changed(client.pid); }))
        << "a closed window";
}

TEST_P(WindowServerOnX11, AWindowWhoseIdComesBackIsANewWindowWithItsOwnOwnerKeyAndWatch) {
    WatcherRecorder recorder(driver->platform(), *server);
    recorder.watcher.start();
    // Lists afresh on each call; a failed listing counts as an empty one.
    auto listed = [&](WindowNumber window) {
        auto windows = server->list().value_or(std::vector<WindowNumber>{});
        return std::find(windows.begin(), windows.end(), window) != windows.end();
    };
    // Waits until the server itself no longer lists the window, so it has noticed the end of the
    // old one before its id can return.
    auto quit = [&](const DriverWindow& window) {
        driver->process(window.pid)->command("quit");
        return driver->settleUntil([&] { return !listed(window.number); });
    };
    const DriverWindow gone = driver->openClient({"--class", "old,Old"}, {100, 100, 400, 300});
    ASSERT_TRUE(driver->settleUntil([&] { return listed(gone.number); }));
    ASSERT_TRUE(quit(gone));

    // A new client gets the slot the old one freed, and with it the same window ids.
    DriverWindow again;
    // X may give the new client another slot, so this tries up to ten times. Each client that
    // missed quits first, which frees its slot for the next attempt.
    for (int attempt = 0; attempt < 10; ++attempt) {
        again = driver->openClient({"--class", "new,New"}, {150, 150, 400, 300});
        if (again.number == gone.number) {
            break;
        }
        ASSERT_TRUE(quit(again));
    }
    ASSERT_EQ(again.number, gone.number) << "X did not hand the id out again";

    // The server should give the window a number other than its X id, which still equals the old
    // one's. It is therefore looked up by the pid of its owner. From here on the server is asked
    // with this number, the driver with the X id.
    std::optional<WindowNumber> renamed;
    ASSERT_TRUE(driver->settleUntil([&] {
        for (WindowNumber w : server->list().value_or(std::vector<WindowNumber>{})) {
            if (auto owner = server->owners().find(w);
                owner != server->owners().end() && owner->second == again.pid) {
                renamed = w;
                return true;
            }
        }
        return false;
    })) << "the new window was taken for the closed one";
    EXPECT_NE(*renamed, gone.number);
    // The old client had the class Old under the same X id, so a key kept from it would show here.
    EXPECT_EQ(server->keys({*renamed}).at(*renamed).app, "New");
    EXPECT_TRUE(recorder.watcher.isWatching(again.pid));

    recorder.changes.clear();
    driver->closeWindow(again);
    EXPECT_TRUE(driver->settleUntil([&] { return recorder.changed(again.pid); }))
        << "its closing went unnoticed";
    EXPECT_FALSE(listed(*renamed));
}

TEST_P(WindowServerOnX11, ADesktopSwitchChangesTheActiveSpace) {
    if (!managed()) {
        GTEST_SKIP() << "one space per display without a window manager";
    }
    // Declared before the subscription, so the counter outlives the callback that refers to it.
    int changes = 0;
    Subscription subscription =
        driver->platform().workspace.onActiveSpaceChanged([&] { ++changes; });
    SpaceId before = server->activeSpace();
    EXPECT_EQ(server->activeSpaceKey(), "0");
    // wmctrl counts desktops from 0, so this goes to the second one and the key changes from "0"
    // to "1".
    ASSERT_TRUE(driver->session().run({"wmctrl", "-s", "1"}));
    EXPECT_TRUE(driver->settleUntil([&] { return changes > 0; }));
    EXPECT_NE(server->activeSpace(), before);
    EXPECT_EQ(server->activeSpaceKey(), "1");
    Platform platform = driver->platform();
    EXPECT_TRUE(platform.spaces.isDesktop(server->activeSpace()));
}

TEST_P(WindowServerOnX11, TwoMonitorsGiveTwoScreensAndTheScreenOfEachWindow) {
    XSession& session = driver->session();
    // Splits the 1440 pixel wide screen into two halves, x 0 to 719 and 720 to 1439; the numbers
    // after the slashes are millimetres. The one output goes to the left monitor, and the right
    // one is defined without any.
    ASSERT_TRUE(session.run({"xrandr", "--setmonitor", "LEFT", "720/190x900/238+0+0", "screen"}));
    ASSERT_TRUE(session.run({"xrandr", "--setmonitor", "RIGHT", "720/190x900/238+720+0", "none"}));
    // Each window lies wholly within one half: x 100 to 500 on the left, 900 to 1300 on the right.
    DriverWindow left = driver->openClient({}, {100, 100, 400, 300});
    DriverWindow right = driver->openClient({}, {900, 100, 400, 300});
    auto screens = driver->platform().screens.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(server->managed(screens[1]), screens[1]);

    // The display set here decides whose windows list() gives, so it has to be set before each
    // listing.
    server->display = server->managed(screens[0]);
    EXPECT_THAT(server->list().value(), ::testing::ElementsAre(left.number));
    server->display = server->managed(screens[1]);
    EXPECT_THAT(server->list().value(), ::testing::ElementsAre(right.number));
    // Finding a window's screen does not depend on the display set: the left window is still found
    // while the right display is the current one.
    EXPECT_EQ(server->screen(left.number), screens[0]);
    EXPECT_EQ(server->screen(right.number), screens[1]);
    // Read while the right display is set, so the desktop's "0" comes after a prefix and a slash.
    auto key = server->activeSpaceKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_THAT(*key, ::testing::EndsWith("/0")) << "a secondary display's key names it";
}

// The window manager's name becomes the end of the test's name, so it must be unique within its
// list and made of characters googletest accepts.
INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowServerOnX11, ::testing::ValuesIn(allWindowManagers),
                         [](const auto& info) { return std::string(nameOf(info.param)); });
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, WindowServerOnX11,
                         ::testing::ValuesIn(desktopWindowManagers),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

} // namespace
} // namespace vesk::test
