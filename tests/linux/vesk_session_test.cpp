// The built `vesk` managing real applications under fluxbox, driven only as a user drives it
// (URL commands, hot keys, signals), with every result read from the X server.
#include "linux/program_run.h"
#include "linux/x_probe.h"
#include "linux/x_session.h"
#include "support/temp_directory.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesk {
namespace {

using namespace std::chrono_literals;
using test::ProgramRun;
using test::XSession;

/// Default gap between windows and margin around a card, in points (X pixels).
constexpr double spacing = 8;
constexpr double screenWidth = 1440;
constexpr double screenHeight = 900;

class VeskSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.ready()) << session.error();
        std::filesystem::create_directory(home.path() / "run");
        ::chmod((home.path() / "run").c_str(), 0700);
        probe = std::make_unique<test::XProbe>(session.display());
        const auto area = probe->cardinals(probe->root(), "_NET_WORKAREA");
        ASSERT_GE(area.size(), 4u);
        workarea = Rect(area[0], area[1], area[2], area[3]);
    }
    void TearDown() override {
        if (vesk && vesk->running()) {
            vesk->signal(SIGTERM);
            vesk->wait(10s);
        }
    }

    test::EnvironmentChanges environment() const {
        return {{"DISPLAY", session.display()},
                {"HOME", home.path().string()},
                {"XDG_RUNTIME_DIR", (home.path() / "run").string()},
                {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                {"XDG_STATE_HOME", (home.path() / "state").string()},
                {"QT_QPA_PLATFORM", std::nullopt},
                {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" VESK_LSAN_SUPPRESSIONS}};
    }
    std::filesystem::path groupsFile() const {
        return home.path() / ".local/state/vesk/groups.json";
    }

    /// Starts the instance and waits until it listens for commands.
    void startVesk() {
        vesk = std::make_unique<ProgramRun>(std::vector<std::string>{VESK_BINARY}, environment());
        const auto socket =
            home.path() / "run/vesk" / ("display-" + session.display().substr(1) + ".socket");
        ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(socket); }, 20s))
            << vesk->err();
    }
    void command(const std::string& name) {
        ASSERT_EQ(test::runToEnd({VESK_BINARY, "vesk://" + name}, environment(), 10s), 0) << name;
    }
    void keys(const std::string& combination) {
        ASSERT_TRUE(session.run({"xdotool", "key", combination})) << combination;
    }

    std::vector<std::uint32_t> clients() {
        return probe->cardinals(probe->root(), "_NET_CLIENT_LIST");
    }
    /// Starts an application and returns the client window it brought.
    std::uint32_t open(const std::vector<std::string>& application) {
        const auto before = clients();
        session.spawn(application);
        std::uint32_t found = 0;
        test::waitUntil([&] {
            for (std::uint32_t window : clients()) {
                if (std::find(before.begin(), before.end(), window) == before.end()) {
                    found = window;
                }
            }
            return found != 0;
        });
        return found;
    }
    std::uint32_t xterm(const std::string& title) {
        return open({"xterm", "-title", title, "-geometry", "60x20+100+100"});
    }

    /// Parked: the frame lies beyond the screen's bottom right corner but for one point.
    bool parked(std::uint32_t window) {
        const auto frame = probe->frame(window);
        return frame && frame->x == screenWidth - 1 && frame->y == screenHeight - 1;
    }
    /// The slots of a card in the work area: full, two side by side, two stacked.
    enum class Arrangement { full, sideBySide, stacked };
    std::vector<Rect> slots(Arrangement arrangement) const {
        const Rect card(workarea.x + spacing, workarea.y + spacing, workarea.width - 2 * spacing,
                        workarea.height - 2 * spacing);
        switch (arrangement) {
        case Arrangement::full:
            return {card};
        case Arrangement::sideBySide: {
            const double w = (card.width - spacing) / 2;
            return {Rect(card.x, card.y, w, card.height),
                    Rect(card.x + w + spacing, card.y, w, card.height)};
        }
        case Arrangement::stacked: {
            const double h = (card.height - spacing) / 2;
            return {Rect(card.x, card.y, card.width, h),
                    Rect(card.x, card.y + h + spacing, card.width, h)};
        }
        }
        return {};
    }
    /// Whether exactly `shown` fill the slots of arrangement (in any order) and every other
    /// window is parked.
    bool onScreen(const std::vector<std::uint32_t>& shown, Arrangement arrangement,
                  const std::vector<std::uint32_t>& all) {
        const std::vector<Rect> free = slots(arrangement);
        std::multiset<std::pair<double, double>> want, got;
        for (const Rect& slot : free) {
            want.insert({slot.x, slot.y});
        }
        for (std::uint32_t window : all) {
            const bool isShown = std::find(shown.begin(), shown.end(), window) != shown.end();
            const auto frame = probe->frame(window);
            if (!frame || (!isShown && !parked(window))) {
                return false;
            }
            if (isShown) {
                if (std::find(free.begin(), free.end(), *frame) == free.end()) {
                    return false;
                }
                got.insert({frame->x, frame->y});
            }
        }
        return got == want;
    }
    /// Waits until onScreen holds; on failure, describes every frame.
    ::testing::AssertionResult shows(const std::vector<std::uint32_t>& shown,
                                     Arrangement arrangement,
                                     const std::vector<std::uint32_t>& all) {
        if (test::waitUntil([&] { return onScreen(shown, arrangement, all); }, 10s)) {
            return ::testing::AssertionSuccess();
        }
        auto failure = ::testing::AssertionFailure();
        for (std::uint32_t window : all) {
            const auto frame = probe->frame(window);
            failure << std::hex << window << std::dec << ": ";
            if (frame) {
                failure << frame->x << "," << frame->y << " " << frame->width << "x"
                        << frame->height << "  ";
            }
        }
        return failure << "(work area " << workarea.x << "," << workarea.y << " " << workarea.width
                       << "x" << workarea.height << ")";
    }
    /// Every window back on screen: none parked, each frame inside the screen.
    bool allBack(const std::vector<std::uint32_t>& all) {
        return std::all_of(all.begin(), all.end(), [&](std::uint32_t window) {
            const auto frame = probe->frame(window);
            return frame && frame->x < screenWidth - 1 && frame->y < screenHeight - 1 &&
                   probe->viewable(window);
        });
    }

    XSession session{XSession::WindowManager::fluxbox};
    TempDirectory home;
    std::unique_ptr<test::XProbe> probe;
    Rect workarea;
    std::unique_ptr<ProgramRun> vesk;
};

TEST_F(VeskSession, CardsOfNewWindowsCommandsHotKeysPauseAndASecondStart) {
    startVesk();
    // Each new window gets a card of its own, on screen; the cards before it are parked.
    const std::uint32_t one = xterm("one");
    ASSERT_NE(one, 0u);
    ASSERT_TRUE(shows({one}, Arrangement::full, {one}));
    const std::uint32_t two = xterm("two");
    ASSERT_NE(two, 0u);
    ASSERT_TRUE(shows({two}, Arrangement::full, {one, two}));
    const std::uint32_t three = xterm("three");
    ASSERT_NE(three, 0u);
    const std::vector<std::uint32_t> all{one, two, three};
    ASSERT_TRUE(shows({three}, Arrangement::full, all));

    // The default hot key of merge (control+option+G) takes the next card into this one.
    command("prev");
    ASSERT_TRUE(shows({two}, Arrangement::full, all));
    keys("ctrl+alt+g");
    ASSERT_TRUE(shows({two, three}, Arrangement::sideBySide, all));
    command("layout");
    ASSERT_TRUE(shows({two, three}, Arrangement::stacked, all));
    command("prev");
    ASSERT_TRUE(shows({one}, Arrangement::full, all));
    command("next");
    ASSERT_TRUE(shows({two, three}, Arrangement::stacked, all));

    command("pause");
    EXPECT_TRUE(test::waitUntil([&] { return allBack(all); })) << "a window stayed parked";
    command("resume");
    EXPECT_TRUE(shows({two, three}, Arrangement::stacked, all));

    // A second start waits its turn, gives up with success and leaves the first in charge.
    EXPECT_EQ(test::runToEnd({VESK_BINARY}, environment(), 10s), 0);
    EXPECT_TRUE(vesk->running());
    command("prev");
    EXPECT_TRUE(shows({one}, Arrangement::full, all));
}

class VeskEnd : public VeskSession, public ::testing::WithParamInterface<int> {};

TEST_P(VeskEnd, ASignalBringsEveryWindowBackAndARestartRegroupsThem) {
    const std::uint32_t one = xterm("one");
    const std::uint32_t two = xterm("two");
    // Another toolkit's window: a new application's window is found when it is activated, and
    // xclock's never is (it takes no focus), so it is there before the program starts.
    const std::uint32_t three = open({"xclock"});
    const std::vector<std::uint32_t> all{one, two, three};
    ASSERT_TRUE(one != 0 && two != 0 && three != 0);
    startVesk();
    command("merge");
    std::vector<std::uint32_t> pair;
    test::waitUntil([&] {
        pair.clear();
        std::copy_if(all.begin(), all.end(), std::back_inserter(pair),
                     [&](auto w) { return !parked(w); });
        return pair.size() == 2;
    });
    ASSERT_TRUE(shows(pair, Arrangement::sideBySide, all));

    vesk->signal(GetParam());
    EXPECT_EQ(vesk->wait(10s), 0) << vesk->err();
    EXPECT_TRUE(allBack(all)) << "a window was left parked";
    std::ifstream file(groupsFile());
    const std::string groups{std::istreambuf_iterator<char>(file), {}};
    for (const char* title : {"\"one\"", "\"two\"", "\"xclock\""}) {
        EXPECT_NE(groups.find(title), std::string::npos) << groups;
    }

    // The restarted instance puts the two merged windows on one card again.
    startVesk();
    bool regrouped = false;
    for (int step = 0; step < 3 && !regrouped; ++step) {
        regrouped = shows(pair, Arrangement::sideBySide, all);
        if (!regrouped) {
            command("next");
        }
    }
    EXPECT_TRUE(regrouped) << "no card of the two merged windows after the restart";
}

INSTANTIATE_TEST_SUITE_P(Signals, VeskEnd, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

} // namespace
} // namespace vesk
