// The snapshot of a real X server's windows: order, owners, frames, kinds and opacity.
#include "linux/backend_fixture.h"
#include "platform/linux/x11/session.h"
#include "platform/linux/x11/x11_window_system.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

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
        if (std::string(k.name) == "modal" && GetParam() == XSession::WindowManager::muffin) {
            // Now and then muffin drops the modal state of a window without a transient owner
            // as it takes the window on (1 in 10 under load): the state is then its own.
            continue;
        }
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

// The listing is kept from events: a second one asks the server nothing, and a change by
// another client is seen by the first listing after it, with no event pump in between (only
// the listing itself looks at the events).
TEST_P(WindowListTest, AListingRightAfterAnotherClientsChangeSeesIt) {
    XSession::Client changed = client({"--geometry", "300x200+100+100"});
    XSession::Client sent = client({"--geometry", "300x200+600+300"});
    auto desktop = x11::Session::open(session->display());
    ASSERT_NE(desktop, nullptr);
    desktop->tracker().start();
    x11::X11WindowSystem windows(*desktop);
    auto find = [&](xcb_window_t w) -> std::optional<WindowInfo> {
        for (const WindowInfo& info : windows.windows().value_or(std::vector<WindowInfo>{})) {
            if (info.id == w) {
                return info;
            }
        }
        return std::nullopt;
    };
    // Replies a lookup of the window takes (the window list also looks for clients among
    // windows no tracker follows, which is read each time without a window manager).
    auto replies = [&](xcb_window_t w) {
        const std::uint64_t before = desktop->connection().replies();
        windows.window(w);
        return desktop->connection().replies() - before;
    };
    std::optional<Rect> before;
    auto movedTo = [&](xcb_window_t w) {
        return [&, w](const std::optional<WindowInfo>& info) {
            return info && info->frame != before && info->frame == probe->frame(w);
        };
    };
    auto gone = [](const std::optional<WindowInfo>& info) { return !info.has_value(); };
    const std::string id = std::to_string(changed.window);
    struct Case {
        const char* name;
        bool needsWindowManager;
        xcb_window_t window;
        std::vector<std::string> command;
        std::function<bool()> done;
        std::function<bool(const std::optional<WindowInfo>&)> seen;
        /// Kept before the change; a window on another desktop is asked after each time
        /// (fluxbox holds it iconified).
        bool kept = true;
    };
    const Case cases[] = {
        {"moved",
         false,
         changed.window,
         {"xdotool", "windowmove", id, "200", "150"},
         [&] { return probe->frame(changed.window) != before; },
         movedTo(changed.window)},
        {"resized",
         false,
         changed.window,
         {"xdotool", "windowsize", id, "420", "260"},
         [&] {
             // The window manager resizes the frame and the client one after the other.
             auto g = xcb_get_geometry_reply(
                 probe->raw(), xcb_get_geometry(probe->raw(), changed.window), nullptr);
             const bool client = g != nullptr && g->width == 420 && g->height == 260;
             std::free(g);
             auto frame = probe->frame(changed.window);
             return client && frame && frame->width >= 420 && frame->height >= 260;
         },
         movedTo(changed.window)},
        {"sent to another desktop",
         true,
         sent.window,
         {"wmctrl", "-i", "-r", std::to_string(sent.window), "-t", "1"},
         [&] { return probe->cardinal(sent.window, "_NET_WM_DESKTOP") == 1u; },
         gone},
        {"unmapped",
         false,
         changed.window,
         {"xdotool", "windowunmap", id},
         [&] { return !probe->viewable(changed.window); },
         gone},
        // Known unmapped since the listing before: the map alone tells it is back.
        {"mapped again",
         false,
         changed.window,
         {"xdotool", "windowmap", id},
         [&] {
             return managed() ? probe->isManagedAndMapped(changed.window)
                              : probe->viewable(changed.window);
         },
         [](const std::optional<WindowInfo>& info) { return info.has_value(); },
         false},
        // Only its frame is mapped: the client itself hears nothing. Openbox maps the frame
        // before it takes back the WM_STATE it gives windows on other desktops (iconic): until
        // then the window is still hidden, as an iconified one mutter keeps mapped.
        {"its desktop switched to",
         true,
         sent.window,
         {"wmctrl", "-s", "1"},
         [&] {
             return probe->cardinal(probe->root(), "_NET_CURRENT_DESKTOP") == 1u &&
                    probe->viewable(sent.window) && !probe->iconic(sent.window);
         },
         [](const std::optional<WindowInfo>& info) { return info.has_value(); },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.needsWindowManager && !managed()) {
            continue;
        }
        if (GetParam() == XSession::WindowManager::muffin &&
            std::string(k.name) == "its desktop switched to") {
            // A desktop switch asked while muffin still plays the closing effect of the window
            // unmapped just before (some 0.3 s, nothing a client can see the end of) crashes
            // muffin with a segmentation fault, whoever asks the switch.
            continue;
        }
        // Kept once the window manager is done with its own changes; otherwise this would
        // show nothing.
        ASSERT_TRUE(!k.kept || waitUntil([&] { return replies(k.window) == 0; }))
            << replies(k.window) << " replies";
        before = probe->frame(k.window);
        ASSERT_FALSE(k.seen(find(k.window)));
        ASSERT_TRUE(session->run(k.command));
        ASSERT_TRUE(waitUntil(k.done));
        EXPECT_TRUE(k.seen(find(k.window)));
        if (std::string(k.name) == "moved" || std::string(k.name) == "resized") {
            auto one = windows.window(k.window);
            EXPECT_EQ(one ? std::optional<Rect>(one->frame) : std::nullopt, probe->frame(k.window))
                << "the window itself";
        }
    }
}

// Without a window manager a placement is confirmed by its own configure notification, and
// the window is known where it stands: the next lookup asks the server nothing, and a move by
// another client right after is in the one after it.
TEST_P(WindowListTest, WithoutAWindowManagerAPlacementIsKnownFromItsNotification) {
    if (managed()) {
        GTEST_SKIP() << "a window manager frames its clients as it likes";
    }
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    x11::Connection& connection = backend->session().connection();
    auto replies = [&] {
        const std::uint64_t before = connection.replies();
        windowSystem().window(c.window);
        return connection.replies() - before;
    };
    ASSERT_TRUE(spinUntil([&] { return backend->session().tracker().tracks(c.window); }));
    for (const Rect& asked : {Rect(400, 300, 320, 240), Rect(1439, 899, 320, 240)}) {
        SCOPED_TRACE(testing::PrintToString(asked));
        const WriteResult placed = place(c.window, asked);
        ASSERT_EQ(placed.outcome, WriteOutcome::done) << describe(placed);
        EXPECT_EQ(placed.frame, probe->frame(c.window));
        EXPECT_EQ(replies(), 0u);
        auto info = windowSystem().window(c.window);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->frame, probe->frame(c.window));
    }
    const std::optional<Rect> before = probe->frame(c.window);
    ASSERT_TRUE(session->run({"xdotool", "windowmove", std::to_string(c.window), "200", "150"}));
    ASSERT_TRUE(waitUntil([&] { return probe->frame(c.window) != before; }));
    auto info = windowSystem().window(c.window);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->frame, probe->frame(c.window));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowListTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, WindowListTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
