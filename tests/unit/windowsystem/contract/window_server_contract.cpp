// The expectations every backend must meet for the window-system bridge.
#include "unit/windowsystem/contract/window_server_contract.h"

#include "unit/windowsystem/contract/watcher_recorder.h"

#include <algorithm>
#include <cmath>

#include <gmock/gmock.h>

namespace vesk::test {

// Checks a WindowServer against a desktop made by whichever backend the test parameter names, so
// the same expectations hold for each of them. A test opens windows through the driver, settles,
// asks the server for something, settles again and compares. The result is read through the
// driver, outside the bridge, wherever the desktop can show it. Requests take effect later, so a
// comparison without settle() or settleUntil() before it could see the old state.
void WindowServerContract::SetUp() {
    driver = GetParam().make();
    // A fatal failure here skips the test body, but TearDown() still runs and copes with both
    // pointers being null.
    ASSERT_NE(driver, nullptr);
    server = std::make_unique<WindowServer>(driver->platform());
}

void WindowServerContract::TearDown() {
    // The server goes first because it uses the driver's platform, which lives only as long as the
    // driver.
    server.reset();
    driver.reset();
}

testing::AssertionResult WindowServerContract::shows(const DriverWindow& window,
                                                     const Rect& frame) {
    auto actual = driver->actualFrame(window);
    if (!actual) {
        return testing::AssertionFailure() << "window " << window.number << " is gone";
    }
    const double t = driver->tolerance();
    // Each of the four values may be off by the tolerance itself: with a tolerance of 1 and 100
    // asked, 101 passes and 102 does not. With the default of 0 they have to match exactly.
    const bool close = std::fabs(actual->x - frame.x) <= t && std::fabs(actual->y - frame.y) <= t &&
                       std::fabs(actual->width - frame.width) <= t &&
                       std::fabs(actual->height - frame.height) <= t;
    if (close) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "window " << window.number << " shows " << *actual << ", not " << frame;
}

// GoogleTest builds test names from this, so backend names have to be non-empty, unique and free
// of spaces and punctuation.
std::string contractBackendName(const testing::TestParamInfo<ContractBackend>& info) {
    return info.param.name;
}

namespace {

/// The given windows in the order list() reports them, ignoring any other window.
std::vector<WindowNumber> among(const std::vector<WindowNumber>& listed,
                                std::initializer_list<DriverWindow> windows) {
    std::vector<WindowNumber> result;
    for (WindowNumber n : listed) {
        if (std::any_of(windows.begin(), windows.end(),
                        [&](const DriverWindow& w) { return w.number == n; })) {
            result.push_back(n);
        }
    }
    return result;
}

} // namespace

TEST_P(WindowServerContract, ListsStandardWindowsActiveFirst) {
    const DriverWindow back = driver->openApplication("Back", {100, 100, 600, 400});
    // Opened last, so its application is the active one and its window is expected first.
    const DriverWindow front = driver->openApplication("Front", {300, 200, 600, 400});
    driver->settle();
    EXPECT_THAT(among(server->list().value(), {back, front}),
                testing::ElementsAre(front.number, back.number));
    EXPECT_EQ(server->owners().at(front.number), front.pid);
}

TEST_P(WindowServerContract, LeavesDialogsOut) {
    const DriverWindow main = driver->openApplication("Main", {100, 100, 600, 400});
    const DriverWindow dialog = driver->openDialog(main, {200, 200, 300, 200});
    driver->settle();
    EXPECT_THAT(among(server->list().value(), {main, dialog}), testing::ElementsAre(main.number));
}

TEST_P(WindowServerContract, KeysNameTheApplicationAndTitle) {
    const DriverWindow w = driver->openApplication("Notes", {100, 100, 600, 400});
    driver->settle();
    // The result is not needed; the call lets the server list the window before it is asked about
    // it by number.
    server->list().value();
    const auto keys = server->keys({w.number});
    ASSERT_TRUE(keys.contains(w.number));
    EXPECT_EQ(keys.at(w.number), (WindowKey{driver->applicationIdentifier(w.pid), "Notes"}));
}

TEST_P(WindowServerContract, PlaceGivesTheFrameAndFrameReadsIt) {
    const DriverWindow w = driver->openApplication("Placed", {100, 100, 600, 400});
    driver->settle();
    server->list().value();
    const Rect frame{200, 150, 640, 480};
    server->place(w.number, frame);
    driver->settle();
    EXPECT_TRUE(shows(w, frame));
    auto read = server->frame(w.number);
    ASSERT_TRUE(read);
    // Compared with what the desktop shows, not with the frame asked for, because a backend may
    // round and the bridge should report the rounded frame.
    EXPECT_EQ(*read, *driver->actualFrame(w));

    // Only the origin changed: the size stays.
    server->place(w.number, {250, 170, 640, 480}, frame);
    driver->settle();
    EXPECT_TRUE(shows(w, {250, 170, 640, 480}));
}

TEST_P(WindowServerContract, LiveFramesEndAtTheLastOne) {
    const DriverWindow w = driver->openApplication("Live", {100, 100, 600, 400});
    driver->settle();
    server->list().value();
    Rect last;
    for (int i = 0; i < 40; ++i) {
        last = {100.0 + 5 * i, 100.0 + 2 * i, 500.0 + 3 * i, 400};
        // There is no settling inside the loop, so the requests pile up and earlier ones may be
        // skipped. What counts is the last, for i = 39: origin (295, 178), size 617 x 400.
        server->place(w.number, last, std::nullopt, {.latestOnly = true});
    }
    driver->settle();
    EXPECT_TRUE(shows(w, last));
}

TEST_P(WindowServerContract, ParkLeavesOnePointOnTheBottomRightCorner) {
    const DriverWindow w = driver->openApplication("Parked", {100, 100, 600, 400});
    driver->settle();
    server->list().value();
    server->park(w.number);
    driver->settle();
    const Rect screen = driver->primaryFrame();
    // Such a desktop does not show the window at the corner, so the bridge's own reading is
    // checked instead. On a 1440 x 900 screen the origin is (1439, 899), with the size unchanged.
    if (driver->keepsWindowsOnScreen()) {
        EXPECT_EQ(server->frame(w.number), Rect(screen.maxX() - 1, screen.maxY() - 1, 600, 400));
    } else {
        EXPECT_TRUE(shows(w, {screen.maxX() - 1, screen.maxY() - 1, 600, 400}));
    }

    // Placing it brings it back.
    server->place(w.number, {100, 100, 600, 400});
    driver->settle();
    EXPECT_TRUE(shows(w, {100, 100, 600, 400}));
}

TEST_P(WindowServerContract, FocusMakesTheWindowFocused) {
    const DriverWindow first = driver->openApplication("First", {100, 100, 600, 400});
    const DriverWindow second = driver->openApplication("Second", {300, 200, 600, 400});
    driver->settle();
    server->list().value();
    // The second window was opened last and is in front, so this has to change the focus and not
    // just confirm it.
    server->focus(first.number);
    EXPECT_TRUE(driver->settleUntil([&] { return server->focusedWindow() == first.number; }));
    EXPECT_EQ(among(server->list().value(), {first, second}).front(), first.number);
}

TEST_P(WindowServerContract, WatcherReportsResizeAndClose) {
    // Declared in the test body, so it is destroyed before TearDown() resets the server, whose
    // onNewWindow its destructor clears.
    WatcherRecorder recorder(driver->platform(), *server);
    recorder.watcher.start();

    const DriverWindow w = driver->openApplication("Watched", {100, 100, 600, 400});
    driver->settle();
    // A resize is reported only once onNewWindow has passed the window to watchWindow(), so the
    // server lists it and the desktop settles before the user's drag.
    server->list().value();
    driver->settle();

    // Opening the window may already have reported a change for this pid, which would satisfy the
    // check after closeWindow() too early.
    recorder.changes.clear();
    driver->userResize(w, {100, 100, 700, 450});
    EXPECT_TRUE(driver->settleUntil([&] { return recorder.wasResized(w.number); }));

    driver->closeWindow(w);
    EXPECT_TRUE(driver->settleUntil([&] { return recorder.changed(w.pid); }));
}

} // namespace vesk::test
