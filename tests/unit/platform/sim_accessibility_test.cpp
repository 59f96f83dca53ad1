// The simulated accessibility interface: reads, writes with the platform's behaviour, hangs,
// observers and the record of calls.
#include "platform/sim/sim_platform.h"

#include <limits>

#include <gtest/gtest.h>

namespace vesk::sim {
namespace {

// Process id of the application that SetUp adds. The other ids in these tests, such as 7 and 4242,
// belong to no application.
constexpr ProcessId editor = 501;

class SimAccessibilityTest : public ::testing::Test {
protected:
    // Must stay the first member: desktop and ax are references obtained from it, and members are
    // initialised in the order they are declared.
    SimPlatform sim;
    SimDesktop& desktop = sim.desktop();
    Accessibility& ax = sim.accessibility();
    WindowNumber window = 0;

    // Gives each test one screen, one application and one window at 100,100 of 800 x 600. Many
    // expectations compare against this frame, and the minimum size of 300 x 200 shows up in the
    // resize tests.
    void SetUp() override {
        desktop.addScreen({.frame = {0, 0, 1440, 900}});
        desktop.addApp({.pid = editor, .bundleIdentifier = "com.example.editor", .name = "Editor"});
        window = desktop.addWindow({.owner = editor,
                                    .title = "notes.txt",
                                    .frame = {100, 100, 800, 600},
                                    .minimumSize = {300, 200}});
    }

    // Builds a new element on each call, so the comparisons with elements from the interface rely
    // on equality by content.
    Element element() const { return windowElement(editor, window); }

    struct Notice {
        Element element;
        // Owns its text, because the callback receives a string_view that need not outlive the
        // call.
        std::string name;
        friend bool operator==(const Notice&, const Notice&) = default;
    };

    /// An observer of the editor registered for the given notifications on the given elements.
    std::unique_ptr<AxObserver>
    observe(std::vector<Notice>& seen,
            const std::vector<std::pair<Element, std::string_view>>& on) {
        // The callback keeps a reference to seen, so the vector must outlive the observer. The
        // tests declare the vector first for that reason.
        auto observer = ax.createObserver(
            editor, [&seen](const AxObserver&, const Element& e, std::string_view name) {
                seen.push_back({e, std::string(name)});
            });
        for (const auto& [target, name] : on) {
            EXPECT_EQ(observer->addNotification(target, name), ax::success) << name;
        }
        return observer;
    }
};

TEST_F(SimAccessibilityTest, ReadsWindowsAndTheirAttributes) {
    WindowNumber sheet = desktop.addWindow(
        {.owner = editor, .subrole = std::string(ax::sheet), .frame = {0, 0, 10, 10}});
    // Added last and left out of the application's list, yet its number can still be read through
    // an element built by hand.
    WindowNumber hidden =
        desktop.addWindow({.owner = editor, .frame = {0, 0, 10, 10}, .inAccessibilityList = false});
    Element app = ax.application(editor);

    AxResult windows = ax.copyAttribute(app, ax::windows);
    ASSERT_TRUE(windows.ok());
    // Front to back; a window missing from the application's list is not there.
    EXPECT_EQ(windows.value, Value(Value::Array{windowElement(editor, sheet), element()}));
    EXPECT_EQ(ax.windowNumber(windows.value.at(0).asElement().value()), sheet);
    EXPECT_EQ(ax.windowNumber(windowElement(editor, hidden)), hidden);

    EXPECT_EQ(ax.copyAttribute(element(), ax::subrole).value, Value(ax::standardWindow));
    EXPECT_EQ(ax.copyAttribute(windowElement(editor, sheet), ax::subrole).value, Value(ax::sheet));
    EXPECT_EQ(ax.copyAttribute(element(), ax::title).value, Value("notes.txt"));
    EXPECT_EQ(ax.copyAttribute(element(), ax::position).value, Value(Point{100, 100}));
    EXPECT_EQ(ax.copyAttribute(element(), ax::size).value, Value(Size{800, 600}));
    // The two windows added after it have not taken the focus.
    EXPECT_EQ(ax.copyAttribute(app, ax::focusedWindow).value, Value(element()));
    EXPECT_EQ(ax.copyAttribute(element(), "AXNoSuchThing").status, ax::attributeUnsupported);

    // An attribute that exists but has nothing to give answers noValue, unlike the unknown name
    // above, which is unsupported. A window number that cannot be read comes back as nullopt.
    desktop.editWindow(window, [](SimWindow& w) {
        w.title.reset();
        w.subrole.reset();
        w.numberReadable = false;
    });
    EXPECT_EQ(ax.copyAttribute(element(), ax::title).status, ax::noValue);
    EXPECT_EQ(ax.copyAttribute(element(), ax::subrole).status, ax::noValue);
    EXPECT_EQ(ax.windowNumber(element()), std::nullopt);
}

TEST_F(SimAccessibilityTest, SizeWritesFollowTheApplicationsRules) {
    struct Case {
        const char* what;
        Size minimum;
        Size increment;
        Size requested;
        Size expected;
    };
    // With an increment, sizes are the minimum plus whole cells. Asking for a width of 500 with
    // minimum 20 and step 7 leaves room for 68 cells, so 20 + 476 = 496; a height of 400 gives 30
    // + 28 * 13 = 394. An empty increment means no snapping.
    const Case cases[] = {
        {"taken as asked", {300, 200}, {}, {500, 400}, {500, 400}},
        {"minimum width wins", {300, 200}, {}, {200, 400}, {300, 400}},
        {"minimum in both", {300, 200}, {}, {10, 10}, {300, 200}},
        {"cells snap down", {20, 30}, {7, 13}, {500, 400}, {496, 394}},
        {"exact cells kept", {20, 30}, {7, 13}, {496, 394}, {496, 394}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one window, so the frame is reset each time, or a case would start from
        // the size the previous one left.
        desktop.editWindow(window, [&](SimWindow& w) {
            w.frame = {100, 100, 800, 600};
            w.minimumSize = c.minimum;
            w.sizeIncrement = c.increment;
        });
        EXPECT_EQ(ax.setAttribute(element(), ax::size, c.requested), ax::success);
        // The top-left corner stays where it was.
        EXPECT_EQ(desktop.frame(window), Rect(Point{100, 100}, c.expected));
    }
}

TEST_F(SimAccessibilityTest, RefusedAndMalformedWritesLeaveTheWindowAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        bool refusesMove;
        bool refusesResize;
        // What a refusing window answers. With success the write is refused silently, and the
        // caller can learn this only by reading the frame again.
        AxStatus refusal;
        std::string_view attribute;
        Value value;
        AxStatus expected;
    };
    const Case cases[] = {
        {"refused move", true, false, ax::failure, ax::position, Point{5, 5}, ax::failure},
        {"silently refused move", true, false, ax::success, ax::position, Point{5, 5}, ax::success},
        {"refused resize", false, true, ax::cannotComplete, ax::size, Size{400, 400},
         ax::cannotComplete},
        {"size given for position", false, false, ax::failure, ax::position, Size{5, 5},
         ax::illegalArgument},
        {"position not a number", false, false, ax::failure, ax::position, Point{nan, 5},
         ax::illegalArgument},
        {"negative size", false, false, ax::failure, ax::size, Size{-5, 400}, ax::illegalArgument},
        {"read-only attribute", false, false, ax::failure, ax::title, "x",
         ax::attributeUnsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets both flags for each case, so a refusal from one case does not carry over to the
        // next.
        desktop.editWindow(window, [&](SimWindow& w) {
            w.refusesMove = c.refusesMove;
            w.refusesResize = c.refusesResize;
            w.refusalStatus = c.refusal;
        });
        EXPECT_EQ(ax.setAttribute(element(), c.attribute, c.value), c.expected);
        EXPECT_EQ(desktop.frame(window), Rect(100, 100, 800, 600));
    }
}

TEST_F(SimAccessibilityTest, MovePolicyDecidesWhereAMovedWindowEndsUp) {
    // A window manager that keeps 15 points of every window on a 1440 x 900 screen.
    desktop.setMovePolicy([](const SimWindow& w, Point p) {
        // For the 600-point-high window the limits are x = 1425 and y = 900 - 600 + 15 = 315, so
        // the request for 1439,899 ends at 1425,315. The policy caps only the right and bottom
        // side.
        return Point{std::min(p.x, 1440.0 - 15), std::min(p.y, 900.0 - w.frame.height + 15)};
    });
    // The write reports success although the window ended up elsewhere; reading the position back
    // shows the real place.
    EXPECT_EQ(ax.setAttribute(element(), ax::position, Point{1439, 899}), ax::success);
    EXPECT_EQ(ax.copyAttribute(element(), ax::position).value, Value(Point{1425, 315}));
}

TEST_F(SimAccessibilityTest, ResizeNotificationsFollowSizeChangesOnTheMainQueue) {
    std::vector<Notice> seen;
    auto observer = observe(seen, {{element(), ax::resized}, {element(), ax::uiElementDestroyed}});

    // Neither a move nor a size write that changes nothing counts as a resize, so the queue has
    // nothing to deliver.
    ax.setAttribute(element(), ax::position, Point{0, 0});
    ax.setAttribute(element(), ax::size, Size{800, 600}); // unchanged
    sim.runUntilIdle();
    EXPECT_TRUE(seen.empty());

    ax.setAttribute(element(), ax::size, Size{700, 500});
    EXPECT_TRUE(seen.empty()); // delivered on the next turn of the main loop
    sim.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<Notice>{{element(), std::string(ax::resized)}}));

    // The window becomes 300 x 200 instead of 100 x 100. That still differs from 700 x 500, so a
    // resize notification is raised.
    desktop.userResize(window, {0, 0, 100, 100}); // the minimum size holds
    desktop.closeWindow(window);
    sim.runUntilIdle();
    EXPECT_EQ(desktop.window(window), std::nullopt);
    EXPECT_EQ(seen, (std::vector<Notice>{{element(), std::string(ax::resized)},
                                         {element(), std::string(ax::resized)},
                                         {element(), std::string(ax::uiElementDestroyed)}}));
    // The application is still running, so the error says that the element is gone. A terminated
    // application gives cannotComplete instead.
    EXPECT_EQ(ax.copyAttribute(element(), ax::size).status, ax::invalidUIElement);
}

TEST_F(SimAccessibilityTest, ApplicationNotificationsAndFocus) {
    std::vector<Notice> seen;
    Element app = ax.application(editor);
    // Both registrations are on the application, but the notices carry the window concerned.
    auto observer = observe(seen, {{app, ax::windowCreated}, {app, ax::focusedWindowChanged}});
    WindowNumber second = desktop.addWindow({.owner = editor, .frame = {0, 0, 400, 300}});
    ax.setAttribute(windowElement(editor, second), ax::main, true);
    // Repeating the write changes no focus, and the expected list accordingly holds a single focus
    // notice.
    ax.setAttribute(windowElement(editor, second), ax::main, true); // already focused
    sim.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<Notice>{
                        {windowElement(editor, second), std::string(ax::windowCreated)},
                        {windowElement(editor, second), std::string(ax::focusedWindowChanged)}}));
    EXPECT_EQ(ax.copyAttribute(app, ax::focusedWindow).value, Value(windowElement(editor, second)));
    EXPECT_EQ(ax.copyAttribute(windowElement(editor, second), ax::main).value, Value(true));
}

TEST_F(SimAccessibilityTest, ObserverRulesAndLifetime) {
    std::vector<Notice> seen;
    Element app = ax.application(editor);
    auto observer = observe(seen, {{element(), ax::resized}});
    EXPECT_EQ(observer->pid(), editor);
    EXPECT_EQ(observer->addNotification(element(), ax::resized), ax::notificationAlreadyRegistered);
    // An observer serves one process, so an element of another one is an invalid argument.
    EXPECT_EQ(observer->addNotification(ax.application(7), ax::windowCreated), ax::illegalArgument);
    desktop.editApp(editor, [](SimApp& a) { a.refusedNotifications.insert("AXWindowCreated"); });
    EXPECT_EQ(observer->addNotification(app, ax::windowCreated), ax::notificationUnsupported);
    EXPECT_EQ(sim.accessibility().observerCount(editor), 1u);
    // The three refused registrations have left no trace; only the first is on record.
    EXPECT_EQ(sim.accessibility().registrations(editor),
              (std::vector<std::pair<Element, std::string>>{{element(), "AXResized"}}));

    // A notification raised before the observer goes away is not delivered after it went.
    desktop.userResize(window, {0, 0, 500, 500});
    // The resize notification is already waiting when the observer is destroyed. Delivering it
    // would call back into an object that no longer exists.
    observer.reset();
    sim.runUntilIdle();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(sim.accessibility().observerCount(editor), 0u);

    desktop.editApp(editor, [](SimApp& a) { a.refusesObservers = true; });
    EXPECT_EQ(ax.createObserver(editor, [](const AxObserver&, const Element&, std::string_view) {}),
              nullptr);
    // An unknown process id gives a null observer, the same as an application that refuses
    // observers.
    EXPECT_EQ(ax.createObserver(4242, [](const AxObserver&, const Element&, std::string_view) {}),
              nullptr);
}

TEST_F(SimAccessibilityTest, HungApplicationCallsTakeTheTimeoutAndFail) {
    // Set on the system-wide element, the timeout applies to applications without one of their
    // own.
    ax.setMessagingTimeout(ax.systemWide(), 0.3);
    desktop.setHung(editor, true);
    const double start = sim.now();
    EXPECT_EQ(ax.copyAttribute(ax.application(editor), ax::windows).status, ax::cannotComplete);
    // The hung call costs the caller its full timeout in simulated time. The tolerance absorbs
    // rounding from adding the seconds.
    EXPECT_NEAR(sim.now(), start + 0.3, 1e-9);

    // On the writer queue, only the queue's clock moves.
    auto writer = sim.dispatch().serialQueue("com.halvorin.vesk.ax");
    AxStatus status = ax::success;
    // The job writes to status by reference, so the queue has to be drained before status is read
    // or goes out of scope.
    writer->async([&] { status = ax.setAttribute(element(), ax::position, Point{1, 1}); });
    sim.drainQueues();
    EXPECT_EQ(status, ax::cannotComplete);
    EXPECT_NEAR(sim.now(), start + 0.3, 1e-9);
    // The job starts when the main clock stands at start + 0.3 and waits another 0.3 on its own
    // clock, while the main clock stays put.
    EXPECT_NEAR(static_cast<SimSerialQueue*>(writer.get())->time(), start + 0.6, 1e-9);
    EXPECT_EQ(desktop.frame(window), Rect(100, 100, 800, 600));

    // A per-application timeout overrides the process-wide one; an answering app costs nothing.
    ax.setMessagingTimeout(ax.application(editor), 1.0);
    ax.windowNumber(element());
    // The application's own second is added to the earlier 0.3, and the process-wide 0.3 is not
    // added on top.
    EXPECT_NEAR(sim.now(), start + 1.3, 1e-9);
    desktop.setHung(editor, false);
    EXPECT_EQ(ax.windowNumber(element()), window);
    EXPECT_NEAR(sim.now(), start + 1.3, 1e-9);
}

TEST_F(SimAccessibilityTest, UntrustedAndGoneApplicationsFail) {
    desktop.setTrusted(false);
    EXPECT_FALSE(ax.isProcessTrusted(false));
    EXPECT_FALSE(ax.isProcessTrusted(true));
    // Only the call that passed true asked the user; the one with false just reported the state.
    EXPECT_EQ(desktop.trustPrompts(), 1);
    EXPECT_EQ(ax.copyAttribute(element(), ax::size).status, ax::apiDisabled);
    EXPECT_EQ(ax.setAttribute(element(), ax::size, Size{400, 400}), ax::apiDisabled);
    desktop.setTrusted(true);
    EXPECT_TRUE(ax.isProcessTrusted(true));
    // Once trust is granted, a call that may prompt has no reason to, so the count stays at one.
    EXPECT_EQ(desktop.trustPrompts(), 1);

    EXPECT_EQ(ax.copyAttribute(ax.application(4242), ax::windows).status, ax::cannotComplete);
    // Three different failures: an unknown process cannot complete, an empty element is an illegal
    // argument, and a terminated application cannot complete even for a window that was valid
    // before.
    EXPECT_EQ(ax.copyAttribute(Element{}, ax::windows).status, ax::illegalArgument);
    desktop.terminate(editor);
    EXPECT_EQ(ax.copyAttribute(element(), ax::size).status, ax::cannotComplete);
}

TEST_F(SimAccessibilityTest, FocusWritesRaiseAndActivate) {
    desktop.addApp({.pid = 600, .name = "Other"});
    WindowNumber other = desktop.addWindow({.owner = 600, .frame = {0, 0, 400, 300}});
    WindowNumber second = desktop.addWindow({.owner = editor, .frame = {0, 0, 400, 300}});
    // Puts the other application on top, so the editor's windows start behind it with the target
    // window last.
    desktop.raise(other);
    ASSERT_EQ(desktop.stacking(), (std::vector<WindowNumber>{other, second, window}));

    std::vector<ProcessId> activated;
    auto subscription = sim.workspace().onApplicationActivated(
        [&](const RunningApplication& app) { activated.push_back(app.pid); });
    // Raising, making main and bringing the application forward are separate requests, made in the
    // order that leaves the chosen window on top of its siblings.
    EXPECT_EQ(ax.performAction(element(), ax::raise), ax::success);
    EXPECT_EQ(ax.setAttribute(element(), ax::main, true), ax::success);
    EXPECT_EQ(ax.setAttribute(ax.application(editor), ax::frontmost, true), ax::success);
    EXPECT_EQ(ax.performAction(element(), "AXPress"), ax::actionUnsupported);
    // The application's windows come forward together, the raised one first.
    EXPECT_EQ(desktop.stacking(), (std::vector<WindowNumber>{window, second, other}));
    EXPECT_EQ(desktop.frontmost(), editor);
    sim.runUntilIdle();
    // The three requests together cause one activation, and it arrives once the main loop has run.
    EXPECT_EQ(activated, (std::vector<ProcessId>{editor}));
}

TEST_F(SimAccessibilityTest, RecordsCallsInOrderWithTheirContext) {
    auto writer = sim.dispatch().serialQueue("com.halvorin.vesk.ax");
    // Makes the write fail, to show that refused calls are recorded along with their status.
    desktop.editWindow(window, [](SimWindow& w) { w.refusesMove = true; });
    writer->async([&] {
        ax.setAttribute(element(), ax::position, Point{1439, 899});
        writer->sleep(0.15);
        ax.performAction(element(), ax::raise);
    });
    // Runs at once on the main context, while the job queued before it waits for drainQueues. That
    // is why the read is first in the record.
    ax.copyAttribute(element(), ax::size);
    sim.drainQueues();
    const double t = sim.now();
    // The list holds writes and actions but no reads. The sleep moves the queue's clock, so the
    // raise is stamped 0.15 later than the write although the main clock still shows t.
    EXPECT_EQ(sim.accessibility().writes(),
              (std::vector<AxCall>{
                  {AxCall::Kind::write, t, "com.halvorin.vesk.ax", element(), "AXPosition",
                   Point{1439, 899}, ax::failure},
                  {AxCall::Kind::action, t + 0.15, "com.halvorin.vesk.ax", element(), "AXRaise",
                   Value(), ax::success},
              }));
    // The full record adds the read, and its value is the one that was returned, not one that was
    // sent.
    std::vector<AxCall> calls = sim.accessibility().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, AxCall::Kind::read);
    EXPECT_EQ(calls[0].context, "main");
    EXPECT_EQ(calls[0].value, Value(Size{800, 600}));
    sim.accessibility().clearCalls();
    EXPECT_TRUE(sim.accessibility().calls().empty());
}

TEST_F(SimAccessibilityTest, ThreadedWriterAndMainReadsShareTheDesktop) {
    sim.dispatch().setRealThreads(true);
    auto writer = sim.dispatch().serialQueue("com.halvorin.vesk.ax");
    for (int i = 0; i < 200; ++i) {
        // The index is captured by value, because the loop moves on while the job may still be
        // waiting on the other thread.
        writer->async([&, i] {
            ax.setAttribute(element(), ax::position, Point{double(i), 0});
            ax.setAttribute(element(), ax::size, Size{400.0 + i, 300});
        });
        // Runs alongside the writer. The result is not checked, since it depends on how far the
        // writer has got.
        ax.copyAttribute(element(), ax::size);
    }
    // The queue runs its jobs in order, so waiting for an empty job means that the 200 before it
    // have finished. Without this the checks below would race with the writer.
    writer->sync([] {});
    // The last job has i = 199, giving x = 199 and a width of 400 + 199 = 599. Both sizes are
    // above the window's minimum, so nothing is clamped. Two writes in each of 200 jobs make 400.
    EXPECT_EQ(desktop.frame(window), Rect(199, 0, 599, 300));
    EXPECT_EQ(sim.accessibility().writes().size(), 400u);
}

} // namespace
} // namespace vesk::sim
