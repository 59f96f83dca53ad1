// The simulated workspace, log and preferences.
#include "platform/formatted.h"
#include "platform/sim/sim_platform.h"

#include <gtest/gtest.h>

namespace vesk::sim {
namespace {

// Checks the simulated workspace, log and preferences store. The workspace tests change the
// desktop directly, then run the simulation until idle, because notifications are delivered by the
// main loop and not by the call that causes them. Callbacks write to locals of the test, and each
// subscription object is kept for as long as delivery is wanted. The log and preferences tests
// need no desktop and do without the fixture.
class SimWorkspaceTest : public ::testing::Test {
protected:
    SimPlatform sim;
    SimDesktop& desktop = sim.desktop();
    Workspace& workspace = sim.workspace();
};

TEST_F(SimWorkspaceTest, RunningApplicationsAndTermination) {
    desktop.addApp({.pid = 10, .applicationId = "com.example.a", .icon = Image{7}});
    // Added without an application id, which the workspace reports as an empty optional and not as
    // empty text.
    desktop.addApp({.pid = 11, .activationPolicy = ActivationPolicy::accessory});
    WindowNumber w = desktop.addWindow({.owner = 10, .frame = {0, 0, 300, 200}});
    desktop.activate(10);

    std::vector<RunningApplication> terminated;
    auto subscription = workspace.onApplicationTerminated(
        [&](const RunningApplication& app) { terminated.push_back(app); });

    ASSERT_EQ(workspace.runningApplications().size(), 2u);
    EXPECT_EQ(
        workspace.application(10),
        (RunningApplication{10, "com.example.a", ActivationPolicy::regular, false, Image{7}}));
    EXPECT_EQ(workspace.application(11)->applicationId, std::nullopt);
    EXPECT_EQ(workspace.activeApplication()->pid, 10);
    EXPECT_EQ(workspace.currentProcessId(), desktop.ownPid());

    desktop.terminate(10);
    EXPECT_TRUE(terminated.empty()); // delivered on the main queue
    sim.runUntilIdle();
    ASSERT_EQ(terminated.size(), 1u);
    // The callback gets its own description of the application, already marked as terminated. It
    // is needed because a lookup by process id finds nothing any more.
    EXPECT_TRUE(terminated[0].terminated);
    EXPECT_EQ(terminated[0].pid, 10);
    EXPECT_EQ(workspace.application(10), std::nullopt);
    EXPECT_EQ(workspace.runningApplications().size(), 1u);
    EXPECT_EQ(workspace.activeApplication(), std::nullopt);
    // Terminating an application takes its windows off the desktop as well.
    EXPECT_EQ(desktop.window(w), std::nullopt);
}

TEST_F(SimWorkspaceTest, SubscriptionsDeliverUntilCancelled) {
    desktop.addScreen({.frame = {0, 0, 1440, 900}});
    // The screen just added has display number 1, which the calls to switch spaces use too.
    SpaceId second = desktop.addSpace(1);
    int spaceChanges = 0;
    int wakes = 0;
    auto spaces = workspace.onActiveSpaceChanged([&] { ++spaceChanges; });
    auto wake = workspace.onDidWake([&] { ++wakes; });
    EXPECT_EQ(sim.workspace().subscriberCount(SimEvent::Kind::activeSpaceChanged), 1u);

    desktop.switchSpace(1, second);
    desktop.wake();
    sim.runUntilIdle();
    EXPECT_EQ(spaceChanges, 1);
    EXPECT_EQ(wakes, 1);

    // An event raised before cancelling is not delivered after it.
    desktop.wake();
    // The second wake is already waiting for the main loop at this point. Cancelling has to stop
    // that delivery as well, so the count stays at 1.
    wake.cancel();
    EXPECT_FALSE(wake.isActive());
    sim.runUntilIdle();
    EXPECT_EQ(wakes, 1);
    {
        // Moving hands the live subscription over to the inner object. When the block ends that
        // object is destroyed and the subscription with it, although the outer variable still
        // exists.
        Subscription moved = std::move(spaces);
        EXPECT_TRUE(moved.isActive());
    }
    // Goes back to the first space, a real change that a live subscriber would have counted.
    desktop.switchSpace(1, desktop.spacesOf(1).front().id);
    sim.runUntilIdle();
    EXPECT_EQ(spaceChanges, 1);
    EXPECT_EQ(sim.workspace().subscriberCount(SimEvent::Kind::activeSpaceChanged), 0u);
}

TEST_F(SimWorkspaceTest, ActivationIsReportedOnlyWhenItChanges) {
    desktop.addApp({.pid = 10});
    std::vector<ProcessId> activated;
    auto subscription = workspace.onApplicationActivated(
        [&](const RunningApplication& app) { activated.push_back(app.pid); });
    desktop.activate(10);
    // The application is already active, so this raises nothing. The unknown process id below
    // raises nothing either, which leaves one report from three calls.
    desktop.activate(10);
    desktop.activate(4242); // not running
    sim.runUntilIdle();
    EXPECT_EQ(activated, (std::vector<ProcessId>{10}));
}

TEST_F(SimWorkspaceTest, OpenURLIsRecorded) {
    EXPECT_TRUE(workspace.openURL("https://example.com/vesk"));
    // Makes later calls report failure. The second URL is still recorded, so the record shows what
    // was asked for and not what succeeded.
    desktop.edit([](SimDesktopState& s, std::vector<SimEvent>&) { s.openURLResult = false; });
    EXPECT_FALSE(workspace.openURL("bad"));
    desktop.read([](const SimDesktopState& s) {
        EXPECT_EQ(s.openedURLs, (std::vector<std::string>{"https://example.com/vesk", "bad"}));
    });
}

TEST(SimLog, RecordsLinesWithTimeAndCategory) {
    SimPlatform sim;
    Log& log = sim.log();
    // The entry below is stamped 1002, so the simulated clock starts at 1000 and these two seconds
    // are added to it.
    sim.advance(2);
    log.log(logSubsystem, logcategory::windows, LogLevel::error,
            formatted("park %u attempt %ld: %s", 42u, 1L, "refused"));
    log.log(logSubsystem, logcategory::deck, LogLevel::info, "display 1");
    EXPECT_EQ(sim.log().entries().front(),
              (SimLogEntry{1002, "com.halvorin.vesk", "windows", LogLevel::error,
                           "park 42 attempt 1: refused"}));
    // Filters by category and gives the message texts alone, so the windows entry does not appear.
    EXPECT_EQ(sim.log().messages("deck"), (std::vector<std::string>{"display 1"}));
    sim.log().clear();
    EXPECT_TRUE(sim.log().entries().empty());
}

TEST(SimDefaults, StoresPropertyListValuesOnly) {
    SimDefaults defaults;
    EXPECT_TRUE(defaults.value("gap").isAbsent());
    defaults.set("gap", 12.0);
    defaults.set("excludedApps", Value::Array{"com.example.a"});
    defaults.set("shortcuts", Value::Data{'{', '}'});
    EXPECT_EQ(defaults.value("gap"), Value(12.0));
    EXPECT_EQ(defaults.value("excludedApps").at(0).asString(), "com.example.a");
    EXPECT_EQ(defaults.value("shortcuts"), Value(Value::Data{'{', '}'}));

    defaults.set("gap", Value()); // storing nothing removes
    EXPECT_TRUE(defaults.value("gap").isAbsent());
    // An absent value inside a container makes the whole container unfit to store. The next line
    // hides one deeper, in an array within a dictionary, so the check has to go through every
    // level.
    defaults.set("bad", Value::Array{Value()});
    defaults.set("nested", Value::Dictionary{{"p", Value::Array{1, Value()}}});
    EXPECT_TRUE(defaults.value("bad").isAbsent());
    EXPECT_TRUE(defaults.value("nested").isAbsent());
    defaults.remove("excludedApps");
    defaults.remove("never there");
    // Only shortcuts is left: gap and excludedApps were removed, and the two unfit values were
    // never stored.
    EXPECT_EQ(defaults.values().size(), 1u);
    // Counts calls, not changes: six calls to set, including the removal by an absent value and
    // the two rejected ones, plus two to remove, one of them for a key that never existed.
    EXPECT_EQ(defaults.writeCount(), 8u);
}

} // namespace
} // namespace vesk::sim
