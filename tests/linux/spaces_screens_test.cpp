// Desktops as spaces, RandR monitors as screens, work areas and the pointer.
#include "linux/backend_fixture.h"

#include <algorithm>

namespace vesk::test {
namespace {

using SpacesScreensTest = BackendTest;

TEST_P(SpacesScreensTest, DesktopsAreTheSpacesOfTheDisplay) {
    Spaces& spaces = backend->platform().spaces;
    auto displays = spaces.displays();
    ASSERT_TRUE(displays.has_value());
    ASSERT_EQ(displays->size(), 1u);
    const DisplaySpaces& display = displays->front();
    EXPECT_EQ(display.displayId, "screen") << "the RandR monitor of the whole Xvfb screen";
    const std::size_t expected = managed() ? 4 : 1;
    ASSERT_EQ(display.spaces.size(), expected);
    EXPECT_EQ(display.current, display.spaces.front());
    EXPECT_EQ(display.current, spaces.activeSpace());
    EXPECT_TRUE(spaces.isDesktop(spaces.activeSpace()));

    auto screens = backend->platform().screens.screens();
    ASSERT_EQ(screens.size(), 1u);
    ASSERT_TRUE(screens.front().displayNumber.has_value());
    EXPECT_EQ(spaces.displayId(*screens.front().displayNumber), display.displayId);
    EXPECT_FALSE(spaces.displayId(12345).has_value());
}

TEST_P(SpacesScreensTest, ADesktopSwitchChangesTheActiveSpaceAndTellsTheWorkspace) {
    if (!managed()) {
        GTEST_SKIP() << "desktops need a window manager";
    }
    Spaces& spaces = backend->platform().spaces;
    int changes = 0;
    Subscription subscription =
        backend->platform().workspace.onActiveSpaceChanged([&] { ++changes; });
    SpaceId before = spaces.activeSpace();

    ASSERT_TRUE(session->run({"wmctrl", "-s", "2"}));
    EXPECT_TRUE(spinUntil([&] { return changes > 0; }));
    SpaceId after = spaces.activeSpace();
    EXPECT_NE(after, before);
    DisplaySpaces display = spaces.displays()->front();
    EXPECT_EQ(display.current, after);
    EXPECT_EQ(display.spaces.at(2), after);
}

TEST_P(SpacesScreensTest, AnActiveFullScreenWindowMakesItsSpaceUnmanaged) {
    XSession::Client c = client({"--fullscreen"});
    settleFocus(c.window);
    Spaces& spaces = backend->platform().spaces;
    auto info = listed(c.window);
    ASSERT_TRUE(info.has_value());
    // Only a window manager keeps states and says which window is active; without one every
    // space is a desktop.
    EXPECT_EQ(info->states.fullScreen, managed());
    EXPECT_EQ(spaces.isDesktop(spaces.activeSpace()), !managed());
    c.process->stop();
    EXPECT_TRUE(spinUntil([&] { return spaces.isDesktop(spaces.activeSpace()); }));
}

TEST_P(SpacesScreensTest, TheScreenIsTheMonitorWithTheWorkAreaAsVisibleFrame) {
    auto screens = backend->platform().screens.screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens.front().frame, Rect(0, 0, 1440, 900));
    auto area = probe->cardinals(probe->root(), "_NET_WORKAREA");
    // _NET_WORKAREA holds four numbers (x, y, width, height) per desktop, and the first four are
    // used. With fewer, the visible frame is expected to be the whole screen.
    if (managed() && area.size() >= 4) {
        // The work area leaves out fluxbox's toolbar; in the bottom-left convention the
        // visible frame starts above it, as icewm's task bar. (openbox runs without a panel
        // here, and xfwm4 sets no work area without one.)
        Rect workarea(area[0], area[1], area[2], area[3]);
        // X measures y down from the top, the visible frame up from the bottom. A work area of (0,
        // 0, 1440, 870) ends at y = 870, so its frame starts at 900 - 870 = 30 and keeps its
        // height.
        EXPECT_EQ(screens.front().visibleFrame,
                  Rect(workarea.x, 900 - workarea.maxY(), workarea.width, workarea.height));
        if (GetParam() == XSession::WindowManager::fluxbox ||
            GetParam() == XSession::WindowManager::icewm) {
            // Makes sure the comparison above is not met merely by a work area covering the full
            // height.
            EXPECT_LT(workarea.height, 900);
        }
    } else {
        EXPECT_EQ(screens.front().visibleFrame, Rect(0, 0, 1440, 900));
    }
}

TEST_P(SpacesScreensTest, TwoMonitorsAreTwoScreensPrimaryFirstAroundThePrimaryOrigin) {
    // The primary monitor on the right: global coordinates start at its corner.
    ASSERT_TRUE(
        session->run({"xrandr", "--setmonitor", "RIGHT", "720/190x900/238+720+0", "screen"}));
    ASSERT_TRUE(session->run({"xrandr", "--setmonitor", "LEFT", "720/190x900/238+0+0", "none"}));
    ASSERT_TRUE(session->run({"xrandr", "--output", "screen", "--primary"}));
    auto screens = backend->platform().screens.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].localizedName, "RIGHT");
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 720, 900));
    EXPECT_EQ(screens[1].localizedName, "LEFT");
    EXPECT_EQ(screens[1].frame, Rect(-720, 0, 720, 900));
    EXPECT_NE(screens[0].displayNumber, screens[1].displayNumber);

    Spaces& spaces = backend->platform().spaces;
    auto displays = spaces.displays();
    ASSERT_TRUE(displays.has_value());
    ASSERT_EQ(displays->size(), 2u);
    EXPECT_EQ((*displays)[0].displayId, "RIGHT");
    EXPECT_EQ((*displays)[1].displayId, "LEFT");
    EXPECT_EQ(spaces.displayId(*screens[1].displayNumber), "LEFT");
    EXPECT_NE((*displays)[0].current, (*displays)[1].current);

    // A window at root x = 800 is at global x = 80, on the primary screen.
    XSession::Client c = client({"--geometry", "300x200+800+100"});
    auto info = listed(c.window);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->frame.x, probe->frame(c.window)->x - 720);
}

// Xvfb sends no event when a client sets or removes a RandR monitor: the change is told as
// soon as a read finds it, whichever way the monitors change.
TEST_P(SpacesScreensTest, MonitorsSetWithoutAnEventAreReportedChanged) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    ASSERT_TRUE(listed(c.window).has_value());
    std::vector<WindowEvent> events;
    Subscription heard = windowSystem().onEvent([&](const WindowEvent& e) { events.push_back(e); });
    struct Change {
        std::vector<std::string> command;
        std::size_t screens; ///< how many there are afterwards
    };
    const std::vector<Change> changes = {
        {{"xrandr", "--setmonitor", "VIRT2", "720/190x900/238+1440+0", "none"}, 2},
        {{"xrandr", "--delmonitor", "VIRT2"}, 1},
        {{"xrandr", "--setmonitor", "LEFT", "720/190x900/238+0+0", "none"}, 2},
        {{"xrandr", "--setmonitor", "RIGHT", "720/190x900/238+720+0", "none"}, 3},
        {{"xrandr", "--delmonitor", "LEFT"}, 2},
        {{"xrandr", "--delmonitor", "RIGHT"}, 1},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.command[1] + " " + change.command[2]);
        ASSERT_TRUE(session->run(change.command));
        // Mutter writes the work area at times of its own, which is a screen change too: only
        // an event from a read that may have found this change counts, or the next change could
        // undo this one before any read saw it.
        bool found = false;
        EXPECT_TRUE(spinUntil([&] {
            if (!found) {
                events.clear();
            }
            // The system reads the list on the events it hears; a read is what finds this one.
            windowSystem().windows();
            found = found || backend->platform().screens.screens().size() == change.screens;
            return found && std::any_of(events.begin(), events.end(), [](const WindowEvent& e) {
                       return e.kind == WindowEvent::Kind::screensChanged;
                   });
        }));
    }
}

// A switch asks nothing of the monitors the transaction before it checked: a monitor set
// without an event in between is found by the next transaction's check, which reports the
// change on its own (no listing needed) and is seen by the next read of the screens.
TEST_P(SpacesScreensTest, AMonitorSetBetweenTransactionsIsReportedByTheNext) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    auto info = listed(c.window);
    ASSERT_TRUE(info.has_value());
    std::vector<WindowEvent> events;
    Subscription heard = windowSystem().onEvent([&](const WindowEvent& e) { events.push_back(e); });
    auto screensChanged = [&] {
        return std::any_of(events.begin(), events.end(), [](const WindowEvent& e) {
            return e.kind == WindowEvent::Kind::screensChanged;
        });
    };
    const Rect frame = info->frame;
    ASSERT_EQ(place(c.window, frame).outcome, WriteOutcome::done);
    struct Change {
        std::vector<std::string> command;
        std::size_t screens;
    };
    const std::vector<Change> changes = {
        {{"xrandr", "--setmonitor", "VIRT2", "720/190x900/238+1440+0", "none"}, 2},
        {{"xrandr", "--delmonitor", "VIRT2"}, 1},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.command[1]);
        ASSERT_TRUE(session->run(change.command));
        spinPending();
        events.clear();
        ASSERT_EQ(place(c.window, frame).outcome, WriteOutcome::done);
        EXPECT_TRUE(spinUntil(screensChanged));
        EXPECT_EQ(backend->platform().screens.screens().size(), change.screens);
    }
}

TEST_P(SpacesScreensTest, ThePointerIsInTheBottomLeftConvention) {
    ASSERT_TRUE(session->run({"xdotool", "mousemove", "100", "200"}));
    // The screen is 900 high, so 200 down from the top is 900 - 200 = 700 up from the bottom; x is
    // unchanged.
    EXPECT_EQ(backend->platform().screens.pointerLocation(), (Point{100, 700}));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SpacesScreensTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, SpacesScreensTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
