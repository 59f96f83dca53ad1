// Construction from the preferences, the launch sequence, waiting for the permission, the
// single-instance wait and the hand-over to the launch agent.
#include "app/entry.h"
#include "app_fixture.h"

#include <csignal>

namespace vesk {
namespace {

using LaunchTest = AppTest;

// Follows the program from the construction of its delegate to a running engine. Construction
// reads the preferences and starts nothing. The launch either hands over to the launch agent and
// exits, or installs the shell's services and then, once the permission is there, the event tap
// and the engine. The process entry puts a wait for an earlier instance in front of all this. The
// tests read the calls and counts that the simulated services record, and virtual time makes the
// polls and waits exact.
TEST_F(LaunchTest, ConstructionReadsTheInputPreferencesWithFallbacks) {
    struct Case {
        const char* name;
        Value::Dictionary stored;
        GestureChoice choice;
        bool threeFingers, reversed, haptics;
    };
    // A missing key, a value of the wrong type and an unknown word all lead to the same defaults:
    // fn, one-way steps, no three-finger reader, haptics on. Words are matched with their case, so
    // "Control" falls back to fn.
    const Case cases[] = {
        {"nothing stored", {}, GestureChoice::fn, false, false, true},
        {"all set",
         {{"gesture", Value("option")},
          {"threeFingers", Value(true)},
          {"reverseDirection", Value(true)},
          {"haptics", Value(false)}},
         GestureChoice::option,
         true,
         true,
         false},
        {"a gesture in capitals is no raw value",
         {{"gesture", Value("Control")}},
         GestureChoice::fn,
         false,
         false,
         true},
        {"off", {{"gesture", Value("off")}}, GestureChoice::off, false, false, true},
        {"haptics of the wrong type",
         {{"haptics", Value("no")}},
         GestureChoice::fn,
         false,
         false,
         true},
        {"a gesture of the wrong type",
         {{"gesture", Value(3)}},
         GestureChoice::fn,
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        // The store outlives the case, so without this the values of "all set" would leak into the
        // cases after it.
        for (const char* key : {"gesture", "threeFingers", "reverseDirection", "haptics"}) {
            sim.defaults().remove(key);
        }
        for (const auto& [key, value] : c.stored) {
            sim.defaults().set(key, value);
        }
        // The preferences are read in the constructor, so they have to be stored before this. The
        // delegate of the previous case is destroyed only after the new one has been made.
        AppDelegate& made = make();
        EXPECT_EQ(made.choice, c.choice) << c.name;
        EXPECT_EQ(made.threeFingersOn, c.threeFingers) << c.name;
        EXPECT_EQ(made.reversed, c.reversed) << c.name;
        EXPECT_EQ(made.hapticsOn, c.haptics) << c.name;
        EXPECT_FALSE(made.manualCheck) << c.name;
        EXPECT_FALSE(made.permissionTimer) << c.name;
    }
}

TEST_F(LaunchTest, ConstructionStartsNothing) {
    // With a window open the engine would have something to watch, which gives the last check its
    // meaning.
    open(editor, "Notes");
    make();
    settle();
    EXPECT_EQ(shell.statusBar().madeCount(), 0u);
    EXPECT_TRUE(shell.urlLoader().requests().empty());
    EXPECT_FALSE(sim.trackpad().hasTap());
    EXPECT_TRUE(sim.keyboard().registrations().empty());
    EXPECT_EQ(shell.signals().sourceCount(SIGTERM), 0u);
    EXPECT_FALSE(controller().watcher().isWatching(editor));
}

TEST_F(LaunchTest, LaunchInstallsEverythingAndStartsTheEngineWhenTrusted) {
    const WindowNumber notes = open(editor, "Notes");
    launch();
    EXPECT_EQ(shell.statusBar().madeCount(), 1u);
    ASSERT_TRUE(item().image());
    EXPECT_EQ(std::get<TemplateImage>(*item().image()).accessibilityDescription, "Vesk");
    EXPECT_EQ(shell.urlLoader().requests().size(), 1u); // the automatic check
    EXPECT_EQ(shell.urlEvents().handlerCount(), 1u);
    EXPECT_TRUE(sim.trackpad().hasTap());
    // One hot key for each card command.
    EXPECT_EQ(sim.keyboard().registrations().size(), 5u);
    EXPECT_EQ(shell.signals().sourceCount(SIGTERM), 1u);
    EXPECT_EQ(shell.signals().sourceCount(SIGINT), 1u);
    // The default action of either signal would end the process before a source could report it,
    // so both are ignored as well as watched.
    EXPECT_TRUE(shell.signals().isIgnored(SIGTERM));
    EXPECT_TRUE(shell.signals().isIgnored(SIGINT));
    EXPECT_TRUE(delegate->fnHold.monitoring());
    EXPECT_FALSE(delegate->permissionTimer);
    EXPECT_EQ(sim.desktop().trustPrompts(), 0);
    // The engine runs: the window is laid out.
    EXPECT_TRUE(controller().watcher().isWatching(editor));
    EXPECT_EQ(frameOf(notes), fullFrame);
}

TEST_F(LaunchTest, TheLaunchRunsInItsOrder) {
    open(editor, "Notes");
    make();
    // At each call the shell's services receive, what else has been set up by then.
    std::vector<std::string> seen;
    // Set after make(), because the observer looks into the delegate. The words it appends show
    // the state at the moment of each call: "wired" once the gesture has its callbacks, then the
    // number of hot keys, then "tap" once the event tap exists.
    shell.journal().setObserver([this, &seen](const std::string& entry) {
        seen.push_back(entry + (delegate->gesture.onBegin ? " wired" : "") + " hotkeys " +
                       std::to_string(sim.keyboard().registrations().size()) +
                       (sim.trackpad().hasTap() ? " tap" : ""));
    });
    delegate->applicationDidFinishLaunching();
    // The status item, the update check and the URL handler come before the hot keys and the
    // gesture callbacks, the signals after them. 15 is SIGTERM and 2 is SIGINT; each is ignored
    // before its source is made, so no signal can fall between the two.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "status item hotkeys 0",
                        "load " + Updater::feed() + " hotkeys 0",
                        "url handler hotkeys 0",
                        "ignore 15 wired hotkeys 5",
                        "source 15 wired hotkeys 5",
                        "ignore 2 wired hotkeys 5",
                        "source 2 wired hotkeys 5",
                    }));
    // The permission check comes last: the tap exists only now.
    EXPECT_TRUE(sim.trackpad().hasTap());
}

TEST_F(LaunchTest, AnInstanceThatHandsOverStopsItsLaunchThere) {
    shell.serviceManager().setStartedByManager(false);
    launch();
    EXPECT_EQ(shell.application().exitStatus(), 0);
    // The simulated exit returns to its caller, so the launch has to stop by itself after asking
    // for it. The single entry shows that nothing was installed before or after the exit.
    EXPECT_EQ(shell.journal().entries(), std::vector<std::string>{"exit 0"});
    EXPECT_EQ(shell.statusBar().madeCount(), 0u);
    EXPECT_TRUE(shell.urlLoader().requests().empty());
    EXPECT_EQ(shell.signals().sourceCount(SIGTERM), 0u);
    EXPECT_FALSE(sim.trackpad().hasTap());
}

TEST_F(LaunchTest, WithoutThePermissionItPollsEveryTwoSecondsUntilGranted) {
    const WindowNumber notes = open(editor, "Notes");
    sim.desktop().setTrusted(false);
    launch();
    EXPECT_EQ(sim.desktop().trustPrompts(), 1); // the prompt, once
    ASSERT_TRUE(delegate->permissionTimer);
    EXPECT_TRUE(delegate->settings.model.needsPermission);
    ASSERT_TRUE(item().image());
    const Image warning = std::get<Image>(*item().image());
    EXPECT_EQ(sim.ui().symbolName(warning), "exclamationmark.triangle");
    EXPECT_EQ(sim.ui().symbolDescription(warning), "Vesk: Erişilebilirlik izni gerekli");
    EXPECT_FALSE(controller().watcher().isWatching(editor));

    wait(4.1); // two ticks: still untrusted, no more prompts
    EXPECT_EQ(sim.desktop().trustPrompts(), 1);
    EXPECT_TRUE(delegate->permissionTimer);

    // Granted, but the event tap still cannot be made: polling goes on.
    sim.desktop().setTrusted(true);
    sim.trackpad().refuseTaps(true);
    wait(2);
    EXPECT_TRUE(delegate->permissionTimer);
    EXPECT_FALSE(controller().watcher().isWatching(editor));

    sim.trackpad().refuseTaps(false);
    // Counted from the launch, the polls fall at 2, 4, 6 and 8 s. The waits end at 4.1, 6.1 and
    // 8.09, so this one just takes in the fourth poll, the first to find both the permission and a
    // working tap.
    wait(1.99);
    EXPECT_FALSE(delegate->permissionTimer);
    EXPECT_FALSE(delegate->settings.model.needsPermission);
    EXPECT_EQ(std::get<TemplateImage>(*item().image()).accessibilityDescription, "Vesk");
    EXPECT_TRUE(controller().watcher().isWatching(editor));
    EXPECT_TRUE(delegate->fnHold.monitoring());
    EXPECT_EQ(frameOf(notes), fullFrame);
    // The timer is gone for good: nothing starts twice.
    const std::size_t pending = sim.dispatch().pendingCount();
    wait(6);
    // Work that was already queued may run out during the wait, so the count may fall but must not
    // grow.
    EXPECT_LE(sim.dispatch().pendingCount(), pending);
}

TEST_F(LaunchTest, WakingRestartsTheThreeFingerReaderOnlyWhenItIsOn) {
    using Kind = sim::SimTrackpad::TouchCall::Kind;
    sim.trackpad().setDevices(std::vector<TouchDevice>{TouchDevice{7}});
    launch();
    const auto kinds = [this] {
        std::vector<Kind> seen;
        for (const auto& call : sim.trackpad().touchCalls()) {
            seen.push_back(call.kind);
        }
        return seen;
    };
    sim.desktop().wake();
    settle();
    EXPECT_TRUE(kinds().empty()) << "three fingers are off";

    delegate->settings.model.setThreeFingers(true);
    const std::size_t before = kinds().size();
    sim.desktop().wake();
    settle();
    const std::vector<Kind> all = kinds();
    // The first call after waking has to be a stop and the last a start. What comes between them
    // is left open, hence at least two calls and not exactly two.
    ASSERT_GE(all.size(), before + 2);
    EXPECT_EQ(all[before], Kind::stopped);
    EXPECT_EQ(all.back(), Kind::started);
    EXPECT_TRUE(delegate->threeFingers.started());
}

TEST_F(LaunchTest, TheScrollAsksAboutThreeFingersOnlyWhenTheyAreOn) {
    launch();
    ASSERT_TRUE(delegate->gesture.isThreeFingerSwipe);
    EXPECT_FALSE(delegate->gesture.isThreeFingerSwipe());
    // Sets the flag without starting the reader, so the answer has to come from the reader's own
    // tracking state.
    delegate->threeFingersOn = true;
    EXPECT_EQ(delegate->gesture.isThreeFingerSwipe(), delegate->threeFingers.trackingFlag());
    // Gone with the delegate: false.
    const auto ask = delegate->gesture.isThreeFingerSwipe;
    delegate.reset();
    EXPECT_FALSE(ask());
}

// ---- The process entry ----

class EntryTest : public AppTest {
protected:
    /// Runs the process entry; the script is the life of the event loop.
    int runEntry(std::function<void()> script = {}) {
        // The script runs in place of the event loop. If the entry ends before it gets that far,
        // the script does not run and launched stays false.
        shell.application().setScript([this, script] {
            launched = shell.application().delegate() != nullptr;
            if (script) {
                script();
            }
        });
        // The entry makes a delegate of its own. The fixture's delegate stays empty here, so
        // helpers such as controller() and deck() cannot be used in these tests.
        return runProcess(shell.platform(), sim.input(), GroupStore(groupsFile()));
    }
    ProcessId earlierInstance() {
        sim::SimApp app;
        app.pid = 150;
        // The same application id as this program's, which is what the entry looks for among the
        // running processes.
        app.applicationId = "com.halvorin.vesk";
        app.activationPolicy = ActivationPolicy::accessory;
        return sim.desktop().addApp(app);
    }
    bool launched = false;
};

TEST_F(EntryTest, WithoutAnEarlierInstanceTheApplicationRunsAsAnAccessory) {
    EXPECT_EQ(runEntry(), 0);
    const std::vector<std::string>& calls = shell.journal().entries();
    ASSERT_GE(calls.size(), 3u);
    // Only the start of the journal is compared, since the launch adds its own entries afterwards.
    // The delegate and the accessory policy have to be in place before the loop runs.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"delegate", "policy 1", "run"}));
    EXPECT_TRUE(launched);
    EXPECT_TRUE(shell.application().runLoopWaits().empty());
    EXPECT_EQ(shell.application().activationPolicy(), ActivationPolicy::accessory);
    EXPECT_EQ(shell.application().exitStatus(), std::nullopt);
    EXPECT_EQ(shell.statusBar().madeCount(), 1u);
}

TEST_F(EntryTest, AnInstanceStillRunningAfterFifteenWaitsEndsThisOne) {
    earlierInstance();
    const double start = sim.now();
    EXPECT_EQ(runEntry(), 0);
    // Fifteen waits of 0.2 s make the 3.0 s checked next. This instance then ends before it asks
    // the service manager anything.
    EXPECT_EQ(shell.application().runLoopWaits(), std::vector<double>(15, 0.2));
    EXPECT_NEAR(sim.now() - start, 3.0, 1e-9);
    EXPECT_EQ(shell.application().exitStatus(), 0);
    EXPECT_FALSE(shell.application().ran());
    EXPECT_EQ(shell.statusBar().madeCount(), 0u);
    EXPECT_TRUE(shell.serviceManager().calls().empty());
}

TEST_F(EntryTest, AnInstanceThatQuitsDuringTheWaitLetsThisOneContinueAtTheNextCheck) {
    const ProcessId earlier = earlierInstance();
    // The checks at 0, 0.2, 0.4, 0.6 and 0.8 s still find the earlier instance and are each
    // followed by a wait. The one at 1.0 s finds it gone, so there are five waits.
    sim.dispatch().after(1.0, [this, earlier] { sim.desktop().terminate(earlier); });
    const double start = sim.now();
    EXPECT_EQ(runEntry([this, start] { EXPECT_NEAR(sim.now() - start, 1.0, 1e-9); }), 0);
    EXPECT_TRUE(launched);
    EXPECT_EQ(shell.application().runLoopWaits().size(), 5u);
    EXPECT_EQ(shell.application().exitStatus(), std::nullopt);
}

TEST_F(EntryTest, WithoutAnApplicationIdNoWaitAndNoHandOver) {
    // An earlier instance and a start outside the agent would each stop this one. Both are
    // arranged, so the missing id alone explains why it runs.
    earlierInstance();
    shell.processInfo().setApplicationId(std::nullopt);
    shell.serviceManager().setStartedByManager(false);
    EXPECT_EQ(runEntry(), 0);
    EXPECT_TRUE(launched);
    EXPECT_TRUE(shell.application().runLoopWaits().empty());
    EXPECT_EQ(shell.instances().queryCount(), 0u);
    EXPECT_TRUE(shell.serviceManager().calls().empty());
    EXPECT_EQ(shell.application().exitStatus(), std::nullopt);
}

// ---- The hand-over ----

class HandOverTest : public AppTest {
protected:
    // Runs after the base constructor, which had marked the instance as started by the manager;
    // left so, there would be nothing to hand over.
    HandOverTest() { shell.serviceManager().setStartedByManager(false); }
    std::vector<std::string> appLog() { return sim.log().messages(logcategory::app); }
    static constexpr const char* asked = "started-by-manager com.halvorin.vesk";
};

TEST_F(HandOverTest, EachBranchWithItsCallsAndLogLines) {
    struct Case {
        const char* name;
        AgentStatus status;
        // The outcomes of successive enable calls, a text being the error of a failed one. With an
        // empty list the registration succeeds.
        std::vector<std::optional<std::string>> enables;
        std::vector<bool> starts;
        bool handedOver;
        std::vector<std::string> calls;
        std::vector<std::string> log;
    };
    const std::string status = "status com.halvorin.vesk";
    const std::string enable = "enable com.halvorin.vesk";
    const std::string disable = "disable com.halvorin.vesk";
    const std::string start = "start com.halvorin.vesk";
    // All cases walk the same path: ask who started this instance, read the status, enable unless
    // already enabled, start. A failed start is followed by disable, enable and one more start.
    // When the attempt is given up, the status is read once more for the log line, which is why
    // the failing cases end with a second status call.
    const Case cases[] = {
        {"registered, then started",
         AgentStatus::notRegistered,
         {},
         {true},
         true,
         {asked, status, enable, start},
         {}},
        {"already enabled: no registration",
         AgentStatus::enabled,
         {},
         {true},
         true,
         {asked, status, start},
         {}},
        {"registration fails",
         AgentStatus::notRegistered,
         {std::string("Operation not permitted")},
         {},
         false,
         {asked, status, enable, status},
         {"agent register failed: Operation not permitted status 2"}},
        {"first start fails, the second works",
         AgentStatus::enabled,
         {},
         {false, true},
         true,
         {asked, status, start, disable, enable, start},
         {}},
        {"both starts fail",
         AgentStatus::enabled,
         {},
         {false, false},
         false,
         {asked, status, start, disable, enable, start, status},
         {"agent kickstart failed, status 1"}},
        {"re-registration fails: no second start",
         AgentStatus::enabled,
         {std::string("denied")},
         {false},
         false,
         {asked, status, start, disable, enable, status},
         {"agent kickstart failed, status 2"}},
    };
    for (const Case& c : cases) {
        // Calls, scripted results and the exit status stay in a shell, so each case gets its own.
        // The log belongs to sim, which the cases share, and is cleared instead.
        sim::SimShell fresh(sim);
        fresh.serviceManager().setStatus(c.status);
        // Shows where a registration fails: those two cases log status 2. In "both starts fail"
        // the registration works, so the status is still enabled and the line says 1.
        fresh.serviceManager().setStatusAfterFailure(AgentStatus::requiresApproval);
        fresh.serviceManager().scriptEnables(c.enables);
        fresh.serviceManager().scriptStarts(c.starts);
        sim.log().clear();
        // Declared after fresh, so it is destroyed before the shell it was built on.
        AppDelegate made(fresh.platform(), sim.input(), GroupStore(groupsFile()));
        EXPECT_EQ(made.handOverToAgent(), c.handedOver) << c.name;
        EXPECT_EQ(fresh.application().exitStatus(),
                  c.handedOver ? std::optional<int>(0) : std::nullopt)
            << c.name;
        EXPECT_EQ(fresh.serviceManager().calls(), c.calls) << c.name;
        EXPECT_EQ(appLog(), c.log) << c.name;
        for (const sim::SimLogEntry& entry : sim.log().entries()) {
            EXPECT_EQ(entry.level, LogLevel::error) << c.name;
            EXPECT_EQ(entry.subsystem, "com.halvorin.vesk") << c.name;
        }
    }
}

TEST_F(HandOverTest, AFailedDisableBeforeTheSecondTryIsIgnored) {
    shell.serviceManager().setStatus(AgentStatus::enabled);
    // The disable between the two starts merely prepares the new registration. Its failure neither
    // stops the second start nor leaves a line in the log.
    shell.serviceManager().setDisableResult(false);
    shell.serviceManager().scriptStarts({false, true});
    EXPECT_TRUE(make().handOverToAgent());
    EXPECT_EQ(shell.application().exitStatus(), 0);
    EXPECT_TRUE(appLog().empty());
}

TEST_F(HandOverTest, WhereNoAgentCanRunTheInstanceItGoesOnAndSaysSoOnce) {
    // As systemd words it without a user manager, and with a session bus but none on it.
    for (const std::string why :
         {"Failed to connect to bus: No such file or directory",
          "Failed to get environment: Process org.freedesktop.systemd1 exited with status 1"}) {
        sim::SimShell fresh(sim);
        fresh.serviceManager().setUnavailable(why);
        fresh.serviceManager().setStatusAfterFailure(AgentStatus::notFound);
        sim.log().clear();
        AppDelegate made(fresh.platform(), sim.input(), GroupStore(groupsFile()));
        EXPECT_FALSE(made.handOverToAgent()) << why;
        EXPECT_EQ(fresh.application().exitStatus(), std::nullopt) << why;
        EXPECT_EQ(fresh.serviceManager().calls(), std::vector<std::string>{asked})
            << "nothing registered, started or read: " << why;
        const auto entries = sim.log().entries();
        ASSERT_EQ(entries.size(), 1u) << why;
        // Running without an agent is an accepted outcome here, so it is logged as information,
        // unlike the failed hand-overs, which are logged as errors.
        EXPECT_EQ(entries[0].level, LogLevel::info) << why;
        EXPECT_EQ(entries[0].message,
                  "no launch agent (" + why + "): this instance runs on its own");
    }
}

TEST_F(HandOverTest, OnlyThisProgramsIdentifierOutsideTheAgentHandsOver) {
    struct Case {
        const char* name;
        std::optional<std::string> bundle;
        bool startedByManager;
        std::vector<std::string> calls;
    };
    // The identifier is compared before the manager is asked, so the last two cases make no call
    // at all. The ".debug" one shows that the whole identifier has to match and not just its
    // beginning.
    const Case cases[] = {
        {"started by the agent: nothing asked of the manager beyond that",
         "com.halvorin.vesk",
         true,
         {asked}},
        {"no application id", std::nullopt, false, {}},
        {"another identifier", "com.halvorin.vesk.debug", false, {}},
    };
    for (const Case& c : cases) {
        sim::SimShell fresh(sim);
        fresh.processInfo().setApplicationId(c.bundle);
        fresh.serviceManager().setStartedByManager(c.startedByManager);
        AppDelegate made(fresh.platform(), sim.input(), GroupStore(groupsFile()));
        EXPECT_FALSE(made.handOverToAgent()) << c.name;
        EXPECT_EQ(fresh.serviceManager().calls(), c.calls) << c.name;
        EXPECT_EQ(fresh.application().exitStatus(), std::nullopt) << c.name;
    }
}

} // namespace
} // namespace vesk
