// AppWatcher: which applications get an observer, what is registered where, and how each
// notification reaches onChange or onResize.
#include "unit/windowsystem/bridge_fixture.h"
#include "windowsystem/app_watcher.h"

#include <algorithm>

#include <gmock/gmock.h>

namespace vesk::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using Registration = std::pair<Element, std::string>;

// Observes applications of the simulated desktop through one watcher and records what it reports.
// Tests change the desktop, let the main loop turn, and compare the recorded process ids and
// resized windows, or ask the simulated accessibility layer which observers and registrations
// exist. The watcher is made on first use with both callbacks already set, and is destroyed before
// the desktop it observes. Since notifications are queued, a test has to run the loop before it
// can expect a callback.
class Watcher : public BridgeTest {
protected:
    // Drops the watcher while the simulated desktop in the base class and the vectors its
    // callbacks write to still exist.
    ~Watcher() override { watcher_.reset(); }

    AppWatcher& watcher() {
        if (!watcher_) {
            watcher_ = std::make_unique<AppWatcher>(sim.accessibility(), sim.workspace());
            watcher_->onChange = [this](ProcessId pid) { changes.push_back(pid); };
            watcher_->onResize = [this](const Element& e) { resizes.push_back(e); };
        }
        return *watcher_;
    }

    // The process must be running, since the lookup is dereferenced unchecked.
    RunningApplication running(ProcessId pid) { return *sim.workspace().application(pid); }

    // Counts attempts, including those the application refused, so it can exceed the number of
    // live observers. That difference is how the retry test sees a second try.
    int observersCreated(ProcessId pid) {
        auto calls = sim.accessibility().calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) {
            return c.kind == sim::AxCall::Kind::createObserver &&
                   c.element == sim::applicationElement(pid);
        }));
    }

    // Compared as a list, so the order counts: window creation is registered before focus change.
    std::vector<Registration> applicationLevel(ProcessId pid) {
        return {{sim::applicationElement(pid), std::string(ax::windowCreated)},
                {sim::applicationElement(pid), std::string(ax::focusedWindowChanged)}};
    }

    std::vector<ProcessId> changes;
    std::vector<Element> resizes;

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
    // The applications are launched first, so this covers those already running at the start.
    watcher().start();
    for (std::size_t i = 0; i < pids.size(); ++i) {
        SCOPED_TRACE(static_cast<int>(cases[i].policy));
        EXPECT_EQ(watcher().isWatching(pids[i]), cases[i].watched);
        EXPECT_EQ(sim.accessibility().observerCount(pids[i]), cases[i].watched ? 1u : 0u);
        // The call record is checked as well as the live count: for an application that is not
        // regular, an observer must not even be attempted, rather than made and dropped again.
        EXPECT_EQ(observersCreated(pids[i]), cases[i].watched ? 1 : 0);
        if (cases[i].watched) {
            EXPECT_EQ(sim.accessibility().registrations(pids[i]), applicationLevel(pids[i]));
        }
    }
}

TEST_F(Watcher, WatchingTwiceKeepsOneObserver) {
    const ProcessId pid = launch("com.example.editor");
    watcher().watch(running(pid));
    watcher().watch(running(pid));
    EXPECT_EQ(sim.accessibility().observerCount(pid), 1u);
    EXPECT_EQ(observersCreated(pid), 1);
}

TEST_F(Watcher, ApplicationThatAcceptsNoNotificationIsRetried) {
    struct Case {
        const char* name;
        std::function<void(sim::SimApp&)> refuse;
        bool watched;
    };
    const Case cases[] = {
        {"refuses observers", [](auto& app) { app.refusesObservers = true; }, false},
        {"refuses window creation only",
         [](auto& app) { app.refusedNotifications = {std::string(ax::windowCreated)}; }, true},
        {"refuses both notifications",
         [](auto& app) {
             app.refusedNotifications = {std::string(ax::windowCreated),
                                         std::string(ax::focusedWindowChanged)};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row launches another process, so an observer left from one row cannot count for the
        // next.
        const ProcessId pid = launch("com.example.stubborn");
        sim.desktop().editApp(pid, c.refuse);
        watcher().watch(running(pid));
        // One accepted notification is enough to keep the application watched; only when both are
        // refused is the observer given up.
        EXPECT_EQ(watcher().isWatching(pid), c.watched);
        EXPECT_EQ(sim.accessibility().observerCount(pid), c.watched ? 1u : 0u)
            << "an observer that registered nothing is dropped";

        // The application now accepts everything, so the second watch call can fail only if the
        // first left the process marked as watched.
        sim.desktop().editApp(pid, [](auto& app) {
            app.refusesObservers = false;
            app.refusedNotifications.clear();
        });
        watcher().watch(running(pid));
        EXPECT_TRUE(watcher().isWatching(pid));
        // A row that was watched stays at one attempt, because its second call changes nothing. A
        // row that was not goes from one to two.
        EXPECT_EQ(observersCreated(pid), c.watched ? 1 : 2) << "tried again only when unwatched";
    }
}

TEST_F(Watcher, WatchWindowRegistersDestructionAndResizing) {
    watcher().start();
    const ProcessId late = launch("com.example.late"); // launched after start
    const ProcessId accessory = launch("com.example.helper", ActivationPolicy::accessory);
    const WindowNumber lateWindow = open(late, {0, 0, 400, 300});
    const WindowNumber helperWindow = open(accessory, {0, 0, 400, 300});

    // The application was never passed to watch here, yet its own two registrations are expected
    // ahead of the window's two: watching a window also watches its application.
    watcher().watchWindow(sim::windowElement(late, lateWindow), late);
    // Asking for a window does not get round the policy: an accessory application stays unwatched
    // and its window gets no registration.
    watcher().watchWindow(sim::windowElement(accessory, helperWindow), accessory);
    watcher().watchWindow(sim::windowElement(4242, 1), 4242); // nothing runs under it

    std::vector<Registration> expected = applicationLevel(late);
    expected.emplace_back(sim::windowElement(late, lateWindow), ax::uiElementDestroyed);
    expected.emplace_back(sim::windowElement(late, lateWindow), ax::resized);
    EXPECT_EQ(sim.accessibility().registrations(late), expected);
    EXPECT_FALSE(watcher().isWatching(accessory));
    EXPECT_THAT(sim.accessibility().registrations(accessory), IsEmpty());
    EXPECT_FALSE(watcher().isWatching(4242));
}

TEST_F(Watcher, NotificationsReachTheRightCallback) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber focused = open(pid, {0, 0, 400, 300});
    const WindowNumber watched = open(pid, {500, 0, 400, 300});
    const WindowNumber unwatched = open(pid, {0, 400, 400, 300});
    watcher().start();
    watcher().watchWindow(sim::windowElement(pid, focused), pid);
    watcher().watchWindow(sim::windowElement(pid, watched), pid);
    // Settles the focus and throws away the reports of the setup, so that the first row sees only
    // its own event.
    sim.desktop().focus(focused);
    sim.runUntilIdle();
    changes.clear();

    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<ProcessId> changes;
        std::vector<Element> resizes;
    };
    // The rows share one desktop and run in order, each starting from the state the last one left,
    // so they cannot be moved freely.
    const Case cases[] = {
        {"window created",
         [&] {
             open(pid, {0, 0, 400, 300});
         },
         {pid},
         {}},
        {"focus changed", [&] { sim.desktop().focus(watched); }, {pid}, {}},
        {"watched window resized",
         [&] {
             sim.desktop().userResize(watched, {500, 0, 420, 300});
         },
         {},
         {sim::windowElement(pid, watched)}},
        {"watched window moved, same size",
         [&] {
             // The width is already 420 from the row before and only the origin changes. Restoring
             // 400 here would turn the move into a resize.
             sim.desktop().userResize(watched, {520, 10, 420, 300});
         },
         {},
         {}},
        {"unwatched window resized",
         [&] {
             sim.desktop().userResize(unwatched, {0, 400, 420, 300});
         },
         {},
         {}},
        {"watched window closed while not focused",
         [&] {
             // Despite its name, the window called focused must not hold the focus when it closes,
             // or the focus change could account for the report. Focus is moved away, that event
             // is run and its report cleared, so only the destruction is left.
             sim.desktop().focus(unwatched);
             sim.runUntilIdle();
             changes.clear();
             sim.desktop().closeWindow(focused);
         },
         {pid},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changes.clear();
        resizes.clear();
        c.act();
        // Checked before the loop runs, because a callback made directly from the action would
        // give the same final lists and pass unnoticed.
        EXPECT_THAT(changes, IsEmpty()) << "callbacks come on a later turn of the main loop";
        sim.runUntilIdle();
        EXPECT_EQ(changes, c.changes);
        // Both lists are compared in each row, so an event that reaches the wrong callback fails
        // even if it also reaches the right one.
        EXPECT_EQ(resizes, c.resizes);
    }
}

TEST_F(Watcher, TerminatedApplicationIsForgotten) {
    const ProcessId pid = launch("com.example.editor");
    watcher().start();
    ASSERT_TRUE(watcher().isWatching(pid));

    sim.desktop().terminate(pid);
    sim.runUntilIdle();
    EXPECT_FALSE(watcher().isWatching(pid));
    EXPECT_EQ(sim.accessibility().observerCount(pid), 0u);
    EXPECT_THAT(changes, IsEmpty()) << "no callback for a terminated application";

    // The same process id comes back: nothing is reported until it is watched again.
    sim.desktop().addApp(*sim.desktop().app(pid));
    open(pid, {0, 0, 400, 300});
    sim.runUntilIdle();
    EXPECT_THAT(changes, IsEmpty());
    watcher().watch(running(pid));
    open(pid, {0, 0, 400, 300});
    sim.runUntilIdle();
    // Exactly one report: the window opened before watching began again is not reported
    // afterwards.
    EXPECT_THAT(changes, ElementsAre(pid));
}

TEST_F(Watcher, NotificationOnItsWayToAnUnwatchedApplicationIsDropped) {
    const ProcessId pid = launch("com.example.editor");
    watcher().start();
    // Both the window's creation and the termination are queued before either is handled; the
    // termination drops the observer first.
    sim.desktop().terminate(pid);
    // With the same id running again, the creation event matches the old observer by process id,
    // so only the dropping of that observer can keep it silent.
    sim.desktop().addApp(*sim.desktop().app(pid));
    open(pid, {0, 0, 400, 300});
    sim.runUntilIdle();
    EXPECT_THAT(changes, IsEmpty());
}

TEST_F(Watcher, GoneWatcherLeavesNothingInstalled) {
    const ProcessId pid = launch("com.example.editor");
    watcher().start();
    // A second watcher on the same application and workspace, so that anything it leaves behind
    // shows up as a count of 2 below.
    auto gone = std::make_unique<AppWatcher>(sim.accessibility(), sim.workspace());
    gone->onChange = [](ProcessId) { FAIL() << "a gone watcher reported a change"; };
    gone->start();
    open(pid, {0, 0, 400, 300}); // queued for both watchers
    // Destroyed after the creation was queued and before it is delivered, so the pending
    // notification finds its receiver gone.
    gone.reset();
    // The one subscriber left is the fixture's own watcher; removing the other must not take this
    // one with it.
    EXPECT_EQ(sim.workspace().subscriberCount(sim::SimEvent::Kind::applicationTerminated), 1u);
    EXPECT_EQ(sim.accessibility().observerCount(pid), 1u);
    sim.runUntilIdle();
    sim.desktop().terminate(pid);
    sim.runUntilIdle();
    // The surviving watcher reports the queued creation once, and the termination adds nothing.
    EXPECT_THAT(changes, ElementsAre(pid));
}

} // namespace
} // namespace vesk::test
