// The client tracker and the writes built on it, on a desktop of their own that no event pump
// reads: the test hands each event over itself, in an order it chooses.
#include "linux/backend_fixture.h"
#include "platform/linux/x11/session.h"
#include "platform/linux/x11/x11_window_system.h"
#include "platform/linux/x11/x11_workspace.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <gmock/gmock.h>

namespace vesk::test {
namespace {

/// An event made by the test, with room for the sequence number xcb adds to what it reads.
class Synthetic {
public:
    template <typename Event>
    Event& as(std::uint8_t type) {
        static_assert(sizeof(Event) <= sizeof(xcb_generic_event_t));
        buffer_.fill(0);
        auto* event = reinterpret_cast<Event*>(buffer_.data());
        event->response_type = type;
        return *event;
    }
    void setSequence(std::uint32_t sequence) {
        reinterpret_cast<xcb_generic_event_t*>(buffer_.data())->full_sequence = sequence;
    }
    const xcb_generic_event_t* event() const {
        return reinterpret_cast<const xcb_generic_event_t*>(buffer_.data());
    }

private:
    alignas(xcb_generic_event_t) std::array<std::uint8_t, sizeof(xcb_generic_event_t)> buffer_{};
};

class ClientTrackerTest : public BackendTest {
protected:
    /// A desktop of the test's own, its tracker started.
    std::unique_ptr<x11::Session> openDesktop() {
        auto desktop = x11::Session::open(session->display());
        EXPECT_NE(desktop, nullptr);
        if (desktop) {
            desktop->tracker().start();
        }
        return desktop;
    }

    /// What announces a change of the active window: the window manager's root property, or
    /// without one a focus change.
    /// As the connection hands over a real event: its watcher sees it first.
    static void deliver(x11::Session& desktop, Synthetic& e) {
        desktop.root().noteEvent(e.event());
        desktop.tracker().handle(e.event());
    }

    void activeWindowChanged(x11::Session& desktop) {
        Synthetic e;
        if (managed()) {
            auto& p = e.as<xcb_property_notify_event_t>(XCB_PROPERTY_NOTIFY);
            p.window = probe->root();
            p.atom = desktop.atoms().netActiveWindow;
        } else {
            e.as<xcb_focus_in_event_t>(XCB_FOCUS_IN).event = probe->root();
        }
        deliver(desktop, e);
    }

    /// What announces a change of the clients: the client list, or without a window manager
    /// the mapping of a top-level window.
    void clientsChanged(x11::Session& desktop, xcb_window_t window) {
        Synthetic e;
        if (managed()) {
            auto& p = e.as<xcb_property_notify_event_t>(XCB_PROPERTY_NOTIFY);
            p.window = probe->root();
            p.atom = desktop.atoms().netClientList;
        } else {
            auto& m = e.as<xcb_map_notify_event_t>(XCB_MAP_NOTIFY);
            m.event = probe->root();
            m.window = window;
        }
        deliver(desktop, e);
    }

    /// Makes window the active one and waits until the server says so.
    void activate(xcb_window_t window) {
        if (managed()) {
            ASSERT_TRUE(session->run({"xdotool", "windowactivate", std::to_string(window)}));
            ASSERT_TRUE(waitUntil([&] { return probe->activeWindow() == window; }));
        } else {
            probe->setInputFocus(window);
            ASSERT_TRUE(waitUntil([&] { return probe->inputFocus() == window; }));
        }
    }
};

TEST_P(ClientTrackerTest, AnActivationReadBeforeItsWindowIsDescribedIsReportedOnceItIs) {
    auto desktop = openDesktop();
    ASSERT_NE(desktop, nullptr);
    x11::X11Workspace workspace(*desktop);
    std::vector<std::optional<ProcessId>> owners;
    Subscription heard = desktop->tracker().activeChanged.connect(
        [&](std::optional<xcb_window_t>, std::optional<ProcessId> pid) { owners.push_back(pid); });
    std::vector<ProcessId> activated;
    Subscription activations = workspace.onApplicationActivated(
        [&](const RunningApplication& app) { activated.push_back(app.pid); });

    XSession::Client c = client({"--geometry", "300x200+100+100"});
    activate(c.window);
    const ProcessId pid = c.process->pid();

    // The active window is read before the client list tells who the window is.
    activeWindowChanged(*desktop);
    desktop->tracker().drained();
    ASSERT_EQ(owners, (std::vector<std::optional<ProcessId>>{std::nullopt}));
    EXPECT_THAT(activated, ::testing::IsEmpty());

    clientsChanged(*desktop, c.window);
    desktop->tracker().drained();
    EXPECT_EQ(owners.back(), pid);
    EXPECT_THAT(activated, ::testing::ElementsAre(pid));
}

TEST_P(ClientTrackerTest, ABurstOfClientListChangesIsReadOncePerDrain) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    auto desktop = openDesktop();
    ASSERT_NE(desktop, nullptr);
    x11::Connection& connection = desktop->connection();
    auto repliesFor = [&](int events) {
        const std::uint64_t before = connection.replies();
        for (int i = 0; i < events; ++i) {
            clientsChanged(*desktop, c.window);
            activeWindowChanged(*desktop);
        }
        desktop->tracker().drained();
        return connection.replies() - before;
    };
    const std::uint64_t one = repliesFor(1);
    EXPECT_GT(one, 0u);
    EXPECT_LE(repliesFor(40), 2 * one) << "one read took " << one << " replies";
}

// Without a window manager a move sends no size at all; with one it must send the right one.
TEST_P(ClientTrackerTest, AMoveCarriesTheSizeLastWrittenOrReadNotAnOlderNotification) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    struct Case {
        const char* name;
        bool readBack;
    };
    const Case cases[] = {{"right after the resize", false}, {"after reading it back", true}};
    Point to{200, 150};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto desktop = openDesktop();
        ASSERT_NE(desktop, nullptr);
        x11::X11WindowSystem windows(*desktop);
        auto apply = [&](const Rect& frame, bool move, bool resize) {
            Transaction t;
            t.placements.push_back(Placement{c.window, frame, move, resize});
            return windows.apply(t).placements.front();
        };
        auto before = windows.window(c.window);
        ASSERT_TRUE(before.has_value());
        const Rect larger(before->frame.origin(),
                          Size{before->frame.width + 120, before->frame.height + 90});
        ASSERT_EQ(apply(larger, false, true).outcome, WriteOutcome::done);
        if (k.readBack) {
            ASSERT_EQ(windows.window(c.window)->frame.size(), larger.size());
        }
        // A configure notification the server sent before: it reports a size from then.
        Synthetic e;
        auto& notify = e.as<xcb_configure_notify_event_t>(XCB_CONFIGURE_NOTIFY);
        notify.event = c.window;
        notify.window = c.window;
        notify.width = 150;
        notify.height = 100;
        e.setSequence(1);
        desktop->tracker().handle(e.event());

        WriteResult moved = apply(Rect(to, Size{10, 10}), true, false);
        EXPECT_EQ(moved.outcome, WriteOutcome::done) << describe(moved);
        EXPECT_EQ(moved.frame, Rect(to, larger.size()));
        EXPECT_EQ(probe->frame(c.window), Rect(to, larger.size()));
        ASSERT_EQ(apply(before->frame, false, true).outcome, WriteOutcome::done);
        to.x += 20;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ClientTrackerTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, ClientTrackerTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
