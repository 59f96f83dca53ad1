// The shell's Linux services: child processes, the systemd user unit as the launch agent, the
// other instance, URL events from the socket and the process's own identity.
#include "linux/qt_loop.h"
#include "platform/linux/instance/url_socket.h"
#include "platform/linux/qt/qt_dispatch.h"
#include "platform/linux/shell/linux_process_info.h"
#include "platform/linux/shell/lock_instances.h"
#include "platform/linux/shell/posix_child_processes.h"
#include "platform/linux/shell/socket_url_events.h"
#include "platform/linux/shell/systemd_service_manager.h"
#include "support/temp_directory.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk {
namespace {

// A file that does not exist gives an empty string. calls() and unitCalls() depend on that before
// the first call is recorded.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the file's content. The temporary stream is closed at the end of the statement, so a
// child process started on the next line reads the complete text.
void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

/// A systemctl stand-in: records each call's arguments one by one in `calls` ("[a][b c]" for
/// the two arguments "a" and "b c"), answers show-environment from the file `environment` (no
/// file: no manager), keeps the unit's state in `state`, starts the unit only when `startable`
/// exists and keeps it running while `running` does.
class FakeSystemctl {
public:
    // The script finds its files next to itself through $0, so each object has a separate set. A
    // call must have exactly three arguments, or be the session query; without that check,
    // arguments wrongly joined into one string would look right in "$*". Anything unexpected ends
    // with status 64 and fails the test.
    FakeSystemctl() {
        write(path(), R"(#!/bin/sh
here=$(dirname "$0")
printf '[%s]' "$@" >> "$here/calls"; echo >> "$here/calls"
[ $# -eq 3 ] || [ "$*" = "--user show-environment" ] || exit 64
case "$*" in
"--user show-environment")
    [ -f "$here/environment" ] || { echo "Failed to connect to bus: No medium found" >&2; exit 1; }
    cat "$here/environment" ;;
"--user is-enabled com.halvorin.vesk.service")
    state=$(cat "$here/state" 2>/dev/null || echo not-found)
    echo "$state"; [ "$state" = enabled ] ;;
"--user enable com.halvorin.vesk.service")
    [ -f "$here/refuse" ] && { echo "Unit file com.halvorin.vesk.service does not exist." >&2; exit 1; }
    echo enabled > "$here/state" ;;
"--user disable com.halvorin.vesk.service") echo disabled > "$here/state" ;;
"--user start com.halvorin.vesk.service") [ -f "$here/startable" ] && touch "$here/running" ;;
"--user stop com.halvorin.vesk.service") rm -f "$here/running" ;;
"--user is-active com.halvorin.vesk.service") [ -f "$here/running" ] ;;
*) exit 64 ;;
esac
)");
        ::chmod(path().c_str(), 0755);
    }
    std::string path() const { return (directory.path() / "systemctl").string(); }
    // Puts DISPLAY between other variables, so the reader has to pick out the right line.
    void managerDisplay(const std::string& display) {
        write(directory.path() / "environment", "HOME=/root\nDISPLAY=" + display + "\nLANG=C\n");
    }
    // The script looks at whether a file such as "startable" or "refuse" exists; its content does
    // not matter.
    void touch(const std::string& name) { write(directory.path() / name, ""); }
    bool has(const std::string& name) const {
        return std::filesystem::exists(directory.path() / name);
    }
    std::vector<std::string> calls() const {
        std::istringstream in(contents(directory.path() / "calls"));
        std::vector<std::string> lines;
        // The script ends each call with a line break, so one line is one call.
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    /// The calls that are not the check of the manager's session.
    std::vector<std::string> unitCalls() const {
        std::vector<std::string> lines = calls();
        std::erase(lines, "[--user][show-environment]");
        return lines;
    }
    TempDirectory directory;
};

TEST(RunChild, RunsToTheEndAndReportsTheStatusWhatItWroteOrThatItCouldNotStart) {
    // Keeps two outcomes apart: a number is the status of a program that ran, none means that it
    // could not be started.
    const auto status = [](const std::string& executable, std::vector<std::string> arguments) {
        const auto ran = runChild(executable, arguments);
        return ran ? std::optional<int>(ran->status) : std::nullopt;
    };
    EXPECT_EQ(status("/bin/sh", {"-c", "exit 0"}), 0);
    EXPECT_EQ(status("/bin/sh", {"-c", "exit 3"}), 3);
    // The shell ends itself by a signal and so has no exit status. The result follows the shells'
    // convention: 128 + 15 = 143 for SIGTERM.
    EXPECT_EQ(status("/bin/sh", {"-c", "kill -TERM $$"}), 128 + SIGTERM);
    EXPECT_EQ(status("/nonexistent/tool", {}), std::nullopt);
    EXPECT_EQ(status("sh", {"-c", "exit 0"}), std::nullopt) << "no search of PATH";

    const auto said = runChild("/bin/sh", {"-c", "echo out; echo err >&2; exit 5"});
    ASSERT_TRUE(said);
    EXPECT_EQ(said->status, 5);
    // The two streams are collected separately, with their line ends kept.
    EXPECT_EQ(said->out, "out\n");
    EXPECT_EQ(said->err, "err\n");
    const auto flood = runChild("/bin/sh", {"-c", "head -c 200000 /dev/zero"});
    ASSERT_TRUE(flood);
    // The child writes 200000 bytes, of which 65536 are kept. The rest still has to be read: a
    // full pipe would block the child forever, and a closed one would end it with a signal instead
    // of status 0.
    EXPECT_EQ(flood->status, 0) << "read to the end";
    EXPECT_EQ(flood->out.size(), 64u * 1024);
    // Arguments reach the program as they are: no shell splits or expands them.
    const auto args =
        runChild("/bin/sh", {"-c", "printf '[%s]' \"$@\"", "sh", "a b", "$HOME", "*"});
    ASSERT_TRUE(args);
    // The "sh" after the script becomes $0 and is not printed; the next three arguments arrive
    // unchanged.
    EXPECT_EQ(args->out, "[a b][$HOME][*]");
}

class ServiceManagerTest : public ::testing::Test {
protected:
    // Makes a new manager for each call. Tests can use manager() repeatedly because the state they
    // look at lies in the files of `systemctl` and `config`, not in the object.
    SystemdServiceManager manager(const std::string& display = ":3") {
        return SystemdServiceManager({systemctl.path(), display, envFile()});
    }
    // The "vesk" directory is not created by the fixture, so enabling the agent has to create it
    // before it writes the file.
    std::string envFile() const { return (config.path() / "vesk" / "agent.env").string(); }
    // The label goes without the ".service" ending; the manager adds it for systemctl.
    static constexpr std::string_view label = "com.halvorin.vesk";
    FakeSystemctl systemctl;
    TempDirectory config;
};

TEST_F(ServiceManagerTest, RegistersTheUnitForItsOwnDisplayAndReadsItsStatus) {
    // ":3.0" names screen 0 of display ":3", so it must count as the same display as the manager's
    // own ":3".
    systemctl.managerDisplay(":3.0");
    auto agent = manager();
    EXPECT_EQ(agent.unavailable(), std::nullopt);
    EXPECT_EQ(agent.status(label), AgentStatus::notFound);
    EXPECT_EQ(agent.enable(label), std::nullopt);
    // The line break in front makes sure that the variable starts a line of its own and is not the
    // end of a longer name.
    EXPECT_NE(contents(envFile()).find("\nDISPLAY=:3\n"), std::string::npos) << contents(envFile());
    EXPECT_EQ(agent.status(label), AgentStatus::enabled);
    EXPECT_TRUE(agent.disable(label));
    EXPECT_EQ(agent.status(label), AgentStatus::notRegistered);

    // Enabled for another display is not this instance's agent.
    EXPECT_EQ(agent.enable(label), std::nullopt);
    // systemctl still answers "enabled" here. The file alone decides that the agent belongs to
    // display :7, so both have to agree before the status is enabled.
    write(envFile(), "DISPLAY=:7\n");
    EXPECT_EQ(agent.status(label), AgentStatus::notRegistered);

    systemctl.touch("refuse");
    // The error is what systemctl wrote to its error output, without the line break at the end.
    EXPECT_EQ(agent.enable(label), "Unit file com.halvorin.vesk.service does not exist.");
}

TEST_F(ServiceManagerTest, StartsStopsAndReadsTheUnitWithOneArgumentEach) {
    systemctl.managerDisplay(":3");
    auto agent = manager();
    // The script's start fails with a nonzero status while "startable" is missing, and start() has
    // to pass that on.
    EXPECT_FALSE(agent.start(label)) << "the manager could not start it";
    EXPECT_FALSE(agent.isRunning(label));
    systemctl.touch("startable");
    EXPECT_TRUE(agent.start(label));
    EXPECT_TRUE(agent.isRunning(label));
    EXPECT_TRUE(agent.stop(label));
    EXPECT_FALSE(agent.isRunning(label));
    const std::string unit = "[com.halvorin.vesk.service]";
    // One systemctl call for each step, in order, with the unit as a separate argument. The
    // queries of the session's environment are filtered out because their number is not part of
    // this rule.
    EXPECT_EQ(systemctl.unitCalls(),
              (std::vector<std::string>{"[--user][start]" + unit, "[--user][is-active]" + unit,
                                        "[--user][start]" + unit, "[--user][is-active]" + unit,
                                        "[--user][stop]" + unit, "[--user][is-active]" + unit}));
}

TEST_F(ServiceManagerTest, ANestedDisplayOrNoManagerNeverHandsOver) {
    // No manager answers: unavailable, not found, and registering fails, in the manager's own
    // words.
    EXPECT_EQ(manager().unavailable(), "Failed to connect to bus: No medium found");
    // Each call makes its own manager, so the lack of a session must be noticed by each method and
    // not just after unavailable().
    EXPECT_EQ(manager().status(label), AgentStatus::notFound);
    EXPECT_EQ(manager().enable(label), "Failed to connect to bus: No medium found");
    EXPECT_FALSE(manager().start(label));

    // The manager runs the session of :0; this instance manages the nested :3.
    systemctl.managerDisplay(":0");
    // Builds the state of a user's agent at work on :0: enabled, running and with its own
    // environment file. The calls below must leave all three as they are.
    write(systemctl.directory.path() / "state", "enabled\n");
    systemctl.touch("running");
    std::filesystem::create_directories(config.path() / "vesk");
    write(envFile(), "DISPLAY=:0\n");
    // The unit's state file says "enabled", but it is enabled for the other session, so this
    // instance must not see it as its own.
    EXPECT_EQ(manager().status(label), AgentStatus::notFound);
    const auto unavailable = manager().unavailable();
    // Fatal, because the next line reads the text.
    ASSERT_TRUE(unavailable);
    EXPECT_NE(unavailable->find("display :0, not :3"), std::string::npos) << *unavailable;
    const auto refused = manager().enable(label);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("display :0, not :3"), std::string::npos) << *refused;
    // The user's own agent is left alone: not stopped, disabled, restarted or reported.
    EXPECT_FALSE(manager().stop(label));
    EXPECT_FALSE(manager().disable(label));
    EXPECT_FALSE(manager().start(label));
    EXPECT_FALSE(manager().isRunning(label));
    EXPECT_TRUE(systemctl.has("running"));
    // A refused registration must not have overwritten the file, or the agent on :0 would start
    // for the wrong display.
    EXPECT_EQ(contents(envFile()), "DISPLAY=:0\n");
    EXPECT_TRUE(systemctl.unitCalls().empty()) << "nothing but the check of the session";
}

TEST(ServiceManager, WithoutSystemctlEveryCallFails) {
    TempDirectory config;
    SystemdServiceManager agent(
        {"/nonexistent/systemctl", ":3", (config.path() / "agent.env").string()});
    // A program that cannot be started leaves no error output to quote, so the manager names its
    // path itself.
    EXPECT_EQ(agent.unavailable(), "/nonexistent/systemctl cannot be run");
    EXPECT_EQ(agent.status("com.halvorin.vesk"), AgentStatus::notFound);
    EXPECT_EQ(agent.enable("com.halvorin.vesk"), "/nonexistent/systemctl cannot be run");
    EXPECT_FALSE(agent.start("com.halvorin.vesk"));
    EXPECT_FALSE(agent.isRunning("com.halvorin.vesk"));
}

TEST(ServiceManager, WithTheRealSystemctlAndNoUserManagerRegistrationFails) {
    if (!std::filesystem::exists("/usr/bin/systemctl")) {
        GTEST_SKIP() << "no systemctl";
    }
    // Where a user manager answers, enabling would not have to fail and could reach a real
    // session, so the test is skipped there.
    if (runChild("/usr/bin/systemctl", {"--user", "show-environment"})->status == 0) {
        GTEST_SKIP() << "a user service manager answers here";
    }
    TempDirectory config;
    SystemdServiceManager agent(
        {"/usr/bin/systemctl", ":3", (config.path() / "agent.env").string()});
    EXPECT_EQ(agent.status("com.halvorin.vesk"), AgentStatus::notFound);
    const auto refused = agent.enable("com.halvorin.vesk");
    ASSERT_TRUE(refused);
    // The wording is systemctl's own and varies, so the test asks just for some text.
    EXPECT_FALSE(refused->empty());
    // Registration has to fail before the environment file is written; otherwise a failed attempt
    // would leave one behind.
    EXPECT_FALSE(std::filesystem::exists(config.path() / "agent.env"));
    EXPECT_FALSE(agent.start("com.halvorin.vesk"));
}

/// Sets (or, with none, removes) an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value)
        : name_(name) {
        // The old value is read before the new one is set. A variable that did not exist leaves
        // `old_` empty, and the destructor then removes it again instead of setting it to an empty
        // text.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedVariable() { set(old_); }
    // A copy would restore the old value a second time, possibly in the middle of another scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Kept as a pointer without copying, so the name has to outlive the object; the tests pass
    // string literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ServiceManager, OnlyTheUnitsOwnProcessCountsAsStartedByTheManager) {
    const std::string self = std::to_string(::getpid());
    // Just a number that differs from the own process id; no such process has to exist.
    const std::string other = std::to_string(::getpid() + 1);
    // The unit must be the label with ".service", and the process id, if given, must be that of
    // this process. A missing id is accepted, a different one is not: variables are inherited, so
    // a program started later sees the same unit.
    struct Case {
        const char* name;
        std::optional<std::string> unit;
        std::optional<std::string> execPid;
        bool started;
    };
    const Case cases[] = {
        {"started directly", std::nullopt, std::nullopt, false},
        {"the unit's process", "com.halvorin.vesk.service", self, true},
        {"a systemd that does not name the process", "com.halvorin.vesk.service", std::nullopt,
         true},
        {"a program the unit's process started, started again", "com.halvorin.vesk.service", other,
         false},
        {"another unit of the program", "com.halvorin.vesk.debug.service", self, false},
        {"another unit's process", std::nullopt, self, false},
    };
    // Neither path exists, so the answers can come from the two environment variables alone.
    SystemdServiceManager agent({"/nonexistent/systemctl", ":3", "/nonexistent/agent.env"});
    for (const Case& c : cases) {
        // Both variables hold for one pass. A case without a value removes the variable, so what
        // the test run itself inherited has no influence.
        ScopedVariable unit("VESK_UNIT", c.unit);
        ScopedVariable execPid("SYSTEMD_EXEC_PID", c.execPid);
        EXPECT_EQ(agent.startedByManager("com.halvorin.vesk"), c.started) << c.name;
    }
}

TEST(LockInstances, TheLockHolderIsTheOtherInstanceUntilItIsGone) {
    TempDirectory directory;
    const std::string path = (directory.path() / "display-3.lock").string();
    // The pipe tells the parent when the child has tried to take the lock. Without it others()
    // could ask too early, find the lock free and take it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // `held` stays in scope while the child pauses, so the lock is kept until the child is
        // killed.
        auto held = instance::InstanceLock::tryAcquire(path);
        const char byte = held ? 1 : 0;
        [[maybe_unused]] auto n = ::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    // Blocks until the child has written its byte.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    LockInstances instances(path, std::nullopt);
    EXPECT_EQ(instances.others("com.halvorin.vesk"), (std::vector<ProcessId>{child}));
    EXPECT_FALSE(instances.holding());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Asking has an effect: when the lock is free, others() takes it. The waitpid() above makes
    // sure that the child is really gone by then.
    EXPECT_TRUE(instances.others("com.halvorin.vesk").empty());
    EXPECT_TRUE(instances.holding()) << "the asker took the free lock";
    EXPECT_EQ(instance::InstanceLock::holder(path), ::getpid());
    // The lock now belongs to this process, which must not report itself as another instance.
    EXPECT_TRUE(instances.others("com.halvorin.vesk").empty());
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(SocketUrlEvents, LinesAndThePostedUrlReachTheSubscriberOnTheMainQueueInOrder) {
    test::ensureApplication();
    TempDirectory directory;
    qt::QtDispatch dispatch;
    const std::string socket = (directory.path() / "display-3.socket").string();
    SocketUrlEvents events(dispatch, socket, ::getuid());
    ASSERT_TRUE(events.listening());
    // One event has reached the main queue before anyone subscribed, another is still on
    // its way: they arrive in the order they were sent.
    events.post("vesk://settings");
    // Lets the first URL arrive while nobody is subscribed, so it has to be kept. The second is
    // posted afterwards and is still in the queue at the time of subscribing.
    test::spinPending();
    events.post("vesk://layout");

    // Declared before the subscription, whose function writes into it, so it lives longer.
    std::vector<std::optional<std::string>> got;
    const auto main = std::this_thread::get_id();
    bool onMain = true;
    Subscription subscription = events.onGetURL([&](std::optional<std::string> url) {
        onMain = onMain && std::this_thread::get_id() == main;
        got.push_back(std::move(url));
    });
    // Subscribing must not call the function from inside onGetURL(), even though one URL is
    // already waiting.
    EXPECT_TRUE(got.empty()) << "on a later turn of the loop";
    ASSERT_TRUE(test::spinUntil([&] { return got.size() == 2; }));
    for (const char* url : {"vesk://next", "vesk://prev"}) {
        ASSERT_TRUE(instance::sendUrl(socket, url));
    }
    ASSERT_TRUE(test::spinUntil([&] { return got.size() == 4; }));
    EXPECT_EQ(got, (std::vector<std::optional<std::string>>{"vesk://settings", "vesk://layout",
                                                            "vesk://next", "vesk://prev"}));
    EXPECT_TRUE(onMain);
    subscription.cancel();
    ASSERT_TRUE(instance::sendUrl(socket, "vesk://up"));
    // The condition never holds, so this simply runs the loop for 50 milliseconds. A URL delivered
    // despite the cancelled subscription would arrive in that time and make the count 5.
    test::spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(got.size(), 4u);
}

TEST(ProcessInfo, TheProgramKnowsItsIdentityAndVersion) {
    // The version is handed in by the caller and returned unchanged, while the identifier is fixed
    // in the program.
    LinuxProcessInfo info("1.2.3");
    EXPECT_EQ(info.applicationId(), "com.halvorin.vesk");
    EXPECT_EQ(info.version(), "1.2.3");
}

} // namespace
} // namespace vesk
