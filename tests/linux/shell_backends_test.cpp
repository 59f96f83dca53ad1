// The shell's Linux services: child processes, the systemd user unit as the launch agent, the
// other instance, URL events from the socket and the process's own facts.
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

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

/// A systemctl stand-in: records its arguments in `calls`, answers show-environment from the
/// file `environment` (no file: no manager), keeps the unit's state in `state`, and starts the
/// unit only when `startable` exists.
class FakeSystemctl {
public:
    FakeSystemctl() {
        write(path(), R"(#!/bin/sh
here=$(dirname "$0")
echo "$*" >> "$here/calls"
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
"--user start com.halvorin.vesk.service") [ -f "$here/startable" ] ;;
*) exit 64 ;;
esac
)");
        ::chmod(path().c_str(), 0755);
    }
    std::string path() const { return (directory.path() / "systemctl").string(); }
    void managerDisplay(const std::string& display) {
        write(directory.path() / "environment", "HOME=/root\nDISPLAY=" + display + "\nLANG=C\n");
    }
    void touch(const std::string& name) { write(directory.path() / name, ""); }
    std::vector<std::string> calls() const {
        std::istringstream in(contents(directory.path() / "calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    TempDirectory directory;
};

TEST(ChildProcesses, RunsToTheEndAndReportsTheStatusOrThatItCouldNotStart) {
    PosixChildProcesses children;
    EXPECT_EQ(children.run("/bin/sh", {"-c", "exit 0"}), 0);
    EXPECT_EQ(children.run("/bin/sh", {"-c", "exit 3"}), 3);
    EXPECT_EQ(children.run("/bin/sh", {"-c", "kill -TERM $$"}), 128 + SIGTERM);
    EXPECT_EQ(children.run("/nonexistent/tool", {}), std::nullopt);
    EXPECT_EQ(children.run("sh", {"-c", "exit 0"}), std::nullopt) << "no search of PATH";

    const auto said = runChild("/bin/sh", {"-c", "echo out; echo err >&2; exit 5"});
    ASSERT_TRUE(said);
    EXPECT_EQ(said->status, 5);
    EXPECT_EQ(said->out, "out\n");
    EXPECT_EQ(said->err, "err\n");
    const auto flood = runChild("/bin/sh", {"-c", "head -c 200000 /dev/zero"});
    ASSERT_TRUE(flood);
    EXPECT_EQ(flood->status, 0) << "read to the end";
    EXPECT_EQ(flood->out.size(), 64u * 1024);
}

TEST(ChildProcesses, TheAgentKickstartIsAStartOfTheUserUnit) {
    FakeSystemctl systemctl;
    PosixChildProcesses children(systemctl.path());
    const std::string target = "gui/" + std::to_string(::getuid()) + "/com.halvorin.vesk";
    EXPECT_EQ(children.run("/bin/launchctl", {"kickstart", target}), 1) << "not startable";
    systemctl.touch("startable");
    EXPECT_EQ(children.run("/bin/launchctl", {"kickstart", target}), 0);
    // Anything else of that tool is not there.
    EXPECT_EQ(children.run("/bin/launchctl", {"kickstart", "gui/12345678/com.halvorin.vesk"}),
              std::nullopt);
    EXPECT_EQ(children.run("/bin/launchctl", {"bootout", target}), std::nullopt);
    EXPECT_EQ(children.run("/bin/launchctl", {"kickstart"}), std::nullopt);
    EXPECT_EQ(systemctl.calls(),
              (std::vector<std::string>{"--user start com.halvorin.vesk.service",
                                        "--user start com.halvorin.vesk.service"}));
}

class ServiceManagerTest : public ::testing::Test {
protected:
    SystemdServiceManager manager(const std::string& display = ":3") {
        return SystemdServiceManager({systemctl.path(), display, envFile()});
    }
    std::string envFile() const { return (config.path() / "vesk" / "agent.env").string(); }
    static constexpr std::string_view plist = "com.halvorin.vesk.plist";
    FakeSystemctl systemctl;
    TempDirectory config;
};

TEST_F(ServiceManagerTest, RegistersTheUnitForItsOwnDisplayAndReadsItsStatus) {
    systemctl.managerDisplay(":3.0");
    auto agent = manager();
    EXPECT_EQ(agent.unavailable(), std::nullopt);
    EXPECT_EQ(agent.status(plist), AgentStatus::notFound);
    EXPECT_EQ(agent.registerAgent(plist), std::nullopt);
    EXPECT_NE(contents(envFile()).find("\nDISPLAY=:3\n"), std::string::npos) << contents(envFile());
    EXPECT_EQ(agent.status(plist), AgentStatus::enabled);
    EXPECT_TRUE(agent.unregisterAgent(plist));
    EXPECT_EQ(agent.status(plist), AgentStatus::notRegistered);

    // Enabled for another display is not this instance's agent.
    EXPECT_EQ(agent.registerAgent(plist), std::nullopt);
    write(envFile(), "DISPLAY=:7\n");
    EXPECT_EQ(agent.status(plist), AgentStatus::notRegistered);

    systemctl.touch("refuse");
    EXPECT_EQ(agent.registerAgent(plist), "Unit file com.halvorin.vesk.service does not exist.");
}

TEST_F(ServiceManagerTest, ANestedDisplayOrNoManagerNeverHandsOver) {
    // No manager answers: unavailable, not found, and registering fails, in the manager's own
    // words.
    EXPECT_EQ(manager().unavailable(), "Failed to connect to bus: No medium found");
    EXPECT_EQ(manager().status(plist), AgentStatus::notFound);
    EXPECT_EQ(manager().registerAgent(plist), "Failed to connect to bus: No medium found");

    // The manager runs the session of :0; this instance manages the nested :3.
    systemctl.managerDisplay(":0");
    write(systemctl.directory.path() / "state", "enabled\n");
    std::filesystem::create_directories(config.path() / "vesk");
    write(envFile(), "DISPLAY=:0\n");
    EXPECT_EQ(manager().status(plist), AgentStatus::notFound);
    const auto unavailable = manager().unavailable();
    ASSERT_TRUE(unavailable);
    EXPECT_NE(unavailable->find("display :0, not :3"), std::string::npos) << *unavailable;
    const auto refused = manager().registerAgent(plist);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("display :0, not :3"), std::string::npos) << *refused;
    EXPECT_EQ(contents(envFile()), "DISPLAY=:0\n") << "the user's agent is left alone";
    for (const std::string& call : systemctl.calls()) {
        EXPECT_EQ(call.find("enable"), std::string::npos) << call;
    }
}

TEST(ServiceManager, WithTheRealSystemctlAndNoUserManagerRegistrationFails) {
    if (!std::filesystem::exists("/usr/bin/systemctl")) {
        GTEST_SKIP() << "no systemctl";
    }
    if (runChild("/usr/bin/systemctl", {"--user", "show-environment"})->status == 0) {
        GTEST_SKIP() << "a user service manager answers here";
    }
    TempDirectory config;
    SystemdServiceManager agent(
        {"/usr/bin/systemctl", ":3", (config.path() / "agent.env").string()});
    EXPECT_EQ(agent.status("com.halvorin.vesk.plist"), AgentStatus::notFound);
    const auto refused = agent.registerAgent("com.halvorin.vesk.plist");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->empty());
    EXPECT_FALSE(std::filesystem::exists(config.path() / "agent.env"));
}

TEST(LockInstances, TheLockHolderIsTheOtherInstanceUntilItIsGone) {
    TempDirectory directory;
    const std::string path = (directory.path() / "display-3.lock").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto held = instance::InstanceLock::tryAcquire(path);
        const char byte = held ? 1 : 0;
        [[maybe_unused]] auto n = ::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    LockInstances instances(path, std::nullopt);
    EXPECT_EQ(instances.others("com.halvorin.vesk"), (std::vector<ProcessId>{child}));
    EXPECT_FALSE(instances.holding());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(instances.others("com.halvorin.vesk").empty());
    EXPECT_TRUE(instances.holding()) << "the asker took the free lock";
    EXPECT_EQ(instance::InstanceLock::holder(path), ::getpid());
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
    test::spinPending();
    events.post("vesk://layout");

    std::vector<std::optional<std::string>> got;
    const auto main = std::this_thread::get_id();
    bool onMain = true;
    Subscription subscription = events.onGetURL([&](std::optional<std::string> url) {
        onMain = onMain && std::this_thread::get_id() == main;
        got.push_back(std::move(url));
    });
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
    test::spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(got.size(), 4u);
}

TEST(ProcessInfo, TheProgramKnowsItsIdentityVersionEnvironmentAndUser) {
    LinuxProcessInfo info("1.2.3");
    EXPECT_EQ(info.bundleIdentifier(), "com.halvorin.vesk");
    EXPECT_EQ(info.bundleInfo("CFBundleShortVersionString"), Value("1.2.3"));
    EXPECT_TRUE(info.bundleInfo("CFBundleName").isAbsent());
    ::setenv("VESK_TEST_VARIABLE", "a=b", 1);
    EXPECT_EQ(info.environment()["VESK_TEST_VARIABLE"], "a=b");
    ::unsetenv("VESK_TEST_VARIABLE");
    EXPECT_FALSE(info.environment().contains("VESK_TEST_VARIABLE"));
    EXPECT_EQ(info.realUserId(), ::getuid());
}

} // namespace
} // namespace vesk
