// The `vesk` executable as a user runs it: its commands and exit statuses, the hand-off of a
// URL to the running instance, and one instance per user and X display on real X servers.
#include "linux/program_run.h"
#include "linux/x_session.h"
#include "platform/linux/instance/instance_lock.h"
#include "platform/linux/instance/runtime_directory.h"
#include "platform/linux/instance/url_socket.h"
#include "support/temp_directory.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

using namespace std::chrono_literals;
using test::ProgramRun;

// Runs the built `vesk` as a child process and judges it by its exit status, its output and the
// files in a private runtime directory. Where no X server is needed, vesk() blocks until the run
// ends, and a test can play the running instance itself by listening on the socket the program
// would use. VeskInstance adds a private X server and start(), which leaves the process running.
// Its tests wait for listening() before they send a URL or a signal. The two sides meet through
// file names derived from the display, such as display-97.lock and display-97.socket.
class VeskProgram : public ::testing::Test {
protected:
    /// The environment of every run: private runtime, config and state directories.
    test::EnvironmentChanges environment(const std::string& display) const {
        return {{"DISPLAY", display},
                {"XDG_RUNTIME_DIR", (home.path() / "run").string()},
                {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                {"XDG_STATE_HOME", (home.path() / "state").string()},
                {"QT_QPA_PLATFORM", std::nullopt},
                {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" VESK_LSAN_SUPPRESSIONS}};
    }
    void SetUp() override {
        // create_directory leaves the mode to the umask, so the chmod sets 0700 whatever the umask
        // is.
        std::filesystem::create_directory(home.path() / "run");
        ::chmod((home.path() / "run").c_str(), 0700);
    }
    // The program's own directory, one level below XDG_RUNTIME_DIR. SetUp makes only its parent,
    // so a test that puts a lock or socket here calls runtimeDirectory first.
    std::filesystem::path runtime() const { return home.path() / "run" / "vesk"; }

    // An empty status equals no number, so a run that yields none fails each comparison with an
    // expected status.
    struct Result {
        std::optional<int> status;
        std::string out;
        std::string err;
    };
    // Returns only after the run has ended or the timeout has passed, so a process meant to stay
    // up needs VeskInstance::start instead.
    Result vesk(const std::vector<std::string>& arguments, const std::string& display = ":97",
                std::chrono::milliseconds timeout = 10s) const {
        std::vector<std::string> command{VESK_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Result result;
        result.status =
            test::runToEnd(command, environment(display), timeout, &result.out, &result.err);
        return result;
    }

    // New for each test, as gtest builds a fixture per test: tests that share display :97 never
    // meet each other's lock or socket.
    TempDirectory home;
};

TEST_F(VeskProgram, HelpVersionAndUsageErrors) {
    const auto help = vesk({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(help.out.rfind("Usage: vesk", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const auto version = vesk({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("vesk ") + VESK_VERSION + "\n");

    // A command word without its scheme, two URLs at once and a short option are usage errors like
    // an unknown option: status 2, with the message and the usage on stderr alone.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--nope"}, {"next"}, {"vesk://next", "vesk://prev"}, {"-h"}}) {
        const auto result = vesk(wrong);
        EXPECT_EQ(result.status, 2) << wrong[0];
        EXPECT_EQ(result.out, "") << wrong[0];
        EXPECT_EQ(result.err.rfind("vesk: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("Usage: vesk"), std::string::npos) << result.err;
    }
}

TEST_F(VeskProgram, AUrlIsHandedToTheRunningInstanceBeforeAnyToolkitStarts) {
    // This test plays the instance of display :97, where no X server runs: a process that
    // started a toolkit there would fail, not exit 0.
    const auto directory = instance::runtimeDirectory((home.path() / "run").c_str(), ::getuid());
    ASSERT_TRUE(directory.usable()) << directory.problem;
    // Held in a local until the test ends, so each run below finds the display's instance lock
    // taken.
    auto lock = instance::InstanceLock::tryAcquire(runtime() / "display-97.lock");
    ASSERT_TRUE(lock);
    // The callback runs while this thread is blocked in vesk(), hence the mutex. Both locals are
    // declared before the listener and so outlive it, as locals are destroyed in reverse order.
    std::mutex mutex;
    std::vector<std::string> got;
    auto listener = instance::UrlListener::listen((runtime() / "display-97.socket").string(),
                                                  ::getuid(), [&](std::string line) {
                                                      std::lock_guard guard(mutex);
                                                      got.push_back(std::move(line));
                                                  });
    ASSERT_NE(listener, nullptr);

    const auto start = std::chrono::steady_clock::now();
    // The screen number plays no part in the file names: ":97.0" must reach the socket of
    // display-97.
    const auto next = vesk({"vesk://next"}, ":97.0");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    // The scheme is matched in any case, and the line arrives as it was typed, capitals included.
    EXPECT_EQ(vesk({"VESK://merge/x"}).status, 0);
    std::lock_guard guard(mutex);
    EXPECT_EQ(got, (std::vector<std::string>{"vesk://next", "VESK://merge/x"}))
        << "taken before the command returned";
    std::cout << "hand-off took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
}

TEST_F(VeskProgram, AUrlOfNoCommandIsAnErrorThatReachesNoInstance) {
    const auto directory = instance::runtimeDirectory((home.path() / "run").c_str(), ::getuid());
    ASSERT_TRUE(directory.usable()) << directory.problem;
    std::mutex mutex;
    std::vector<std::string> got;
    auto listener = instance::UrlListener::listen((runtime() / "display-97.socket").string(),
                                                  ::getuid(), [&](std::string line) {
                                                      std::lock_guard guard(mutex);
                                                      got.push_back(std::move(line));
                                                  });
    ASSERT_NE(listener, nullptr);
    // The byte 0xff occurs in no UTF-8 text. The escape ends before the "x", which is no hex
    // digit.
    const struct {
        const char* url;
        const char* says;
    } cases[] = {
        {"vesk://", "vesk: no command in 'vesk://'; the commands are next, prev"},
        {"vesk://nonexistent", "vesk: unknown command 'nonexistent'; the commands are next, prev"},
        {"vesk://ne\xffxt", "vesk: the URL is not UTF-8"},
    };
    // Display :97 has a listener, :95 none: neither an instance nor a start is involved.
    for (const char* display : {":97", ":95"}) {
        for (const auto& c : cases) {
            const auto result = vesk({c.url}, display);
            EXPECT_EQ(result.status, 2) << c.url;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err.rfind(c.says, 0), 0u) << result.err;
            EXPECT_NE(result.err.find("Usage: vesk"), std::string::npos) << result.err;
        }
    }
    // A known command still goes through, alone.
    EXPECT_EQ(vesk({"vesk://next"}).status, 0);
    std::lock_guard guard(mutex);
    // Six refused runs, three URLs on two displays, have left nothing here.
    EXPECT_EQ(got, std::vector<std::string>{"vesk://next"});
    // A start on :95 would have left its lock file.
    EXPECT_FALSE(std::filesystem::exists(runtime() / "display-95.lock"));
}

TEST_F(VeskProgram, RefusesARuntimeDirectoryOthersCanReach) {
    std::filesystem::create_directory(runtime());
    ::chmod(runtime().c_str(), 0755);
    // Both ways in are refused, starting an instance and handing over a URL, with status 1 rather
    // than the 2 of a usage error.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"vesk://next"}}) {
        const auto result = vesk(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("has mode 0755, not 0700"), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(runtime() / "display-97.socket"));
}

/// The instance on a private X server.
class VeskInstance : public VeskProgram {
protected:
    // The base comes first, as it makes the runtime directory. A failed assertion here keeps the
    // test body from running.
    void SetUp() override {
        VeskProgram::SetUp();
        ASSERT_TRUE(session.ready()) << session.error();
    }
    // Returns at once with the process running; the caller owns the run and has to wait for the
    // instance with listening().
    std::unique_ptr<ProgramRun> start(const std::vector<std::string>& arguments,
                                      const std::string& display) {
        std::vector<std::string> command{VESK_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<ProgramRun>(command, environment(display));
    }
    /// The instance of display is up once its lock is held and its socket answers.
    bool listening(const std::string& key) {
        // The socket is checked first because trying the lock takes it for a moment if it is free,
        // and a program just starting could then find it held.
        return std::filesystem::exists(runtime() / (key + ".socket")) &&
               !instance::InstanceLock::tryAcquire(runtime() / (key + ".lock"));
    }
    // Drops the colon of the display: ":5" gives "display-5".
    std::string key() const { return "display-" + session.display().substr(1); }

    test::XSession session{test::XSession::WindowManager::none};
};

TEST_F(VeskInstance, OneInstancePerDisplayTakesCommandsAndEndsInOrderOnSignals) {
    auto first = start({}, session.display());
    ASSERT_TRUE(test::waitUntil([&] { return listening(key()); }, 20s)) << first->err();

    // A second start waits its turn, then leaves the first alone.
    const auto second = vesk({}, session.display(), 10s);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(first->running());
    EXPECT_EQ(vesk({"vesk://next"}, session.display()).status, 0);

    // Another display has an instance of its own.
    test::XSession other(test::XSession::WindowManager::none);
    ASSERT_TRUE(other.ready()) << other.error();
    const std::string otherKey = "display-" + other.display().substr(1);
    // With no instance on that display, a URL does not end in a hand-off: the process stays and
    // becomes the instance.
    auto beside = start({"vesk://settings"}, other.display());
    ASSERT_TRUE(test::waitUntil([&] { return listening(otherKey); }, 20s)) << beside->err();
    EXPECT_TRUE(first->running());

    // Either signal must lead to a normal exit with status 0, which a process killed by the signal
    // would not report.
    for (auto [run, number] : {std::pair{first.get(), SIGTERM}, {beside.get(), SIGINT}}) {
        run->signal(number);
        EXPECT_EQ(run->wait(10s), 0) << run->err();
    }
    EXPECT_FALSE(std::filesystem::exists(runtime() / (key() + ".socket")));
    // Taking the lock proves that it was released; the lock file itself may remain.
    EXPECT_TRUE(instance::InstanceLock::tryAcquire(runtime() / (key() + ".lock")));
    // Only the program's own log lines: no toolkit warnings.
    std::istringstream lines(first->err());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("com.halvorin.vesk[", 0), 0u) << line;
    }
}

TEST_F(VeskInstance, WithoutAnXDisplayTheInstanceSaysSoAndFails) {
    const auto result = vesk({}, ":96", 20s);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot connect"), std::string::npos) << result.err;
    EXPECT_EQ(vesk({"--unpark"}, ":96").status, 1) << "no server to put windows back on";
}

TEST_F(VeskInstance, ASigtermAsSoonAsTheSocketShowsEndsTheProgramInOrder) {
    // Before the shell takes the signal, the default action would kill the program (status
    // 143) without bringing any window back.
    for (int round = 0; round < 5; ++round) {
        // The moment between the socket's appearance and the signal varies from run to run, so one
        // round alone could miss an early gap.
        SCOPED_TRACE(round);
        auto instance = start({}, session.display());
        ASSERT_TRUE(test::waitUntil([&] { return listening(key()); }, 20s)) << instance->err();
        instance->signal(SIGTERM);
        // Waiting also keeps the rounds apart: they share a display, and a start that finds the
        // lock still held would leave at once.
        EXPECT_EQ(instance->wait(10s), 0) << instance->err();
    }
}

TEST_F(VeskInstance, UnparkRunsBesideARunningInstanceAndTakesNoLock) {
    auto first = start({}, session.display());
    ASSERT_TRUE(test::waitUntil([&] { return listening(key()); }, 20s)) << first->err();
    // The first instance holds the lock throughout, so this run can succeed only without it.
    const auto unpark = vesk({"--unpark"}, session.display());
    EXPECT_EQ(unpark.status, 0) << unpark.err;
    EXPECT_TRUE(first->running());
    first->signal(SIGTERM);
    EXPECT_EQ(first->wait(10s), 0);
}

} // namespace
} // namespace vesk
