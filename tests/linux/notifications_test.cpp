// Window events and workspace notifications from real X events, new applications announced
// included; facts kept from events are seen right after another client changes them.
#include "linux/backend_fixture.h"

#include <algorithm>
#include <sstream>

#include <unistd.h>

namespace vesk::test {
namespace {

using NotificationsTest = BackendTest;
using Kind = WindowEvent::Kind;

// Real X clients open, move, retitle, focus and close windows, and the tests compare the resulting
// window events and application reports with what each client was told to do. A recorder or a
// plain vector collects the reports while spinUntil waits, so a case usually waits until the
// tracker knows its windows, then subscribes, acts and waits again. The probe gives a second view
// of the server's state, apart from the backend's. Events carry both window and process, which
// tells two windows of one client apart.
const char* nameOf(Kind kind) {
    static const char* const names[] = {"appeared",      "closed",        "activated",
                                        "moved",         "resized",       "titleChanged",
                                        "statesChanged", "screensChanged"};
    // The enumerator's value is the index, so the names must stand in the order of the enum, and a
    // new kind needs its name at the same place.
    return names[static_cast<int>(kind)];
}

// Collects every window event from its construction until stop(). The subscription's callback
// holds this object's address, so a recorder has to stay where it was made.
class Recorder {
public:
    explicit Recorder(WindowSystem& windows)
        : subscription_(windows.onEvent([this](const WindowEvent& e) { seen.push_back(e); })) {}
    // Ignores the pid, for checks where only the window matters; the overload below compares the
    // whole event, so a wrong pid fails there.
    bool has(Kind kind, std::uint32_t window) const {
        return std::any_of(seen.begin(), seen.end(), [&](const WindowEvent& e) {
            return e.kind == kind && e.window == window;
        });
    }
    bool has(const WindowEvent& event) const {
        return std::find(seen.begin(), seen.end(), event) != seen.end();
    }
    /// What was heard, in order, for failure messages.
    std::string heard() const {
        std::ostringstream out;
        out << "heard:";
        for (const WindowEvent& e : seen) {
            // std::hex stays set on the stream, so std::dec has to follow the window or the pid
            // would print in hex too.
            out << " " << nameOf(e.kind) << "(0x" << std::hex << e.window << std::dec << ", pid "
                << e.pid << ")";
        }
        return out.str();
    }
    // Ends the subscription but keeps what was heard, so a test can still read or clear it.
    void stop() { subscription_.cancel(); }
    // Declared before the subscription, so it exists before the first event can arrive and is
    // destroyed only after the subscription is gone.
    std::vector<WindowEvent> seen;

private:
    Subscription subscription_;
};

TEST_P(NotificationsTest, EventsTellOfNewActivatedMovedResizedAndClosedWindows) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    const ProcessId pid = c.process->pid();
    // The recorder comes after the first window is tracked, so that window's own appearance is not
    // among the events heard.
    ASSERT_TRUE(spinUntil([&] { return backend->session().tracker().tracks(c.window); }));
    Recorder recorder(windowSystem());

    std::string opened = c.process->command("open");
    ASSERT_FALSE(opened.empty()) << "the client opened no second window";
    // The client answers with the window's id in hex; base 16 takes it with or without a leading
    // 0x, so "0x1f" and "1f" both give 31.
    auto second = static_cast<std::uint32_t>(std::stoul(opened, nullptr, 16));
    EXPECT_TRUE(spinUntil([&] {
        // The second window belongs to the same process, so its event must carry the first
        // client's pid.
        return recorder.has({Kind::appeared, second, pid});
    })) << recorder.heard();

    ASSERT_EQ(focus(second).outcome, WriteOutcome::done);
    // icewm activates a new window as it maps it, often before the tracker has read it: the
    // activation is reported once the window is tracked.
    EXPECT_TRUE(spinUntil([&] {
        return recorder.has({Kind::activated, second, pid});
    })) << recorder.heard()
        << "; active window 0x" << std::hex << probe->activeWindow().value_or(0);

    // Another client resizes the window, as a user's drag would, and moves it.
    ASSERT_TRUE(session->run({"xdotool", "windowsize", std::to_string(c.window), "420", "310"}));
    // The resize is awaited before the move is asked for, so each change is matched to its own
    // request.
    EXPECT_TRUE(spinUntil([&] {
        return recorder.has({Kind::resized, c.window, pid});
    })) << recorder.heard();
    ASSERT_TRUE(session->run({"xdotool", "windowmove", std::to_string(c.window), "333", "222"}));
    EXPECT_TRUE(spinUntil([&] {
        return recorder.has({Kind::moved, c.window, pid});
    })) << recorder.heard();

    ASSERT_EQ(c.process->command("destroy"), "ok");
    EXPECT_TRUE(spinUntil([&] {
        return recorder.has({Kind::closed, c.window, pid});
    })) << recorder.heard();
    // The client lives on with its second window: destroying one window must not report the other
    // as closed.
    EXPECT_FALSE(recorder.has(Kind::closed, second)) << recorder.heard();
}

TEST_P(NotificationsTest, AMoveIsNoResizeAndAnEndedSubscriptionHearsNothing) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    ASSERT_TRUE(spinUntil([&] { return backend->session().tracker().tracks(c.window); }));
    Recorder recorder(windowSystem());
    // Only the position is to be applied. The 10 by 10 size must be left out, or the 300x200
    // window would shrink and report a resize.
    ASSERT_EQ(place(c.window, Rect(200, 220, 10, 10), true, false).outcome, WriteOutcome::done);
    EXPECT_TRUE(spinUntil([&] { return recorder.has(Kind::moved, c.window); }))
        << "this program's own placements are moves too; " << recorder.heard();
    // The condition is never true, so this handles events for the full 100 milliseconds and gives
    // an unwanted resize time to arrive. The result is of no use and is dropped.
    spinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(recorder.has(Kind::resized, c.window)) << recorder.heard();

    recorder.stop();
    // Clearing comes after the stop, so anything found in the list later was delivered to an ended
    // subscription.
    recorder.seen.clear();
    ASSERT_EQ(c.process->command("destroy"), "ok");
    spinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(recorder.seen.empty()) << recorder.heard();
}

// Titles and states are kept from events: a read right after another client's change (before
// any event was handed to the tracker) must see it, and the change is reported.
TEST_P(NotificationsTest, ATitleOrStateAnotherClientChangesIsSeenRightAfter) {
    XSession::Client c = client({"--title", "before", "--geometry", "300x200+100+100"});
    ASSERT_TRUE(spinUntil([&] { return backend->session().tracker().tracks(c.window); }));
    ASSERT_EQ(windowSystem().window(c.window)->title, "before");
    Recorder recorder(windowSystem());

    // The client answers once the server has its change (a round trip).
    ASSERT_EQ(c.process->command("title after"), "ok");
    // There must be no spinUntil between the client's answer and these two reads: it would handle
    // the event first, and a stale title could no longer show.
    EXPECT_EQ(windowSystem().window(c.window)->title, "after");
    EXPECT_EQ(listed(c.window)->title, "after");
    EXPECT_TRUE(spinUntil([&] { return recorder.has(Kind::titleChanged, c.window); }))
        << recorder.heard();

    // wmctrl only sends a request to the window manager, so without one nobody would set the
    // state.
    if (managed()) {
        std::ostringstream id;
        id << "0x" << std::hex << c.window;
        const xcb_atom_t vertical = probe->atom("_NET_WM_STATE_MAXIMIZED_VERT");
        ASSERT_TRUE(session->run(
            {"wmctrl", "-i", "-r", id.str(), "-b", "add,maximized_vert,maximized_horz"}));
        // Waits on the property as the probe reads it. Once the server has the new state, the
        // backend's next read has to show it, before the event wait below.
        ASSERT_TRUE(waitUntil([&] {
            auto states = probe->cardinals(c.window, "_NET_WM_STATE");
            return std::find(states.begin(), states.end(), vertical) != states.end();
        }));
        EXPECT_TRUE(windowSystem().window(c.window)->states.maximized);
        EXPECT_TRUE(spinUntil([&] { return recorder.has(Kind::statesChanged, c.window); }))
            << recorder.heard();
    }

    // The work area set by another client: the screens changed.
    ASSERT_TRUE(session->run(
        {"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0,0,1440,850"}));
    EXPECT_TRUE(spinUntil([&] {
        // A change of the screens belongs to no window or process, so both fields are zero.
        return recorder.has({Kind::screensChanged, 0, 0});
    })) << recorder.heard();
}

TEST_P(NotificationsTest, RunningApplicationsAreProcessesWithWindows) {
    App xterm = app({"xterm", "-geometry", "80x24+40+60"});
    XSession::Client dock = client({"--type", "dock", "--geometry", "400x30+0+0"});
    xcb_window_t own = probe->createWindow(Rect(10, 10, 300, 200), "own");
    ASSERT_TRUE(waitUntil([&] { return probe->isManagedAndMapped(own); }));

    Workspace& workspace = backend->platform().workspace;
    auto apps = workspace.runningApplications();
    // Points into apps, so the result holds only while that vector is left unchanged; null means
    // no application has this pid.
    auto find = [&](ProcessId pid) -> const RunningApplication* {
        for (const auto& a : apps) {
            if (a.pid == pid) {
                return &a;
            }
        }
        return nullptr;
    };
    const RunningApplication* terminal = find(xterm.process->pid());
    ASSERT_NE(terminal, nullptr);
    // The application is named by the class part of xterm's WM_CLASS.
    EXPECT_EQ(terminal->applicationId, "XTerm");
    EXPECT_EQ(terminal->activationPolicy, ActivationPolicy::regular);
    ASSERT_NE(find(dock.process->pid()), nullptr);
    // A process whose only window is a dock is still listed, but as an accessory.
    EXPECT_EQ(find(dock.process->pid())->activationPolicy, ActivationPolicy::accessory);
    ASSERT_NE(find(::getpid()), nullptr);
    // The test process is listed because of the window the probe made, and it counts as an
    // accessory too.
    EXPECT_EQ(find(::getpid())->activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(workspace.currentProcessId(), ::getpid());
    EXPECT_FALSE(workspace.application(999999).has_value());
}

TEST_P(NotificationsTest, AnApplicationKeepsItsNameWhateverOrderItsWindowsStandIn) {
    XSession::Client c = client({"--class", "first,First", "--geometry", "300x200+100+100"});
    const ProcessId pid = c.process->pid();
    std::string opened = c.process->command("open second,Second");
    ASSERT_FALSE(opened.empty()) << "the client opened no second window";
    auto second = static_cast<std::uint32_t>(std::stoul(opened, nullptr, 16));
    ASSERT_TRUE(waitUntil([&] { return probe->isManagedAndMapped(second); }));
    Workspace& workspace = backend->platform().workspace;
    // Empty both when the process is not known as an application and when it has no name, so the
    // wait below covers either.
    auto name = [&] {
        auto app = workspace.application(pid);
        return app ? app->applicationId : std::nullopt;
    };

    // The second window goes on top, then the first, then the second again, so the name is checked
    // after a change in each direction.
    for (std::uint32_t top : {second, c.window, second}) {
        SCOPED_TRACE(top == second ? "the second window on top" : "the first window on top");
        // A window manager stacks the frames: it raises the window it activates.
        ASSERT_TRUE(session->run(
            {"xdotool", managed() ? "windowactivate" : "windowraise", std::to_string(top)}));
        ASSERT_TRUE(waitUntil([&] {
            return probe->frontToBack({c.window, second}).front() == top;
        }));
        ASSERT_TRUE(spinUntil([&] { return name().has_value(); }));
        EXPECT_EQ(name(), "First") << "named after the window it had first";
    }
}

TEST_P(NotificationsTest, WorkspaceReportsActivationAndTermination) {
    XSession::Client a = client({"--geometry", "300x200+100+100"});
    XSession::Client b = client({"--geometry", "300x200+500+100"});
    // With the focus settled on b, focusing a in the first round of the loop is a real change and
    // gets reported.
    settleFocus(b.window);
    // Without a window manager a new client is announced as it is first tracked: the reports
    // heard here are the activations that follow.
    x11::ClientTracker& tracker = backend->session().tracker();
    ASSERT_TRUE(spinUntil([&] { return tracker.pidOf(a.window) && tracker.pidOf(b.window); }));
    Workspace& workspace = backend->platform().workspace;
    std::vector<ProcessId> activated;
    std::vector<RunningApplication> terminated;
    Subscription s1 = workspace.onApplicationActivated(
        [&](const RunningApplication& app) { activated.push_back(app.pid); });
    Subscription s2 = workspace.onApplicationTerminated(
        [&](const RunningApplication& app) { terminated.push_back(app); });

    for (const XSession::Client* c : {&a, &b}) {
        ASSERT_EQ(focus(c->window).outcome, WriteOutcome::done);
        // Only the latest report is compared, so earlier ones in the list do no harm.
        EXPECT_TRUE(
            spinUntil([&] { return !activated.empty() && activated.back() == c->process->pid(); }));
        ASSERT_TRUE(workspace.activeApplication().has_value());
        EXPECT_EQ(workspace.activeApplication()->pid, c->process->pid());
    }

    // Taken before the stop, as the pid is still needed once the process has ended.
    ProcessId gone = a.process->pid();
    a.process->stop();
    EXPECT_TRUE(spinUntil([&] { return !terminated.empty(); }));
    ASSERT_EQ(terminated.size(), 1u);
    EXPECT_EQ(terminated.front().pid, gone);
    EXPECT_TRUE(terminated.front().terminated);
    // The report still carries the name although the process is gone, while a lookup by its pid
    // finds nothing any more.
    EXPECT_EQ(terminated.front().applicationId, "VeskTest");
    EXPECT_FALSE(workspace.application(gone).has_value());
}

TEST_P(NotificationsTest, ANewApplicationIsAnnouncedOnceWhetherOrNotItTakesTheFocus) {
    Workspace& workspace = backend->platform().workspace;
    std::vector<ProcessId> activated;
    Subscription heard = workspace.onApplicationActivated(
        [&](const RunningApplication& app) { activated.push_back(app.pid); });
    x11::ClientTracker& tracker = backend->session().tracker();
    // A window that no one focuses, opened after a case, is announced once every event of the
    // case has been drained: the server keeps their order.
    auto marker = [&] {
        XSession::Client m = client({"--no-input", "--geometry", "100x100+900+600"});
        EXPECT_TRUE(spinUntil([&] {
            return std::find(activated.begin(), activated.end(), m.process->pid()) !=
                   activated.end();
        })) << "the marker was not announced";
        return m;
    };
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool announced;
    };
    // X-Resource names the process of a client that sets no _NET_WM_PID.
    const bool resourcePids = backend->session().connection().hasResourceExtension();
    const Case cases[] = {
        {"a client that takes the focus", {}, true},
        {"a client that takes no focus", {"--no-input"}, true},
        {"a client that takes no focus and claims no pid",
         {"--no-input", "--no-pid"},
         resourcePids},
        {"a dock (an accessory)", {"--no-input", "--type", "dock"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous case's announcements, the marker's included, so the list compared
        // below holds this case alone.
        activated.clear();
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--geometry", "300x200+100+100"});
        XSession::Client opened = client(arguments);
        settleFocus(opened.window);
        // Tracked before the marker comes: in one drain the client list's order would decide.
        ASSERT_TRUE(spinUntil([&] { return tracker.pidOf(opened.window).has_value(); }));
        XSession::Client m = marker();
        // The whole list is compared, so a double or misplaced announcement fails as well. A
        // client that takes the focus gives its own pid and then the marker's; a dock leaves the
        // marker's alone.
        std::vector<ProcessId> expected;
        if (c.announced) {
            expected.push_back(opened.process->pid());
        }
        expected.push_back(m.process->pid());
        EXPECT_EQ(activated, expected);
        // The windows stay: a window that goes makes a window manager focus another one,
        // a no-input window included (openbox, icewm).
    }

    // A known application's new window is its window-appeared event, not an announcement.
    XSession::Client known = client({"--no-input", "--geometry", "300x200+100+100"});
    const ProcessId pid = known.process->pid();
    ASSERT_TRUE(spinUntil(
        [&] { return std::find(activated.begin(), activated.end(), pid) != activated.end(); }));
    Recorder recorder(windowSystem());
    // Forgets the client's first announcement. After its second window has appeared, only the
    // marker's pid may be in the list.
    activated.clear();
    std::string second = known.process->command("open");
    ASSERT_FALSE(second.empty());
    const auto created = static_cast<std::uint32_t>(std::stoul(second, nullptr, 16));
    EXPECT_TRUE(spinUntil([&] {
        return recorder.has({Kind::appeared, created, pid});
    })) << recorder.heard();
    XSession::Client m = marker();
    EXPECT_EQ(activated, (std::vector<ProcessId>{m.process->pid()}))
        << "the second window was announced";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, NotificationsTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);

} // namespace
} // namespace vesk::test
