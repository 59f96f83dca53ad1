// The shell's simulated services: signals and their dispositions, URL events, the application's
// run, exit and terminate, the loader's queue, the service manager's script, other instances.
#include "platform/sim/sim_shell.h"

#include <csignal>

#include <gtest/gtest.h>

namespace vesk::sim {
namespace {

// Each test gets a fresh simulation. The shell is built on sim, so sim must stay declared first:
// it is then constructed before the shell and destroyed after it. Handlers mostly run when a test
// turns the simulated queues, which is why many checks come in pairs, before and after.
class SimShellTest : public testing::Test {
protected:
    SimPlatform sim;
    SimShell shell{sim};
};

TEST_F(SimShellTest, SignalsReachTheirSourcesOnTheMainQueueOrWouldKill) {
    int heard = 0;
    shell.signals().raise(SIGTERM);
    // The simulation records the signal that would have ended the process, so the test itself
    // keeps running.
    EXPECT_EQ(shell.signals().killedBy(), std::vector<int>{SIGTERM}) << "default disposition";

    shell.signals().ignore(SIGINT);
    shell.signals().raise(SIGINT);
    // The one entry is still the SIGTERM from above.
    EXPECT_EQ(shell.signals().killedBy().size(), 1u) << "ignored";
    {
        // SIGINT is still ignored at this point, yet the source hears it. The subscription must be
        // held, since its end removes the source.
        Subscription source = shell.signals().source(SIGINT, [&heard] { ++heard; });
        shell.signals().raise(SIGINT);
        EXPECT_EQ(heard, 0) << "not before the main queue turns";
        sim.runUntilIdle();
        EXPECT_EQ(heard, 1);
        // Raised while the source exists but not yet delivered when the scope ends, so the count
        // must stay at 1.
        shell.signals().raise(SIGINT);
    }
    sim.runUntilIdle();
    EXPECT_EQ(heard, 1) << "a source removed before delivery runs nothing";
}

TEST_F(SimShellTest, UrlEventsGoToLiveHandlersOnTheMainQueue) {
    std::vector<std::optional<std::string>> heard;
    Subscription handler = shell.urlEvents().onGetURL(
        [&heard](std::optional<std::string> url) { heard.push_back(url); });
    shell.urlEvents().send("vesk://next");
    // An event without a readable URL is still an event: the handler is called with no value
    // rather than skipped.
    shell.urlEvents().send(std::nullopt);
    EXPECT_TRUE(heard.empty());
    sim.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::optional<std::string>>{"vesk://next", std::nullopt}));
    // Cancelling takes the handler off the list at once, so the next event finds nobody and the
    // count drops to zero.
    handler.cancel();
    shell.urlEvents().send("vesk://prev");
    sim.runUntilIdle();
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(shell.urlEvents().handlerCount(), 0u);
}

TEST_F(SimShellTest, TheApplicationRecordsOnlyItsFirstExit) {
    std::vector<int> hooked;
    shell.application().setExitHook([&hooked](int status) { hooked.push_back(status); });
    shell.application().runLoopFor(0.2);
    // Waiting advances the simulated clock, which starts at 1000, by 0.2 seconds. The tolerance
    // allows for floating-point rounding.
    EXPECT_NEAR(sim.now(), 1000.2, 1e-9);
    shell.application().exit(3);
    // The simulated exit returns to its caller, so a second call is possible. It neither changes
    // the status from 3 nor calls the hook again.
    shell.application().exit(0);
    EXPECT_EQ(shell.application().exitStatus(), 3);
    EXPECT_EQ(hooked, std::vector<int>{3});
    EXPECT_EQ(shell.application().runLoopWaits(), std::vector<double>{0.2});
}

TEST_F(SimShellTest, RunTellsTheDelegateThenPlaysTheScript) {
    struct Delegate : ApplicationDelegate {
        std::vector<std::string>* calls;
        void applicationDidFinishLaunching() override { calls->push_back("launched"); }
        void applicationWillTerminate() override { calls->push_back("terminating"); }
    };
    std::vector<std::string> calls;
    Delegate delegate;
    // The callbacks use this pointer without checking it, so it must be set before run.
    delegate.calls = &calls;
    shell.application().setDelegate(&delegate);
    // The script runs inside run, after the launch callback, and its terminate call leads to the
    // last callback and an exit status of 0.
    shell.application().setScript([this, &calls] {
        calls.push_back("script");
        shell.application().terminate();
    });
    shell.application().run();
    EXPECT_EQ(calls, (std::vector<std::string>{"launched", "script", "terminating"}));
    EXPECT_EQ(shell.application().exitStatus(), 0);
}

TEST_F(SimShellTest, LoaderCompletionsRunOnTheLoadersQueueWhenAnswered) {
    std::vector<std::string> got;
    // An answer needs a waiting request, and the return value tells whether there was one.
    EXPECT_FALSE(shell.urlLoader().respond("x")) << "nothing pending";
    shell.urlLoader().load(
        {"https://a.example/1", 15, true},
        [&got](std::optional<std::string> data) { got.push_back(data.value_or("-")); });
    shell.urlLoader().load(
        {"https://a.example/2", 15, true},
        [&got](std::optional<std::string> data) { got.push_back(data.value_or("-")); });
    EXPECT_EQ(shell.urlLoader().pendingCount(), 2u);
    EXPECT_TRUE(shell.urlLoader().respond("one"));
    // No value stands for a failed load, which the completion records as "-".
    EXPECT_TRUE(shell.urlLoader().respond(std::nullopt));
    EXPECT_TRUE(got.empty()) << "not before the queue runs";
    // Answering merely queues the completions. They run here, in the order the answers were given.
    sim.drainQueues();
    EXPECT_EQ(got, (std::vector<std::string>{"one", "-"}));
    EXPECT_EQ(shell.urlLoader().lastCompletionContext(), SimUrlLoader::queueLabel);
    // The journal notes requests as they are made; the answers add no entries.
    EXPECT_EQ(shell.journal().entries(),
              (std::vector<std::string>{"load https://a.example/1", "load https://a.example/2"}));
}

TEST_F(SimShellTest, TheServiceManagerFollowsItsScript) {
    SimServiceManager& agents = shell.serviceManager();
    // Each enable takes the next result: the first is refused with "denied", the second has no
    // error and succeeds.
    agents.scriptEnables({std::string("denied"), std::nullopt});
    agents.setStatusAfterFailure(AgentStatus::requiresApproval);
    EXPECT_EQ(agents.enable("a"), "denied");
    EXPECT_EQ(agents.status("a"), AgentStatus::requiresApproval);
    EXPECT_EQ(agents.enable("a"), std::nullopt);
    EXPECT_EQ(agents.status("a"), AgentStatus::enabled);
    EXPECT_TRUE(agents.disable("a"));
    EXPECT_EQ(agents.status("a"), AgentStatus::notRegistered);

    // The script holds one refusal, so the second start, past its end, succeeds.
    agents.scriptStarts({false});
    EXPECT_FALSE(agents.start("a"));
    EXPECT_FALSE(agents.isRunning("a")) << "a refused start runs nothing";
    EXPECT_TRUE(agents.start("a"));
    EXPECT_TRUE(agents.isRunning("a"));
    EXPECT_TRUE(agents.stop("a"));
    EXPECT_FALSE(agents.isRunning("a"));
    EXPECT_FALSE(agents.startedByManager("a"));
    // Queries such as status and isRunning are logged along with the actions, in call order, so a
    // new check above also needs an entry here.
    EXPECT_EQ(agents.calls(),
              (std::vector<std::string>{"enable a", "status a", "enable a", "status a", "disable a",
                                        "status a", "start a", "running a", "start a", "running a",
                                        "stop a", "running a", "started-by-manager a"}));
}

TEST_F(SimShellTest, OtherInstancesLeaveThisProcessAndTerminatedOnesOut) {
    SimApp self;
    // Both apps share an identifier, so the process id alone keeps this one out of the result.
    self.pid = sim.desktop().ownPid();
    self.applicationId = "com.halvorin.vesk";
    sim.desktop().addApp(self);
    SimApp other;
    other.pid = 150;
    other.applicationId = "com.halvorin.vesk";
    sim.desktop().addApp(other);
    EXPECT_EQ(shell.instances().others("com.halvorin.vesk"), std::vector<ProcessId>{150});
    sim.desktop().terminate(150);
    EXPECT_TRUE(shell.instances().others("com.halvorin.vesk").empty());
    // Both queries count, including the one that found nothing.
    EXPECT_EQ(shell.instances().queryCount(), 2u);
}

} // namespace
} // namespace vesk::sim
