// Parks as transactions on real X servers: each window hidden the way its window manager
// allows and proved hidden, listed as parked, marked for `vesk --unpark`, brought back at its
// frame; a window brought back by another client; parks an instance that is gone left behind.
#include "linux/backend_fixture.h"
#include "platform/linux/x11/session.h"
#include "platform/linux/x11/unpark.h"
#include "platform/linux/x11/x11_window_system.h"

#include <chrono>
#include <map>
#include <set>
#include <sstream>

namespace vesk::test {
namespace {

constexpr Rect rootRect(0, 0, 1440, 900);
constexpr Point corner{1439, 899};

std::optional<Rect> markOf(XProbe& probe, xcb_window_t window) {
    auto v = probe.cardinals(window, "_VESK_PARKED_FRAME");
    if (v.size() != 4) {
        return std::nullopt;
    }
    auto i = [](std::uint32_t u) { return static_cast<double>(static_cast<std::int32_t>(u)); };
    return Rect(i(v[0]), i(v[1]), i(v[2]), i(v[3]));
}

/// Pixels of the window's frame on the root.
double onRoot(XProbe& probe, xcb_window_t window) {
    auto frame = probe.frame(window);
    if (!frame || !frame->intersects(rootRect)) {
        return 0;
    }
    Rect shared = frame->intersection(rootRect);
    return shared.width * shared.height;
}

class ParkTransactionTest : public BackendTest {
protected:
    /// Window managers that keep part of every window on screen iconify parked windows.
    bool iconifies() const { return keepsWindowsOnScreen(GetParam()); }

    /// A park proved hidden: at the corner where that hides it, else iconified.
    void expectHidden(const WriteResult& result, xcb_window_t window) {
        ASSERT_EQ(result.outcome, WriteOutcome::done) << describe(result);
        ASSERT_TRUE(result.frame.has_value());
        EXPECT_EQ(result.frame->origin(), corner);
        if (iconifies()) {
            EXPECT_EQ(result.method, ParkMethod::iconified) << describe(result);
            EXPECT_TRUE(probe->iconic(window));
            EXPECT_NE(probe->viewable(window), !keepsIconifiedWindowsMapped(GetParam()));
        } else {
            EXPECT_EQ(result.method, ParkMethod::corner) << describe(result);
            EXPECT_LE(onRoot(*probe, window), 1);
            EXPECT_EQ(probe->frame(window), result.frame);
            EXPECT_FALSE(probe->iconic(window)) << "the corner is enough here";
        }
    }
};

TEST_P(ParkTransactionTest, ParksHideEachWindowTheWayTheWindowManagerAllows) {
    XSession::Client shown = client({"--geometry", "400x300+500+300"});
    XSession::Client first = client({"--geometry", "300x200+100+100"});
    XSession::Client second = client({"--geometry", "300x200+150+150"});
    const Rect firstHome(60, 40, 300, 200);
    ASSERT_EQ(place(first.window, firstHome).outcome, WriteOutcome::done);

    Transaction t;
    t.placements = {Placement{shown.window, Rect(500, 300, 400, 300)}};
    t.focus = shown.window;
    t.parks = {Park{first.window, corner}, Park{second.window, corner}};
    TransactionResult result = windowSystem().apply(t);
    EXPECT_EQ(result.focus->outcome, WriteOutcome::done) << describe(*result.focus);
    for (std::size_t j = 0; j < 2; ++j) {
        SCOPED_TRACE(j);
        const xcb_window_t w = t.parks[j].window;
        expectHidden(result.parks[j], w);
        auto info = listed(w);
        ASSERT_TRUE(info.has_value()) << "a parked window stays listed";
        EXPECT_TRUE(info->parked);
        EXPECT_EQ(info->frame.origin(), corner);
        EXPECT_FALSE(info->states.minimized) << "listed as if on screen";
        EXPECT_TRUE(probe->parkedPerList(w));
        EXPECT_EQ(probe->frontToBack({w, shown.window}).front(), shown.window)
            << "below the window on screen";
    }
    EXPECT_EQ(markOf(*probe, first.window), firstHome);

    // Parked again: it stays hidden and keeps the mark of its first park.
    expectHidden(park(first.window), first.window);
    EXPECT_EQ(markOf(*probe, first.window), firstHome);

    // Placed again: back at its frame at once (openbox animates the return, which is awaited),
    // off the parked list (its mark stays, no longer counting), listed as on screen.
    WriteResult back = place(first.window, Rect(80, 90, 300, 200));
    ASSERT_EQ(back.outcome, WriteOutcome::done) << describe(back);
    EXPECT_EQ(back.frame, Rect(80, 90, 300, 200));
    EXPECT_EQ(probe->frame(first.window), back.frame);
    EXPECT_TRUE(probe->viewable(first.window));
    EXPECT_FALSE(probe->parkedPerList(first.window));
    EXPECT_EQ(markOf(*probe, first.window), firstHome);
    EXPECT_TRUE(probe->parkedPerList(second.window));
    auto info = listed(first.window);
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->parked);
    EXPECT_EQ(info->frame, Rect(80, 90, 300, 200));
}

TEST_P(ParkTransactionTest, AMaximizedWindowIsParkedAndPlacedLikeAnyOther) {
    if (!managed()) {
        GTEST_SKIP() << "maximizing is the window manager's";
    }
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    std::ostringstream id;
    id << "0x" << std::hex << c.window;
    ASSERT_TRUE(
        session->run({"wmctrl", "-i", "-r", id.str(), "-b", "add,maximized_vert,maximized_horz"}));
    ASSERT_TRUE(waitUntil([&] { return probe->frame(c.window)->width > 1000; }));
    ASSERT_TRUE(spinUntil([&] { return windowSystem().window(c.window)->states.maximized; }));
    WriteResult placed = place(c.window, Rect(100, 80, 500, 400));
    EXPECT_EQ(placed.outcome, WriteOutcome::done) << describe(placed);
    EXPECT_TRUE(waitUntil([&] { return probe->frame(c.window) == Rect(100, 80, 500, 400); }))
        << probe->frame(c.window).value_or(Rect());
    expectHidden(park(c.window), c.window);
    // Back exactly to its slot, though its decoration changed with the state.
    WriteResult back = place(c.window, Rect(100, 80, 500, 400));
    EXPECT_EQ(back.outcome, WriteOutcome::done) << describe(back);
    EXPECT_EQ(back.frame, Rect(100, 80, 500, 400));
    EXPECT_EQ(probe->frame(c.window), Rect(100, 80, 500, 400));
}

TEST_P(ParkTransactionTest, AParkedWindowAnotherClientBringsBackIsActivated) {
    if (!iconifies()) {
        GTEST_SKIP() << "parked windows are not iconified here";
    }
    XSession::Client parked = client({"--geometry", "300x200+100+100"});
    // Followed, as every window the engine parks is: its restore is told by its states, also
    // when the iconify and the restore come in one burst.
    ASSERT_TRUE(spinUntil([&] { return backend->session().tracker().tracks(parked.window); }));
    expectHidden(park(parked.window), parked.window);
    // The events of the park are taken in: the window manager moved the focus off it.
    x11::ClientTracker& tracker = backend->session().tracker();
    ASSERT_TRUE(spinUntil([&] { return tracker.activeWindow() != parked.window; }));
    std::vector<WindowEvent> events;
    Subscription heard = windowSystem().onEvent([&](const WindowEvent& e) { events.push_back(e); });
    // A plain ICCCM client (a task bar) maps it; where the window manager keeps iconified
    // windows mapped a map does nothing, and a task bar activates it instead.
    if (keepsIconifiedWindowsMapped(GetParam())) {
        ASSERT_TRUE(session->run({"wmctrl", "-i", "-a", std::to_string(parked.window)}));
    } else {
        ASSERT_TRUE(session->run({"xdotool", "windowmap", std::to_string(parked.window)}));
    }
    EXPECT_TRUE(spinUntil([&] {
        return std::find(events.begin(), events.end(),
                         WindowEvent{WindowEvent::Kind::activated, parked.window,
                                     parked.process->pid()}) != events.end();
    })) << "a wish to use it";
    EXPECT_TRUE(spinUntil([&] { return probe->viewable(parked.window); }));
    EXPECT_TRUE(spinUntil([&] {
        auto info = windowSystem().window(parked.window);
        return info && !info->parked && !info->states.minimized;
    })) << "no longer parked once its restore is told";
}

// An instance that is killed leaves its parks behind, marked and listed (or, from an older
// version, marked without a list): the next one takes them as its own parks, and `vesk --unpark`
// brings back those still parked, not a window placed since (its mark stays on it).
TEST_P(ParkTransactionTest, ParksLeftByAnInstanceThatIsGoneAreAdoptedOrBroughtBack) {
    const Rect homes[] = {Rect(60, 40, 300, 200), Rect(400, 300, 300, 200)};
    for (const bool listedParks : {true, false}) {
        SCOPED_TRACE(listedParks ? "parks listed" : "marks without a list");
        XSession::Client first = client({"--geometry", "300x200+100+100"});
        XSession::Client second = client({"--geometry", "300x200+150+150"});
        {
            auto gone = x11::Session::open(session->display());
            ASSERT_NE(gone, nullptr);
            gone->tracker().start();
            x11::X11WindowSystem windows(*gone);
            Transaction t;
            t.placements = {Placement{first.window, homes[0]}, Placement{second.window, homes[1]}};
            ASSERT_EQ(windows.apply(t).placements[1].outcome, WriteOutcome::done);
            t.placements.clear();
            t.parks = {Park{first.window, corner}, Park{second.window, corner}};
            TransactionResult parked = windows.apply(t);
            expectHidden(parked.parks[0], first.window);
            expectHidden(parked.parks[1], second.window);
        }
        const std::string parkedList = "_VESK_PARKED_WINDOWS";
        if (listedParks) {
            auto list = probe->values32(probe->root(), parkedList);
            ASSERT_TRUE(list.has_value());
            EXPECT_EQ(std::set<std::uint32_t>(list->begin(), list->end()),
                      (std::set<std::uint32_t>{first.window, second.window}));
        } else {
            xcb_delete_property(probe->raw(), probe->root(), probe->atom(parkedList));
            xcb_flush(probe->raw());
            ASSERT_TRUE(waitUntil([&] { return !probe->values32(probe->root(), parkedList); }));
        }
        // A new instance: both are listed as its parks.
        backend.reset();
        backend = LinuxPlatform::open({session->display(), defaultsPath});
        ASSERT_NE(backend, nullptr);
        for (xcb_window_t w : {first.window, second.window}) {
            auto info = listed(w);
            ASSERT_TRUE(info.has_value()) << std::hex << w;
            EXPECT_TRUE(info->parked) << std::hex << w;
        }
        WriteResult back = place(first.window, homes[0]);
        EXPECT_EQ(back.outcome, WriteOutcome::done) << describe(back);
        EXPECT_TRUE(probe->viewable(first.window));
        EXPECT_EQ(probe->frame(first.window), homes[0]);
        EXPECT_FALSE(probe->parkedPerList(first.window));
        EXPECT_TRUE(probe->parkedPerList(second.window));
        // Moved by its own client after that: --unpark leaves it there, mark or not.
        ASSERT_EQ(first.process->command("move 200 220"), "ok");
        ASSERT_TRUE(waitUntil([&] { return probe->frame(first.window) != homes[0]; }));
        const std::optional<Rect> moved = probe->frame(first.window);

        backend.reset();
        ASSERT_TRUE(x11::unpark(session->display()));
        EXPECT_TRUE(waitUntil([&] { return probe->viewable(second.window); })) << "mapped again";
        EXPECT_EQ(probe->frame(second.window), homes[1]);
        EXPECT_FALSE(probe->parkedPerList(second.window));
        EXPECT_FALSE(probe->iconic(second.window));
        EXPECT_EQ(markOf(*probe, first.window), homes[0]) << "its mark stays";
        EXPECT_EQ(probe->frame(first.window), moved) << "placed since its park";
        backend = LinuxPlatform::open({session->display(), defaultsPath});
        ASSERT_NE(backend, nullptr);
    }
    EXPECT_FALSE(x11::unpark(":")) << "no such display";
}

class SwitchTransactionTest : public BackendTest {};

// Card switches in quick succession, as the engine sends them: each shows its card with the
// focus on the window asked for and hides the other card, and none waits for a deadline.
// Mutter and muffin bring a minimized window back only when it is activated, and each such
// activation takes the focus; a window still on its way back from the iconified state is
// parked again at once. Where the window manager kept the first park on screen, the later ones
// are iconified where the window stands, in the switch's one round through the window manager:
// sent to the corner first, a window slid there in view and waited for a second round.
TEST_P(SwitchTransactionTest, QuickSwitchesFocusTheWindowAskedForAndHideTheOtherCard) {
    XSession::Client cards[2][2] = {
        {client({"--geometry", "300x200+100+100"}), client({"--geometry", "300x200+450+100"})},
        {client({"--geometry", "300x200+100+400"}), client({"--geometry", "300x200+450+400"})}};
    const Rect homes[] = {Rect(40, 60, 600, 400), Rect(700, 60, 600, 400)};
    // Followed, as every window the engine switches: their state changes prove the iconify.
    for (const auto& card : cards) {
        for (const auto& c : card) {
            ASSERT_TRUE(spinUntil([&] { return backend->session().tracker().tracks(c.window); }));
        }
    }
    // A wait for the deadline shows as seconds.
    constexpr double timeout = 4;
    windowSystem().setTimeout(timeout);
    std::map<xcb_window_t, std::optional<Rect>> placedAt;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const int shown = round % 2;
        Transaction t;
        for (int k = 0; k < 2; ++k) {
            t.placements.push_back(Placement{cards[shown][k].window, homes[k]});
            t.parks.push_back(Park{cards[1 - shown][k].window, corner});
        }
        t.focus = cards[shown][0].window;
        const auto start = std::chrono::steady_clock::now();
        TransactionResult result = windowSystem().apply(t);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took.count(), timeout / 2) << "waited for a deadline";
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(result.placements[k].outcome, WriteOutcome::done)
                << describe(result.placements[k]);
            EXPECT_EQ(result.parks[k].outcome, WriteOutcome::done) << describe(result.parks[k]);
            EXPECT_TRUE(probe->viewable(cards[shown][k].window));
            const xcb_window_t parked = cards[1 - shown][k].window;
            // Openbox animates an iconify: the frame travels down the screen meanwhile.
            if (keepsWindowsOnScreen(GetParam()) &&
                GetParam() != XSession::WindowManager::openbox && round >= 2) {
                EXPECT_EQ(result.parks[k].method, ParkMethod::iconified);
                EXPECT_EQ(probe->frame(parked), placedAt[parked]) << "moved before its iconify";
            }
            placedAt[cards[shown][k].window] = probe->frame(cards[shown][k].window);
        }
        ASSERT_TRUE(result.focus.has_value());
        EXPECT_EQ(result.focus->outcome, WriteOutcome::done) << describe(*result.focus);
        EXPECT_EQ(windowSystem().activeWindow(), cards[shown][0].window);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SwitchTransactionTest,
                         ::testing::ValuesIn(allWindowManagers), windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, SwitchTransactionTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

INSTANTIATE_TEST_SUITE_P(WindowManagers, ParkTransactionTest,
                         ::testing::ValuesIn(allWindowManagers), windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, ParkTransactionTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
