// AppWatcher: which applications are watched, and how each window event reaches onChange,
// onDestroyed, onResize, onMove or onScreensChanged.
#include "unit/windowsystem/bridge_fixture.h"
#include "windowsystem/app_watcher.h"

#include <gmock/gmock.h>

namespace vesk::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Runs an AppWatcher on the simulated desktop and turns each callback into a line of text in
// reports, so a test can compare what was reported and in what order. A test launches applications
// and opens windows, has them watched through start(), watch() or watchWindow(), then acts on the
// desktop. Events are queued, so nothing is reported until sim.runUntilIdle() turns the main loop.
// Reports from the setup have to be run out and cleared before the step under test.
class Watcher : public BridgeTest {
protected:
    // Ends the watcher while reports, which its callbacks write to, and the base's sim, which it
    // subscribes to, are both alive.
    ~Watcher() override { watcher_.reset(); }

    // Made on first use with its callbacks already set, so a test can launch applications before
    // anything watches them and no report is lost after start().
    AppWatcher& watcher() {
        if (!watcher_) {
            watcher_ = std::make_unique<AppWatcher>(sim.windowSystem(), sim.workspace());
            watcher_->onChange = [this](ProcessId pid) {
                reports.push_back("change " + text(pid));
            };
            watcher_->onDestroyed = [this](ProcessId pid) {
                reports.push_back("destroyed " + text(pid));
            };
            watcher_->onResize = [this](WindowNumber w) {
                reports.push_back("resized " + text(w));
            };
            watcher_->onMove = [this](WindowNumber w) { reports.push_back("moved " + text(w)); };
            watcher_->onScreensChanged = [this] { reports.push_back("screens"); };
        }
        return *watcher_;
    }

    static std::string text(std::int64_t n) { return std::to_string(n); }

    // The pid must belong to a running application, as the lookup is dereferenced without a check.
    RunningApplication running(ProcessId pid) { return *sim.workspace().application(pid); }

    /// What the callbacks reported, in order.
    std::vector<std::string> reports;

private:
    std::unique_ptr<AppWatcher> watcher_;
};

TEST_F(Watcher, StartWatchesRegularApplicationsOnly) {
    struct Case {
        ActivationPolicy policy;
        bool watched;
    };
    const Case cases[] = {{ActivationPolicy::regular, true},
                          {ActivationPolicy::accessory, false},
                          {ActivationPolicy::prohibited, false}};
    std::vector<ProcessId> pids;
    for (const Case& c : cases) {
        pids.push_back(launch("com.example.app", c.policy));
    }
    // The applications were launched first, so this covers start() picking up those already
    // running.
    watcher().start();
    for (std::size_t i = 0; i < pids.size(); ++i) {
        SCOPED_TRACE(static_cast<int>(cases[i].policy));
        EXPECT_EQ(watcher().isWatching(pids[i]), cases[i].watched);
        reports.clear();
        open(pids[i], {0, 0, 400, 300});
        sim.runUntilIdle();
        // One report, the change for the new window; an application that is not watched gives
        // none.
        EXPECT_EQ(reports.size(), cases[i].watched ? 1u : 0u);
    }
}

TEST_F(Watcher, WatchingTwiceReportsOnce) {
    const ProcessId pid = launch("com.example.editor");
    watcher().watch(running(pid));
    // A second subscription for the same pid would double the single change expected below.
    watcher().watch(running(pid));
    open(pid, {0, 0, 400, 300});
    sim.runUntilIdle();
    EXPECT_THAT(reports, ElementsAre("change " + text(pid)));
}

TEST_F(Watcher, WatchWindowReportsResizesOfThatWindow) {
    watcher().start();
    const ProcessId late = launch("com.example.late"); // launched after start
    const ProcessId accessory = launch("com.example.helper", ActivationPolicy::accessory);
    const WindowNumber lateWindow = open(late, {0, 0, 400, 300});
    const WindowNumber helperWindow = open(accessory, {0, 0, 400, 300});
    const WindowNumber other = open(late, {0, 400, 400, 300});

    watcher().watchWindow(lateWindow, late);
    watcher().watchWindow(helperWindow, accessory);
    // An unknown pid has to be ignored: no watch is left behind under it.
    watcher().watchWindow(4242, 4242); // nothing runs under it
    EXPECT_TRUE(watcher().isWatching(late)) << "watched with its first window";
    EXPECT_FALSE(watcher().isWatching(accessory));
    EXPECT_FALSE(watcher().isWatching(4242));

    // Runs out the changes caused by opening the windows, so that only the resizes are left to
    // compare.
    sim.runUntilIdle();
    reports.clear();
    sim.desktop().userResize(lateWindow, {0, 0, 420, 300});
    // Stays silent because watchWindow() does not take up an accessory application, even when it
    // is given one of its windows.
    sim.desktop().userResize(helperWindow, {0, 0, 420, 300});
    // Its application is watched, but this window was never passed to watchWindow(), so its resize
    // is not reported.
    sim.desktop().userResize(other, {0, 400, 420, 300});
    sim.runUntilIdle();
    EXPECT_THAT(reports, ElementsAre("resized " + text(lateWindow)));
}

TEST_F(Watcher, EventsReachTheRightCallback) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber focused = open(pid, {0, 0, 400, 300});
    const WindowNumber watched = open(pid, {500, 0, 400, 300});
    const WindowNumber unwatched = open(pid, {0, 400, 400, 300});
    watcher().start();
    watcher().watchWindow(focused, pid);
    watcher().watchWindow(watched, pid);
    // Puts the focus on a known window first, so that the later case focusing another one is a
    // real change.
    sim.desktop().focus(focused);
    sim.runUntilIdle();

    const std::string change = "change " + text(pid);
    const std::string destroyed = "destroyed " + text(pid);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> reports;
    };
    // The cases share one desktop and run in order, each starting from the frames and focus the
    // one before it left. Moving, adding or removing a case can change what later ones report.
    const Case cases[] = {
        {"window created",
         [&] {
             open(pid, {0, 0, 400, 300});
         },
         {change}},
        {"focus changed", [&] { sim.desktop().focus(watched); }, {change}},
        {"watched window resized",
         [&] {
             sim.desktop().userResize(watched, {500, 0, 420, 300});
         },
         {"resized " + text(watched)}},
        {"watched window moved, same size",
         [&] {
             // The case before left the window at 420 x 300, so only the origin differs here, from
             // (500, 0) to (520, 10). A frame with another size would be a resize instead.
             sim.desktop().userResize(watched, {520, 10, 420, 300});
         },
         {"moved " + text(watched)}},
        {"watched window moved by its application",
         [&] {
             sim.desktop().clientMove(watched, {540, 20});
         },
         {"moved " + text(watched)}},
        {"unwatched window moved by its application",
         [&] {
             sim.desktop().clientMove(unwatched, {10, 400});
         },
         {}},
        {"screens changed",
         [&] {
             sim.desktop().addScreen(sim::SimScreen{.frame = {1440, 0, 800, 600}});
         },
         {"screens"}},
        {"unwatched window resized",
         [&] {
             sim.desktop().userResize(unwatched, {0, 400, 420, 300});
         },
         {}},
        {"watched window closed while not focused",
         [&] {
             // Takes the focus away from the window about to close and runs out the change this
             // causes, so the reports hold only what the closing itself gives.
             sim.desktop().focus(unwatched);
             sim.runUntilIdle();
             reports.clear();
             sim.desktop().closeWindow(focused);
         },
         {change, destroyed}},
        {"a window closed that was never watched itself",
         [&] { sim.desktop().closeWindow(unwatched); },
         {change, change}}, // the application's next window takes the focus
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        c.act();
        // A callback made directly from within the act would already be in reports here.
        EXPECT_THAT(reports, IsEmpty()) << "callbacks come on a later turn of the main loop";
        sim.runUntilIdle();
        EXPECT_EQ(reports, c.reports);
    }
}

TEST_F(Watcher, TerminatedApplicationIsForgotten) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber w = open(pid, {0, 0, 400, 300});
    watcher().start();
    watcher().watchWindow(w, pid);
    ASSERT_TRUE(watcher().isWatching(pid));
    sim.runUntilIdle();
    reports.clear();

    sim.desktop().terminate(pid);
    sim.runUntilIdle();
    EXPECT_FALSE(watcher().isWatching(pid));
    EXPECT_THAT(reports, IsEmpty()) << "nothing for a terminated application or its windows";

    // The same process id comes back: nothing is reported until it is watched again.
    sim.desktop().addApp(*sim.desktop().app(pid));
    // The pid was watched before the termination, so a report here would mean the old watch had
    // outlived its application.
    open(pid, {0, 0, 400, 300});
    sim.runUntilIdle();
    EXPECT_THAT(reports, IsEmpty());
    watcher().watch(running(pid));
    open(pid, {0, 0, 400, 300});
    sim.runUntilIdle();
    // One change, for the window opened after watch(); the one opened before it is not reported
    // late.
    EXPECT_THAT(reports, ElementsAre("change " + text(pid)));
}

TEST_F(Watcher, EventOnItsWayToAnUnwatchedApplicationIsDropped) {
    const ProcessId pid = launch("com.example.editor");
    watcher().start();
    // Both the termination and the window's appearance are queued before either is handled;
    // the termination forgets the application first.
    sim.desktop().terminate(pid);
    // Back under the same pid, so the window's event carries a number that was watched when
    // start() ran. Only forgetting it at the termination keeps the event out.
    sim.desktop().addApp(*sim.desktop().app(pid));
    open(pid, {0, 0, 400, 300});
    sim.runUntilIdle();
    EXPECT_THAT(reports, IsEmpty());
}

TEST_F(Watcher, GoneWatcherLeavesNothingInstalled) {
    const ProcessId pid = launch("com.example.editor");
    // This watcher stays alive, which is why the subscriber counts below are 1 and not 0, and why
    // one change is still reported.
    watcher().start();
    auto gone = std::make_unique<AppWatcher>(sim.windowSystem(), sim.workspace());
    gone->onChange = [](ProcessId) { FAIL() << "a gone watcher reported a change"; };
    gone->start();
    open(pid, {0, 0, 400, 300}); // queued for both watchers
    gone.reset();
    // Counted before the main loop turns, so the subscriptions have to end with the destructor
    // itself and not on a later turn.
    EXPECT_EQ(sim.workspace().subscriberCount(sim::SimEvent::Kind::applicationTerminated), 1u);
    EXPECT_EQ(sim.windowSystem().subscriberCount(), 1u);
    // Delivers the event that was queued while both watchers existed; the destroyed one must not
    // be called for it.
    sim.runUntilIdle();
    EXPECT_THAT(reports, ElementsAre("change " + text(pid)));
}

} // namespace
} // namespace vesk::test
