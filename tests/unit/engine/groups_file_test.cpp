// The groups file as the engine meets it: its own spacing taken only within what a drag can
// set, a damaged file kept beside the new one, and failing saves told once until one succeeds.
#include "engine_fixture.h"
#include "persistence/atomic_file.h"
#include "persistence/groups_json.h"

#include <fstream>
#include <functional>

namespace vesk {
namespace {

namespace fs = std::filesystem;

class GroupsFileTest : public EngineTest {
protected:
    /// The two editor windows the saved pair names.
    void openPair() {
        open(editor, "W0");
        open(editor, "W1");
    }
    /// The error lines about the groups file.
    std::vector<std::string> errors() {
        std::vector<std::string> found;
        for (const sim::SimLogEntry& entry : sim.log().entries()) {
            if (entry.level == LogLevel::error && entry.category == logcategory::deck) {
                found.push_back(entry.message);
            }
        }
        return found;
    }
    /// The files beside the groups file whose name marks them as damaged.
    std::vector<fs::path> damagedCopies() {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(directory.path())) {
            if (entry.path().filename().string().starts_with("groups.json.damaged-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
};

TEST_F(GroupsFileTest, TheFilesOwnSpacingIsTakenWithinWhatADragCanSet) {
    // The usable area is 1440 x 875: margins up to 600 across and 357.5 up and down.
    struct Case {
        const char* name;
        std::optional<double> gap, margin, marginY;
        std::optional<double> takenGap, takenMargin, takenMarginY;
    };
    const Case cases[] = {
        {"within the ranges", 12, 20, 30, 12, 20, 30},
        {"far beyond them", 1e9, -5000, 1e6, 80, 0, 357.5},
        {"below them", -1e308, -1, -1, 0, 0, 0},
        {"a margin that stands in for the vertical one", std::nullopt, 5000, std::nullopt,
         std::nullopt, 600, 357.5},
        {"a stand-in within both ranges", std::nullopt, 300, std::nullopt, std::nullopt, 300,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDesktop();
        SavedCard pair;
        pair.windows = {{"com.example.editor", "W0"}, {"com.example.editor", "W1"}};
        pair.layout = Layout::sideBySide;
        pair.gap = c.gap;
        pair.margin = c.margin;
        pair.marginY = c.marginY;
        ASSERT_TRUE(GroupStore(groupsFile()).save({{"0", {pair}}}));
        openPair();
        start();
        ASSERT_EQ(deck().cards.size(), 1u);
        const Card& card = deck().cards.front();
        EXPECT_EQ(card.gap, c.takenGap);
        EXPECT_EQ(card.margin, c.takenMargin);
        EXPECT_EQ(card.marginY, c.takenMarginY);
        const std::vector<Rect> slots = expectedFrames(card);
        for (std::size_t i = 0; i < card.windows.size(); ++i) {
            EXPECT_EQ(frameOf(card.windows[i]), slots[i]) << "window " << i;
            EXPECT_EQ(usable.intersection(slots[i]), slots[i]) << "window " << i;
        }
    }
}

TEST_F(GroupsFileTest, ADamagedFileIsKeptBesideTheNewOneAndLogged) {
    SavedCard pair;
    pair.windows = {{"com.example.editor", "W0"}, {"com.example.editor", "W1"}};
    pair.layout = Layout::stacked;
    const std::string good = *encodeGroups({{"0", {pair}}});
    const std::string garbage = [] {
        std::string bytes(1 << 20, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        return bytes;
    }();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool damaged;
        std::string kept; // the damaged copy's bytes, when it is a small regular file
    };
    const Case cases[] = {
        {"a good file", [&](const fs::path& p) { std::ofstream(p) << good; }, false, ""},
        {"no file", [](const fs::path&) {}, false, ""},
        {"cut short", [&](const fs::path& p) { std::ofstream(p) << good.substr(0, 40); }, true,
         good.substr(0, 40)},
        {"garbage", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << garbage; }, true,
         garbage},
        {"an array", [](const fs::path& p) { std::ofstream(p) << "[]"; }, true, "[]"},
        {"beyond the read limit",
         [](const fs::path& p) {
             std::ofstream(p) << "{";
             fs::resize_file(p, readLimit + 1);
         },
         true, ""},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDesktop();
        for (const fs::path& copy : damagedCopies()) {
            fs::remove_all(copy);
        }
        sim.log().clear();
        c.make(groupsFile());
        openPair();
        start();
        controller->save();

        const std::vector<fs::path> copies = damagedCopies();
        ASSERT_EQ(copies.size(), c.damaged ? 1u : 0u);
        const std::vector<std::string> lines = errors();
        ASSERT_EQ(lines.size(), c.damaged ? 1u : 0u);
        if (c.damaged) {
            EXPECT_NE(
                lines[0].find(groupsFile().string() + " is damaged; kept as " + copies[0].string()),
                std::string::npos)
                << lines[0];
            if (!c.kept.empty()) {
                EXPECT_EQ(readFile(copies[0]), c.kept);
            }
        }
        // The new file holds the session's cards: the good file's pair came back, the
        // others start with a card per window.
        const SavedGroups saved = GroupStore(groupsFile()).load();
        ASSERT_EQ(saved.count("0"), 1u);
        EXPECT_EQ(saved.at("0").size(), c.name == std::string("a good file") ? 1u : 2u);
    }
}

TEST_F(GroupsFileTest, AFailingSaveIsLoggedOnceAndFlaggedUntilOneSucceeds) {
    // The file's directory cannot be made while a regular file holds its name (as a
    // read-only mount or a full disk refuses every write).
    const fs::path blocker = directory.path() / "state";
    std::ofstream(blocker) << "not a directory";
    openPair();
    controller = std::make_unique<Controller>(platform(), GroupStore(blocker / "groups.json"));
    int changes = 0;
    controller->onSaveFailedChange([&] { ++changes; });
    controller->start();
    settle();
    for (int i = 0; i < 3; ++i) {
        controller->save();
    }
    EXPECT_TRUE(controller->saveFailed());
    EXPECT_EQ(changes, 1);
    const std::vector<std::string> lines = errors();
    ASSERT_EQ(lines.size(), 1u) << "one line for a run of failures";
    EXPECT_NE(lines[0].find("cannot save the groups to " + (blocker / "groups.json").string() +
                            ": Not a directory"),
              std::string::npos)
        << lines[0];

    fs::remove(blocker);
    controller->save();
    EXPECT_FALSE(controller->saveFailed());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(GroupStore(blocker / "groups.json").load().at("0").size(), 2u);
    controller->save();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(errors().size(), 1u);
}

} // namespace
} // namespace vesk
