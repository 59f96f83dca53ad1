// Preferences in a JSON file and log lines on a descriptor.
#include "platform/linux/json_defaults.h"
#include "platform/linux/stderr_log.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk {
namespace {

/// The messages of every log line.
class Lines final : public Log {
public:
    // Keeps a copy of the message, since a view need not outlive the call, and drops the
    // subsystem, category and level.
    void log(std::string_view, std::string_view, LogLevel, std::string_view message) override {
        lines.emplace_back(message);
    }
    std::vector<std::string> lines;
};

/// 2023-11-14 22:13:20 UTC.
constexpr double readDate = 1700000000;

class DefaultsTest : public ::testing::Test {
protected:
    // mkdtemp fills in the X characters in place, so the pattern has to be a writable array.
    void SetUp() override {
        char pattern[] = "/tmp/vesk-defaults-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        // Neither config nor vesk exists below the new directory yet, so the first value stored
        // has to create both.
        path = directory + "/config/vesk/defaults.json";
    }
    void TearDown() override {
        std::string command = "rm -rf '" + directory + "'";
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }
    std::string read() {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Every call makes a new instance on the same file, which stands for a restart. The fixed date
    // makes the names of files set aside predictable.
    JsonDefaults open() { return JsonDefaults(path, log, readDate); }
    std::string directory;
    std::string path;
    Lines log;
};

TEST_F(DefaultsTest, EveryPreferenceKindSurvivesARestart) {
    // The last two rows hold a "$data" member, once beside another key and once alone; both must
    // come back as dictionaries, not as bytes.
    const std::pair<const char*, Value> values[] = {
        {"haptics", Value(true)},
        {"gap", Value(8)},
        {"margin", Value(8.0)},
        {"marginY", Value(-2.5)},
        {"gesture", Value("fn")},
        {"shortcuts", Value(Value::Data{0, 1, 2, 250, 255})},
        {"excludedApps", Value(Value::Array{Value("XTerm"), Value("XClock")})},
        {"nested", Value(Value::Dictionary{{"$data", Value("not data")}, {"k", Value(1)}})},
        {"tricky", Value(Value::Dictionary{{"$data", Value("looks like data")}})},
    };
    {
        // The block ends this instance before the next one reads the file.
        JsonDefaults defaults = open();
        for (const auto& [key, value] : values) {
            defaults.set(key, value);
        }
    }
    JsonDefaults again = open();
    for (const auto& [key, value] : values) {
        EXPECT_EQ(again.value(key), value) << key;
    }
    // The kinds are checked apart from the values: 8.0 written as a plain 8 would read back as an
    // integer.
    EXPECT_EQ(again.value("gap").kind(), Value::Kind::integer);
    EXPECT_EQ(again.value("margin").kind(), Value::Kind::real);
    EXPECT_TRUE(log.lines.empty()) << "a missing file is no damage, a good one neither";
}

TEST_F(DefaultsTest, RemovingAndStoringAbsentDeleteTheKey) {
    JsonDefaults defaults = open();
    defaults.set("a", Value(1));
    defaults.set("b", Value(2));
    defaults.remove("a");
    defaults.set("b", Value());
    // The first instance is still alive here, so both deletions must have reached the file when
    // the calls returned, not when it is destroyed.
    EXPECT_TRUE(open().value("a").isAbsent());
    EXPECT_TRUE(open().value("b").isAbsent());
    EXPECT_EQ(read(), "{}\n");
}

// Each round damages the file, opens it, expects one log line and no value, then stores a new
// value that a fresh instance must read.
TEST_F(DefaultsTest, ADamagedFileReadsAsEmptyIsKeptBesideAndReplacedWhole) {
    // Creates the directory too, which the plain output stream below would not do.
    open().set("gap", Value(4));
    // Text that does not parse, JSON whose top level is no object, an empty file, and a number
    // beyond the range of a double.
    const char* const broken[] = {"{not json", "[1, 2]", "", "\"string\"", "{\"gap\": 1e999}"};
    for (const char* text : broken) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before it is opened below.
        std::ofstream(path) << text;
        log.lines.clear();
        JsonDefaults defaults = open();
        EXPECT_TRUE(defaults.value("gap").isAbsent()) << text;
        ASSERT_EQ(log.lines.size(), 1u) << text;
        EXPECT_NE(log.lines[0].find(path + " is damaged"), std::string::npos) << log.lines[0];
        defaults.set("gap", Value(6));
        EXPECT_EQ(open().value("gap"), Value(6));
    }
    // Each damaged file beside the new one as it was, under the time it was found (a number
    // after it when that second has one already); no temporary file.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory + "/config/vesk")) {
        names.push_back(entry.path().filename().string());
    }
    // Directory entries come in no particular order; sorted, the plain name precedes the longer
    // ones that begin with it.
    std::sort(names.begin(), names.end());
    // All five rounds share the fixed date, so the first file takes the bare name and the others
    // end in -2 to -5.
    const std::string kept = "defaults.json.damaged-20231114T221320Z";
    EXPECT_EQ(names, (std::vector<std::string>{"defaults.json", kept, kept + "-2", kept + "-3",
                                               kept + "-4", kept + "-5"}));
    for (std::size_t i = 0; i < std::size(broken); ++i) {
        std::ifstream in(directory + "/config/vesk/" + kept +
                         (i == 0 ? "" : "-" + std::to_string(i + 1)));
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(text, broken[i]);
    }
    EXPECT_NE(log.lines.back().find("kept as " + directory + "/config/vesk/" + kept + "-5"),
              std::string::npos)
        << log.lines.back();
}

// Runs work in a child process; true when it returned true within the deadline (a blocked or
// runaway reader is killed).
bool finishesWithin(const std::function<bool()>& work, std::chrono::seconds limit) {
    // The work runs in a process of its own because a blocked read could not be stopped from
    // within the test.
    pid_t child = ::fork();
    if (child == 0) {
        ::_exit(work() ? 0 : 1);
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the deadline is checked about
    // every 10 ms.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        ::usleep(10000);
    }
    // A child ended by a signal counts as a failure, just like one that returned false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Opening a FIFO without a writer for reading normally blocks, and /dev/zero never reaches an end,
// so a reader that treats either as a plain file would hang or grow without limit.
TEST_F(DefaultsTest, AFifoOrADeviceInTheFilesPlaceReadsAsEmpty) {
    open().set("gap", Value(4));
    ::unlink(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(
        finishesWithin([&] { return open().value("gap").isAbsent(); }, std::chrono::seconds(20)));
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
    EXPECT_TRUE(
        finishesWithin([&] { return open().value("gap").isAbsent(); }, std::chrono::seconds(20)));
}

// Reads each value from the instance that stored it and from a new one, so a repair has to show at
// once and not only after a restart.
TEST_F(DefaultsTest, StoredValuesReadBackAsTheyWereKept) {
    struct Case {
        const char* name;
        Value set;
        Value kept; // what both this instance and the next one read
    };
    // In the first case each of the two bad bytes becomes U+FFFD, which is EF BF BD in UTF-8.
    // Absent values stay in arrays, where dropping them would move the 4 from index 3 to 1, but
    // leave dictionaries.
    const Case cases[] = {
        {"invalid UTF-8 is repaired", Value("a\xFF\xC3"), Value("a\xEF\xBF\xBD\xEF\xBF\xBD")},
        {"holes in arrays keep their places",
         Value(Value::Array{Value(1), Value(), Value(), Value(4)}),
         Value(Value::Array{Value(1), Value(), Value(), Value(4)})},
        {"absent members of dictionaries are left out",
         Value(Value::Dictionary{{"a", Value()}, {"b", Value(2)}}),
         Value(Value::Dictionary{{"b", Value(2)}})},
        {"a dictionary with a lone $dict member",
         Value(Value::Dictionary{{"$dict", Value(Value::Dictionary{{"x", Value(1)}})}}),
         Value(Value::Dictionary{{"$dict", Value(Value::Dictionary{{"x", Value(1)}})}})},
    };
    for (const auto& c : cases) {
        JsonDefaults defaults = open();
        defaults.set("key", c.set);
        EXPECT_EQ(defaults.value("key"), c.kept) << c.name;
        EXPECT_EQ(open().value("key"), c.kept) << c.name;
    }
}

// The file's top-level object then has the marker as its only member and must not be unwrapped as
// an encoded value. If it were, the inner "x" would turn up as a preference of its own, hence the
// check for it.
TEST_F(DefaultsTest, ALoneTopLevelDataOrDictMemberIsAnOrdinaryKey) {
    const Value data(Value::Data{1, 2, 3});
    const Value inner(Value::Dictionary{{"x", Value(1)}});
    for (const auto& [key, value] :
         {std::pair{"$data", Value("AQID")}, std::pair{"$dict", inner}, std::pair{"$data", data}}) {
        ::unlink(path.c_str());
        open().set(key, value);
        JsonDefaults again = open();
        EXPECT_EQ(again.value(key), value) << key;
        EXPECT_TRUE(again.value("x").isAbsent()) << key;
    }
}

TEST_F(DefaultsTest, TheStandardPathFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied, because setenv may invalidate the pointer getenv returned.
    std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(JsonDefaults::standardPath(), "/somewhere/config/vesk/defaults.json");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to .config under HOME.
    const char* home = std::getenv("HOME");
    EXPECT_EQ(JsonDefaults::standardPath(),
              std::string(home != nullptr ? home : "") + "/.config/vesk/defaults.json");
    // Puts the variable back, unset if it was unset, so that later tests in this process see the
    // environment they started with.
    if (old != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

// Both messages fit in the pipe's buffer, so they can be written before anything reads them.
TEST(StderrLogTest, WritesOneLinePerMessage) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        StderrLog log(fds[1]);
        log.log(logSubsystem, logcategory::windows, LogLevel::error, "park 5: no AX element");
        log.log(logSubsystem, logcategory::deck, LogLevel::notice, "show a\nhide b");
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    // The loop ends when read returns 0, which needs the write end closed first.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // The second message contains a line break, and only its part before the break, "show a", is
    // written.
    EXPECT_EQ(text, "com.halvorin.vesk[windows] error: park 5: no AX element\n"
                    "com.halvorin.vesk[deck] notice: show a\n");
}

} // namespace
} // namespace vesk
