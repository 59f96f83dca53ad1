// The snapshot of a real X server's windows: order, owners, frames, kinds and opacity.
#include "linux/backend_fixture.h"

#include <algorithm>

#include <unistd.h>

namespace vesk::test {
namespace {

std::ptrdiff_t indexOf(const std::vector<WindowInfo>& list, std::uint32_t window) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const WindowInfo& info) { return info.id == window; });
    return it == list.end() ? -1 : it - list.begin();
}

using WindowListTest = BackendTest;

TEST_P(WindowListTest, ListsRealApplicationsFrontToBackWithOwnersAndOuterFrames) {
    // xclock takes no focus: started second, it would be in front only until fluxbox raises
    // the focused xterm (a moment later). Started first, it stays behind the newer xterm.
    App xclock = app({"xclock", "-geometry", "200x200+700+100"});
    App xterm = app({"xterm", "-geometry", "80x24+40+60"});
    ASSERT_NE(xterm.window, 0u);
    ASSERT_NE(xclock.window, 0u);

    auto list = windowSystem().windows();
    ASSERT_TRUE(list.has_value());
    std::ptrdiff_t term = indexOf(*list, xterm.window);
    std::ptrdiff_t clock = indexOf(*list, xclock.window);
    ASSERT_GE(term, 0);
    ASSERT_GE(clock, 0);
    EXPECT_LT(term, clock) << "the newer window is in front; the server stacks front to back: "
                           << testing::PrintToString(
                                  probe->frontToBack({xterm.window, xclock.window}))
                           << " (xterm " << xterm.window << ", xclock " << xclock.window << ")";

    for (const App* a : {&xterm, &xclock}) {
        const WindowInfo& info = (*list)[static_cast<std::size_t>(indexOf(*list, a->window))];
        EXPECT_EQ(info.kind, WindowKind::normal);
        EXPECT_EQ(info.pid, a->process->pid());
        EXPECT_EQ(info.opacity, 1.0);
        EXPECT_EQ(info.frame, probe->frame(a->window));
    }
    EXPECT_EQ((*list)[static_cast<std::size_t>(clock)].appId, "XClock");
    EXPECT_FALSE((*list)[static_cast<std::size_t>(clock)].takesFocus);
    EXPECT_TRUE((*list)[static_cast<std::size_t>(term)].takesFocus);
}

TEST_P(WindowListTest, GivesTheKindAndOpacityOfEachKindOfWindow) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        WindowKind kind;
        double opacity = 1;
    };
    const Case cases[] = {
        {"untyped", {}, WindowKind::normal},
        {"normal", {"--type", "normal"}, WindowKind::normal},
        {"dialog", {"--type", "dialog"}, WindowKind::dialog},
        {"transient", {"--transient"}, WindowKind::dialog},
        {"normal and transient", {"--type", "normal", "--transient"}, WindowKind::dialog},
        {"modal", {"--modal"}, WindowKind::dialog},
        {"utility", {"--type", "utility"}, WindowKind::utility},
        {"dock", {"--type", "dock", "--geometry", "400x30+0+0"}, WindowKind::dock},
        {"splash", {"--type", "splash"}, WindowKind::overlay},
        {"notification", {"--type", "notification"}, WindowKind::overlay},
        {"transparent", {"--opacity", "0"}, WindowKind::normal, 0.0},
        {"opaque", {"--opacity", "4294967295"}, WindowKind::normal, 1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        XSession::Client c = client(k.arguments);
        auto info = listed(c.window);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->kind, k.kind);
        EXPECT_EQ(info->opacity, k.opacity);
        EXPECT_EQ(info->pid, c.process->pid());
        EXPECT_EQ(windowSystem().window(c.window), info) << "one window says the same";
        c.process->stop();
    }
}

TEST_P(WindowListTest, GivesTheStatesAWindowManagerKeeps) {
    if (!managed()) {
        GTEST_SKIP() << "states are the window manager's";
    }
    XSession::Client full = client({"--fullscreen"});
    settleFocus(full.window);
    auto info = listed(full.window);
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->states.fullScreen);
    EXPECT_EQ(info->kind, WindowKind::normal);
}

TEST_P(WindowListTest, ListsThisProgramsOwnWindowsUnderItsOwnProcess) {
    xcb_window_t own = probe->createWindow(Rect(10, 10, 300, 200), "own");
    ASSERT_TRUE(waitUntil([&] { return probe->isManagedAndMapped(own); }));
    auto info = listed(own);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->pid, ::getpid());
}

TEST_P(WindowListTest, LeavesOutWindowsThatAreNotOnScreen) {
    XSession::Client hidden = client({"--unmapped"});
    XSession::Client shown = client({});
    EXPECT_FALSE(listed(hidden.window).has_value());
    EXPECT_TRUE(listed(shown.window).has_value());
    // Not shown, but there: the window itself is still described.
    EXPECT_TRUE(windowSystem().window(hidden.window).has_value());
    if (managed()) {
        // Minimized by another client (a task bar): no longer on screen.
        ASSERT_TRUE(session->run({"xdotool", "windowminimize", std::to_string(shown.window)}));
        EXPECT_TRUE(waitUntil(
            [&] { return !probe->viewable(shown.window) || probe->iconic(shown.window); }));
        EXPECT_FALSE(listed(shown.window).has_value());
        auto info = windowSystem().window(shown.window);
        ASSERT_TRUE(info.has_value());
        EXPECT_TRUE(info->states.minimized);
        EXPECT_FALSE(info->parked);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowListTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, WindowListTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
