// The groups file on disk: its location, saving, loading, and failed writes keeping the old file.
#include "persistence/atomic_file.h"
#include "persistence/damaged_file.h"
#include "persistence/group_store.h"
#include "persistence/groups_json.h"
#include "sample_groups.h"
#include "support/temp_directory.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

namespace fs = std::filesystem;

// A file that readFile gives no value for turns into a marker text, so a comparison fails with
// something readable instead of dereferencing an empty optional.
std::string contentOf(const fs::path& path) {
    return readFile(path).value_or("<unreadable>");
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next line runs. Opening it this way also empties a file that already exists.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Hidden names are listed too, so a leftover such as ".groups.json.a1b2c3" would show up in a
// comparison. Subdirectories appear by name but are not entered.
std::vector<std::string> entries(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // The iterator's order is unspecified, and the tests compare against fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Sets (or, with null, removes) an environment variable for one test and puts the old value
// back.
class Variable {
public:
    // The name is kept as a pointer and used again in the destructor, so it must outlive the
    // object. The string literals passed here do.
    Variable(const char* name, const char* value)
        : name_(name) {
        if (const char* old = std::getenv(name)) {
            // The text is copied because changing the environment may invalidate the pointer
            // getenv returned.
            old_ = old;
        }
        // An empty string is a value like any other: it leaves the variable set but empty, which
        // the tests use as a case separate from an unset one.
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // An empty old_ means the variable did not exist before, so it is removed again rather than
    // left behind as an empty string.
    ~Variable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// HOME for one test, with no state directory of its own.
class HomeVariable {
public:
    // An absolute XDG_STATE_HOME takes precedence over HOME, so one inherited from the session
    // running the tests would otherwise decide the store's location.
    explicit HomeVariable(const char* value)
        : home_("HOME", value) {}

private:
    Variable state_{"XDG_STATE_HOME", nullptr};
    Variable home_;
};

// Looks the home directory up independently of GroupStore, so the expected value depends on the
// account that runs the tests. No entry, or one without an absolute directory, gives no value.
std::optional<fs::path> passwordHome() {
    const passwd* entry = ::getpwuid(::getuid());
    // The order matters: each check makes the next dereference valid. An empty directory string is
    // rejected too, since its first character is the terminator.
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return fs::path(entry->pw_dir);
}

TEST(GroupStore, FileLivesUnderTheHomeDirectory) {
    {
        HomeVariable home("/home/someone");
        EXPECT_EQ(GroupStore().url, fs::path("/home/someone/.local/state/vesk/groups.json"));
    }
    // Without a usable HOME the password database names the home directory.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        HomeVariable home(value);
        const auto expected = passwordHome();
        EXPECT_EQ(GroupStore::homeDirectory(), expected) << (value ? value : "(unset)");
        // With no home directory from either source the store is expected to have an empty path,
        // the state in which save refuses to write.
        EXPECT_EQ(GroupStore().url, expected ? GroupStore::urlInHome(*expected) : fs::path());
    }
}

TEST(GroupStore, FileFollowsXdgStateHomeWhenItIsAnAbsolutePath) {
    HomeVariable home("/home/someone");
    struct Case {
        const char* state;
        fs::path url;
    };
    // Just the absolute path is used, with "vesk/groups.json" added directly to it. Empty and
    // relative values fall back to HOME and its ".local/state".
    const Case cases[] = {
        {"/var/state/someone", "/var/state/someone/vesk/groups.json"},
        {"", "/home/someone/.local/state/vesk/groups.json"},
        {"relative/state", "/home/someone/.local/state/vesk/groups.json"},
    };
    for (const Case& c : cases) {
        // Destroyed at the end of each pass, so every case starts from the unset variable that
        // HomeVariable arranged.
        Variable state("XDG_STATE_HOME", c.state);
        EXPECT_EQ(GroupStore().url, c.url) << c.state;
    }
}

TEST(GroupStore, ConstructionTouchesNothing) {
    TempDirectory dir;
    HomeVariable home(dir.path().c_str());
    const GroupStore store;
    EXPECT_EQ(store.url, dir.path() / ".local/state/vesk/groups.json");
    // Even a lone ".local" would be listed here, so creating just the parent directories in the
    // constructor would fail the test.
    EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(GroupStore, FirstSaveCreatesTheDirectories) {
    TempDirectory dir;
    const GroupStore store(GroupStore::urlInHome(dir.path()));
    // Loading comes first, while the parent directories do not exist yet: that must give no groups
    // rather than an error.
    EXPECT_TRUE(store.load().empty());
    EXPECT_TRUE(store.save(sampleGroups()));
    EXPECT_TRUE(fs::is_regular_file(store.url));
    EXPECT_EQ(store.load(), sampleGroups());
    EXPECT_EQ(entries(store.url.parent_path()), std::vector<std::string>{"groups.json"});
}

TEST(GroupStore, SaveReplacesTheWholeFile) {
    TempDirectory dir;
    const GroupStore store(dir.path() / "groups.json");
    ASSERT_TRUE(store.save(sampleGroups()));
    // One key with an empty list of cards: the key must survive the round trip, and nothing of the
    // earlier, larger save may be merged in.
    const SavedGroups smaller{{"9", {}}};
    ASSERT_TRUE(store.save(smaller));
    EXPECT_EQ(store.load(), smaller);
    // The exact bytes are compared, so the indentation and the final newline are part of the
    // format.
    EXPECT_EQ(contentOf(store.url), "{\n  \"9\": []\n}\n");
}

TEST(GroupStore, UnreadableFilesLoadAsNoGroupsAndAreReplacedBySave) {
    struct Case {
        const char* name;
        // Returns nothing because a failing ASSERT inside it needs a plain return. That return
        // leaves just this function, not the test.
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"empty file", [](const fs::path& p) { writeText(p, ""); }},
        {"not JSON", [](const fs::path& p) { writeText(p, "groups: none\n"); }},
        {"an array", [](const fs::path& p) { writeText(p, "[]"); }},
        {"truncated",
         [](const fs::path& p) {
             // Half of a valid text never reaches the brace that closes the outer object, so it
             // cannot parse.
             const std::string text = *encodeGroups(sampleGroups());
             writeText(p, text.substr(0, text.size() / 2));
         }},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
        // Neither may stall or exhaust the reader.
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a sparse file of a terabyte",
         [](const fs::path& p) {
             writeText(p, "{");
             // The shift gives 1,099,511,627,776 bytes, too many for an int, hence the wider type.
             // Extending the file this way leaves a hole, so it takes up almost no disk space
             // where sparse files are supported.
             fs::resize_file(p, std::uintmax_t{1} << 40);
         }},
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        const GroupStore store(dir.path() / "groups.json");
        c.make(store.url);
        // For the FIFO, an ordinary blocking open would wait for a writer that never comes and
        // hang the test here.
        const GroupStore::Read read = store.read();
        EXPECT_TRUE(read.groups.empty()) << c.name;
        EXPECT_TRUE(read.damaged) << c.name;
        // A regular file cannot be renamed over a directory, so that case ends with the read. The
        // other entries, the FIFO included, give way to the new file.
        if (!fs::is_directory(store.url)) {
            EXPECT_TRUE(store.save(sampleGroups())) << c.name;
            EXPECT_EQ(store.load(), sampleGroups()) << c.name;
        }
    }
}

TEST(GroupStore, AMissingOrGoodFileIsNoDamage) {
    TempDirectory dir;
    const GroupStore store(dir.path() / "groups.json");
    // Having no file yet also gives empty groups, so the damaged flag is what tells this apart
    // from a file that could not be understood.
    const GroupStore::Read missing = store.read();
    EXPECT_TRUE(missing.groups.empty());
    EXPECT_FALSE(missing.damaged);
    ASSERT_TRUE(store.save(sampleGroups()));
    const GroupStore::Read read = store.read();
    EXPECT_EQ(read.groups, sampleGroups());
    EXPECT_FALSE(read.damaged);
}

TEST(DamagedFile, IsRenamedAsideUnderTheTimeItWasFoundAndNeverOverAnotherCopy) {
    TempDirectory dir;
    const fs::path file = dir.path() / "groups.json";
    // 2023-11-14 22:13:20 UTC, and a fraction of a second later.
    const double date = 1700000000.75;
    // The fraction is dropped, not rounded: 1700000000.75 still gives second 20, where rounding
    // would give 21.
    EXPECT_EQ(damagedName(file, date), dir.path() / "groups.json.damaged-20231114T221320Z");
    // The same date is used for all three, so the names collide: the first copy gets the plain
    // name, the second "-2" and the third "-3".
    for (const char* text : {"first", "second", "third"}) {
        writeText(file, text);
        ASSERT_TRUE(keepDamaged(file, date).has_value()) << text;
        EXPECT_FALSE(somethingAt(file)) << text;
    }
    EXPECT_EQ(entries(dir.path()),
              (std::vector<std::string>{"groups.json.damaged-20231114T221320Z",
                                        "groups.json.damaged-20231114T221320Z-2",
                                        "groups.json.damaged-20231114T221320Z-3"}));
    EXPECT_EQ(contentOf(dir.path() / "groups.json.damaged-20231114T221320Z"), "first");
    EXPECT_EQ(contentOf(dir.path() / "groups.json.damaged-20231114T221320Z-3"), "third");
    EXPECT_FALSE(keepDamaged(file, date)) << "nothing there to keep";
    // A link to nothing is something in the file's place too.
    ASSERT_EQ(::symlink("/nonexistent/vesk", file.c_str()), 0);
    // A check that follows links, such as fs::exists, would answer false here, so the link itself
    // has to be examined.
    EXPECT_TRUE(somethingAt(file));
}

TEST(GroupStore, ReadStopsAtTheSizeLimit) {
    TempDirectory dir;
    const fs::path file = dir.path() / "groups.json";
    writeText(file, "0123456789");
    // The limit is inclusive: ten bytes pass a limit of 10. With 9 the result is no value, not the
    // first nine bytes, so a cut file cannot pass for a whole one.
    EXPECT_EQ(readFile(file, 10), "0123456789");
    EXPECT_EQ(readFile(file, 9), std::nullopt);
    // Zero is a limit like any other and does not mean unlimited.
    EXPECT_EQ(readFile(file, 0), std::nullopt);
}

TEST(GroupStore, AStoreWithoutALocationDoesNothing) {
    // The braces matter: with parentheses this line would declare a function instead of a store.
    const GroupStore store{fs::path()};
    std::string problem;
    EXPECT_FALSE(store.save(sampleGroups(), &problem));
    EXPECT_EQ(problem, "no home directory to keep it in");
    EXPECT_TRUE(store.load().empty());
}

TEST(GroupStore, ALeftoverTemporaryFileDisturbsNothing) {
    TempDirectory dir;
    const GroupStore store(dir.path() / "groups.json");
    ASSERT_TRUE(store.save(sampleGroups()));
    // Imitates a save that was interrupted: unfinished JSON under a hidden name beside the real
    // file.
    writeText(dir.path() / ".groups.json.a1b2c3", "{\"half\": [");
    EXPECT_EQ(store.load(), sampleGroups());
    EXPECT_TRUE(store.save({}));
    EXPECT_TRUE(store.load().empty());
}

TEST(GroupStore, SavedFileIsPrivateToTheUser) {
    TempDirectory dir;
    const GroupStore store(dir.path() / "groups.json");
    ASSERT_TRUE(store.save(sampleGroups()));
    struct stat info {};
    ASSERT_EQ(::stat(store.url.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Lowers the file-size limit, which holds for root too, so writes past it fail with EFBIG
// (SIGXFSZ ignored) the way a full disk fails them.
class FileSizeLimit {
public:
    // Just the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
        // The signal's default action would end the test process before the write could return its
        // error.
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The limit goes back first, while the signal is still ignored, so no write can meet the low
    // limit with the default action in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    bool active() const { return active_; }

private:
    rlimit old_{};
    bool active_ = false;
    void (*handler_)(int) = nullptr;
};

// Builds 20 spaces of 20 cards, 400 cards with two windows each. The application identifiers alone
// come to 400 * 36 = 14,400 characters, far past the 256 bytes the failing save is allowed.
SavedGroups largeGroups() {
    SavedGroups groups;
    for (int space = 0; space < 20; ++space) {
        for (int card = 0; card < 20; ++card) {
            SavedCard saved;
            saved.windows = {{"org.example.editor", "document " + std::to_string(card)},
                             {"org.example.viewer", "page " + std::to_string(space)}};
            saved.layout = Layout::stacked;
            groups[std::to_string(space)].push_back(saved);
        }
    }
    return groups;
}

TEST(GroupStoreFailedWrite, AWriteCutShortLeavesTheOldFile) {
    TempDirectory dir;
    const GroupStore store(dir.path() / "groups.json");
    ASSERT_TRUE(store.save(sampleGroups()));
    const std::string before = contentOf(store.url);
    {
        // The limit holds for the whole process, so this scope covers just the failing save. The
        // comparisons and the later successful save run after it is lifted.
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.active());
        std::string problem;
        EXPECT_FALSE(store.save(largeGroups(), &problem));
        EXPECT_EQ(problem, "File too large");
    }
    EXPECT_EQ(contentOf(store.url), before);
    EXPECT_EQ(store.load(), sampleGroups());
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"groups.json"})
        << "the partial temporary file is removed";
    EXPECT_TRUE(store.save(largeGroups())) << "and the next save works again";
    EXPECT_EQ(store.load(), largeGroups());
}

TEST(GroupStoreFailedWrite, ImpossibleLocationsFailWithoutDamage) {
    TempDirectory dir;
    // The file's directory is a regular file: neither it nor anything else can be created.
    const fs::path blocker = dir.path() / "state";
    writeText(blocker, "not a directory");
    std::string problem;
    // Here a directory would have to be created below a regular file. The next store has the
    // regular file as its direct parent, so there the group file itself has no place.
    EXPECT_FALSE(GroupStore(blocker / "vesk" / "groups.json").save(sampleGroups(), &problem));
    EXPECT_EQ(problem, "Not a directory");
    EXPECT_FALSE(GroupStore(blocker / "groups.json").save(sampleGroups()));
    EXPECT_EQ(contentOf(blocker), "not a directory");

    // The file's name is taken by a non-empty directory: the rename fails.
    const fs::path taken = dir.path() / "taken";
    fs::create_directories(taken / "inside");
    EXPECT_FALSE(GroupStore(taken).save(sampleGroups(), &problem));
    EXPECT_EQ(problem, "Is a directory");
    // The directory and its content must survive the failed rename.
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"state", "taken"}))
        << "no temporary file is left behind";
}

TEST(GroupStoreFailedWrite, UnencodableGroupsLeaveTheOldFile) {
    TempDirectory dir;
    const GroupStore store(dir.path() / "groups.json");
    ASSERT_TRUE(store.save(sampleGroups()));
    SavedGroups bad = sampleGroups();
    // JSON has no way to write NaN. The sample groups must have a card under "0", or this index
    // would be out of range.
    bad["0"][0].gap = std::numeric_limits<double>::quiet_NaN();
    std::string problem;
    EXPECT_FALSE(store.save(bad, &problem));
    EXPECT_EQ(problem, "a number has no JSON form");
    EXPECT_EQ(store.load(), sampleGroups());
}

// The committed file was written by this code: it must still read back equal, and writing the
// same groups must give the same bytes, so a format change shows up here.
TEST(GroupStoreGoldenFile, ReadsBackAndWritesIdentically) {
    const fs::path golden = fs::path(VESK_PERSISTENCE_TEST_DATA) / "golden_groups.json";
    // A missing file loads as no groups, so without this check a wrong path would look like a
    // change of format.
    ASSERT_TRUE(fs::is_regular_file(golden)) << golden;
    EXPECT_EQ(GroupStore(golden).load(), sampleGroups());

    TempDirectory dir;
    const GroupStore store(dir.path() / "groups.json");
    ASSERT_TRUE(store.save(sampleGroups()));
    EXPECT_EQ(contentOf(store.url), contentOf(golden));
    // Saving what was just loaded must give the same bytes again, which shows that loading loses
    // nothing that saving writes.
    ASSERT_TRUE(store.save(store.load()));
    EXPECT_EQ(contentOf(store.url), contentOf(golden));
}

} // namespace
} // namespace vesk
