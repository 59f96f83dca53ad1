// Desktops as spaces, RandR monitors as screens, work areas and the pointer.
#include "linux/backend_fixture.h"
#include "platform/ax_names.h"
#include "platform/rect_dictionary.h"

namespace vesk::test {
namespace {

using SpacesScreensTest = BackendTest;

// Drives a real X session with command-line tools and clients, then checks what the backend
// reports as spaces, screens, window bounds and pointer position. Each test runs once per entry of
// allWindowManagers, and managed() separates the expectations that need a window manager from
// those that hold without one. This helper digs the current space's id out of one display's entry,
// so that it can be compared with activeSpace and with the ids in the space list.
std::optional<std::uint64_t> currentSpace(const Value& display) {
    return display.member(spaces::currentSpace).member(spaces::managedSpaceID).asUInt64();
}

TEST_P(SpacesScreensTest, DesktopsAreTheSpacesOfTheDisplay) {
    WindowServices& services = backend->platform().windowServices;
    vesk::Connection connection = services.mainConnection();
    Value displays = services.managedDisplaySpaces(connection);
    ASSERT_EQ(displays.count(), 1u);
    const Value& display = displays.at(0);
    // Under a window manager the session is expected to have four desktops; without one the
    // display still has a single space.
    const std::size_t expected = managed() ? 4 : 1;
    ASSERT_EQ(display.member(spaces::spaces).count(), expected);
    // No desktop switch has happened yet, so the current space is the first in the list.
    EXPECT_EQ(currentSpace(display),
              display.member(spaces::spaces).at(0).member(spaces::managedSpaceID).asUInt64());
    EXPECT_EQ(currentSpace(display), services.activeSpace(connection));
    EXPECT_EQ(services.spaceType(connection, services.activeSpace(connection)),
              spaces::desktopType);

    auto screens = backend->platform().screens.screens();
    ASSERT_EQ(screens.size(), 1u);
    ASSERT_TRUE(screens.front().displayNumber.has_value());
    // The UUID looked up by display number must equal the identifier in the space list, since that
    // is what joins a screen to its spaces.
    EXPECT_EQ(services.displayUUID(*screens.front().displayNumber),
              display.member(spaces::displayIdentifier).asString());
}

TEST_P(SpacesScreensTest, ADesktopSwitchChangesTheActiveSpaceAndTellsTheWorkspace) {
    if (!managed()) {
        GTEST_SKIP() << "desktops need a window manager";
    }
    WindowServices& services = backend->platform().windowServices;
    vesk::Connection connection = services.mainConnection();
    int changes = 0;
    Subscription subscription =
        backend->platform().workspace.onActiveSpaceChanged([&] { ++changes; });
    // Read before the switch, so that the new id can be told from the old one.
    SpaceId before = services.activeSpace(connection);

    ASSERT_TRUE(session->run({"wmctrl", "-s", "2"}));
    // The change arrives as an X event, so the loop has to run before the callback can count it.
    // The test asks for at least one call, not exactly one.
    EXPECT_TRUE(spinUntil([&] { return changes > 0; }));
    SpaceId after = services.activeSpace(connection);
    EXPECT_NE(after, before);
    Value display = services.managedDisplaySpaces(connection).at(0);
    EXPECT_EQ(currentSpace(display), after);
    // wmctrl counts desktops from 0, so "-s 2" selects the third, at index 2 of the list.
    EXPECT_EQ(display.member(spaces::spaces).at(2).member(spaces::managedSpaceID).asUInt64(),
              after);
}

TEST_P(SpacesScreensTest, AnActiveFullScreenWindowMakesItsSpaceUnmanaged) {
    XSession::Client c = client({"--fullscreen"});
    // The space type depends on the active window, so the client's focus has to settle before
    // anything is read.
    settleFocus(c.window);
    WindowServices& services = backend->platform().windowServices;
    vesk::Connection connection = services.mainConnection();
    Value list = services.windowList(windowlist::optionOnScreenOnly, windowlist::nullWindow);
    bool found = false;
    for (const Value& entry : *list.asArray()) {
        if (entry.member(windowlist::number).asUInt32() == c.window) {
            found = true;
            // The nonzero layer is expected with and without a window manager, unlike the space
            // type checked below.
            EXPECT_NE(entry.member(windowlist::layer).asInteger(), 0);
        }
    }
    EXPECT_TRUE(found);
    // Only a window manager says which window is active; without one every space is a desktop.
    EXPECT_EQ(services.spaceType(connection, services.activeSpace(connection)),
              managed() ? spaces::fullscreenType : spaces::desktopType);
    c.process->stop();
    // Once the client is gone the type must fall back to desktop. The window manager reports that
    // asynchronously, hence the polling instead of a single check.
    EXPECT_TRUE(spinUntil([&] {
        return services.spaceType(connection, services.activeSpace(connection)) ==
               spaces::desktopType;
    }));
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
    // The geometry reads pixels/millimetres for each side, then the offset. Only RIGHT was given
    // the output "screen"; "none" leaves LEFT without one, so making that output primary below
    // selects RIGHT.
    ASSERT_TRUE(session->run({"xrandr", "--setmonitor", "LEFT", "720/190x900/238+0+0", "none"}));
    ASSERT_TRUE(session->run({"xrandr", "--output", "screen", "--primary"}));
    auto screens = backend->platform().screens.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].localizedName, "RIGHT");
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 720, 900));
    EXPECT_EQ(screens[1].localizedName, "LEFT");
    // LEFT starts at root x = 0 and the primary at 720, so its global x is 0 - 720 = -720.
    EXPECT_EQ(screens[1].frame, Rect(-720, 0, 720, 900));
    EXPECT_NE(screens[0].displayNumber, screens[1].displayNumber);

    WindowServices& services = backend->platform().windowServices;
    Value displays = services.managedDisplaySpaces(services.mainConnection());
    // The displays must come in the same order as the screens, because index 1 is compared across
    // both lists below.
    ASSERT_EQ(displays.count(), 2u);
    EXPECT_EQ(services.displayUUID(*screens[1].displayNumber),
              displays.at(1).member(spaces::displayIdentifier).asString());
    EXPECT_NE(displays.at(0).member(spaces::displayIdentifier),
              displays.at(1).member(spaces::displayIdentifier));
    // Each monitor needs a current space of its own, even though the X session has one current
    // desktop.
    EXPECT_NE(currentSpace(displays.at(0)), currentSpace(displays.at(1)));

    // A window at root x = 800 is at global x = 80, on the primary screen.
    XSession::Client c = client({"--geometry", "300x200+800+100"});
    Value list = services.windowList(windowlist::optionOnScreenOnly, windowlist::nullWindow);
    bool found = false;
    for (const Value& entry : *list.asArray()) {
        if (entry.member(windowlist::number).asUInt32() == c.window) {
            found = true;
            auto bounds = rectFromDictionary(entry.member(windowlist::bounds));
            ASSERT_TRUE(bounds);
            // The expected value starts from the position the probe measures, not from the
            // requested 800, since a window manager may shift the window when it adds a frame.
            EXPECT_EQ(bounds->x, probe->frame(c.window)->x - 720);
        }
    }
    EXPECT_TRUE(found);
}

TEST_P(SpacesScreensTest, ThePointerIsInTheBottomLeftConvention) {
    ASSERT_TRUE(session->run({"xdotool", "mousemove", "100", "200"}));
    // The screen is 900 high, so 200 down from the top is 900 - 200 = 700 up from the bottom; x is
    // unchanged.
    EXPECT_EQ(backend->platform().screens.pointerLocation(), (Point{100, 700}));
}

// Runs every test above for each window manager, with windowManagerName supplying the readable
// suffix of the test names.
INSTANTIATE_TEST_SUITE_P(WindowManagers, SpacesScreensTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);

} // namespace
} // namespace vesk::test
