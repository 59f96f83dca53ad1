// The built `vesk` managing real applications under fluxbox, driven only as a user drives it
// (URL commands, hot keys, signals), with every result read from the X server.
#include "linux/socket_peers.h"
#include "linux/vesk_session.h"
#include "platform/linux/instance/url_socket.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <tuple>

#include <poll.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk {
namespace {

using namespace std::chrono_literals;
using test::VeskSession;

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

TEST_F(VeskSession, NoIdleSlowOrReopeningPeerHoldsUpACommand) {
    startVesk();
    const std::vector<std::uint32_t> all = xtermCards({"one", "two"});
    ASSERT_FALSE(HasFailure());
    const std::string socket =
        (home.path() / "run/vesk" / ("display-" + session.display().substr(1) + ".socket"))
            .string();
    // The command ends once the instance has taken its line.
    const auto handOff = [&](const std::string& name) {
        const auto start = std::chrono::steady_clock::now();
        command(name);
        return std::chrono::steady_clock::now() - start;
    };
    const auto alone = handOff("prev");
    ASSERT_TRUE(shows({all[0]}, Arrangement::full, all));
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::cout << "alone: " << ms(alone) << " ms\n";
    std::size_t shown = 0;
    for (const test::PeerCase& c : test::peerCases(instance::UrlListener::maxConnections)) {
        SCOPED_TRACE(c.peers);
        const test::Crowd crowd(socket, c);
        EXPECT_EQ(crowd.refused(), 0u);
        shown = 1 - shown;
        const auto took = handOff(shown == 1 ? "next" : "prev");
        // A peer the command waited for would hold it for the peer's line timeout; below that,
        // a busy machine's scheduling decides.
        EXPECT_LT(took,
                  alone + std::chrono::duration<double>(instance::UrlListener::lineTimeout / 2));
        EXPECT_TRUE(shows({all[shown]}, Arrangement::full, all));
        std::cout << c.peers << ": " << ms(took) << " ms\n";
    }
    EXPECT_TRUE(vesk->running());
}

class VeskSpacing : public VeskSession, public ::testing::WithParamInterface<test::Spacing> {};

TEST_P(VeskSpacing, TheCardsFramesKeepTheGapAndMarginsOfThePreferences) {
    prefer(GetParam());
    startVesk();
    const std::vector<std::uint32_t> all = xtermCards({"one", "two", "three"});
    ASSERT_FALSE(HasFailure());
    command("prev");
    command("merge");
    EXPECT_TRUE(shows({all[1], all[2]}, Arrangement::sideBySide, all));
    command("layout");
    EXPECT_TRUE(shows({all[1], all[2]}, Arrangement::stacked, all));
    command("split");
    EXPECT_TRUE(shows({all[1]}, Arrangement::full, all));
}

// Margins apart from the gap, and a vertical margin apart from the horizontal one.
INSTANTIATE_TEST_SUITE_P(Preferences, VeskSpacing,
                         ::testing::Values(test::Spacing{12, 24, 4}, test::Spacing{20, 0, 40}),
                         [](const auto& info) {
                             const test::Spacing& s = info.param;
                             return "gap" + std::to_string(int(s.gap)) + "margin" +
                                    std::to_string(int(s.margin)) + "marginY" +
                                    std::to_string(int(s.marginY));
                         });

/// Preferences written by hand or by another program, beyond the settings' own ranges, and the
/// spacing the program takes from them.
struct OutOfRange {
    const char* name;
    const char* preferences;
    test::Spacing taken;
};

/// How the instance ends before `vesk --unpark`: SIGTERM (it puts every window back itself) or
/// SIGKILL (the parked cards stay parked and marked).
using OutOfRangeEnding = std::tuple<OutOfRange, int>;

class VeskOutOfRange : public VeskSession, public ::testing::WithParamInterface<OutOfRangeEnding> {
protected:
    /// Wholly inside the screen.
    bool onTheScreen(std::uint32_t window) {
        const auto frame = probe->frame(window);
        return frame && frame->x >= 0 && frame->y >= 0 && frame->maxX() <= test::screenWidth &&
               frame->maxY() <= test::screenHeight;
    }
    bool allOnTheScreen(const std::vector<std::uint32_t>& windows) {
        return std::all_of(windows.begin(), windows.end(), [&](auto w) { return onTheScreen(w); });
    }
    std::string frames(const std::vector<std::uint32_t>& windows) {
        std::ostringstream text;
        for (std::uint32_t window : windows) {
            if (const auto frame = probe->frame(window)) {
                text << frame->width << " x " << frame->height << " at (" << frame->x << ", "
                     << frame->y << ")  ";
            }
        }
        return text.str();
    }
};

TEST_P(VeskOutOfRange, SpacingIsClampedAndAnEndAndUnparkLeaveEveryWindowOnTheScreen) {
    const auto& [preferences, ending] = GetParam();
    std::filesystem::create_directories(home.path() / "config/vesk");
    std::ofstream(home.path() / "config/vesk/defaults.json") << preferences.preferences;
    spacing = preferences.taken;
    startVesk();
    const std::vector<std::uint32_t> all = xtermCards({"one", "two", "three", "four"});
    ASSERT_FALSE(HasFailure());
    command("prev");
    command("prev");
    command("prev");
    command("merge");
    EXPECT_TRUE(shows({all[0], all[1]}, Arrangement::sideBySide, all));

    vesk->signal(ending);
    const auto status = vesk->wait(10s);
    if (ending == SIGTERM) {
        EXPECT_EQ(status, 0) << vesk->err();
        EXPECT_TRUE(allOnTheScreen(all)) << "after SIGTERM: " << frames(all);
    } else {
        EXPECT_TRUE(status.has_value());
        EXPECT_TRUE(parked(all[2]) && parked(all[3])) << frames(all);
    }
    EXPECT_EQ(test::runToEnd({VESK_BINARY, "--unpark"}, environment(), 20s), 0);
    std::string seen;
    EXPECT_TRUE(test::waitUntil([&] {
        seen = frames(all);
        return allOnTheScreen(all);
    })) << "after --unpark: "
        << seen;
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, VeskOutOfRange,
    ::testing::Combine(::testing::Values(OutOfRange{"margin", "{\"margin\": -5000}", {8, 0, 0}},
                                         OutOfRange{"hugeGap", "{\"gap\": 1e9}", {80, 8, 8}},
                                         OutOfRange{"negativeGap", "{\"gap\": -1e308}", {0, 8, 8}}),
                       ::testing::Values(SIGTERM, SIGKILL)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == SIGTERM ? "Term" : "Kill");
    });

TEST_F(VeskSession, UnparkFitsAWindowMarkedWithAFrameLargerThanTheScreen) {
    const std::uint32_t window = xterm("one");
    ASSERT_NE(window, 0u);
    const std::string id = std::to_string(window);
    // What an instance killed while it parked a card of out-of-range margins leaves behind.
    ASSERT_TRUE(session.run({"xprop", "-id", id, "-f", "_VESK_PARKED_FRAME", "32i", "-set",
                             "_VESK_PARKED_FRAME", "-4999,-4980,11438,10856"}));
    ASSERT_TRUE(session.run(
        {"xdotool", "windowsize", id, "3000", "2500", "windowmove", id, "1439", "899"}));
    ASSERT_TRUE(test::waitUntil([&] { return parked(window); }));

    EXPECT_EQ(test::runToEnd({VESK_BINARY, "--unpark"}, environment(), 20s), 0);
    std::optional<Rect> frame;
    EXPECT_TRUE(test::waitUntil([&] {
        frame = probe->frame(window);
        return frame && workarea.intersection(*frame) == *frame;
    })) << (frame ? *frame : Rect())
        << " in " << workarea;
    EXPECT_FALSE(probe->parkedPerList(window));
}

/// What a process of another user got from the instance's socket.
enum class Refusal { closedUnread = 10, answered, cannotConnect, cannotBecomeNobody };

/// In a child process that becomes `uid` (keeping root's file access, so that it reaches the
/// socket through the user-only directory: only the peer check can stop it), sends one URL
/// line and waits until the instance closes the connection. The child's exit status says how
/// it went.
int sendAs(uid_t uid, gid_t gid, const std::filesystem::path& socketPath, const std::string& url) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    // The effective uid, the one the peer check sees, is the other user's; the file system
    // uid stays root's (setfsuid may return to the saved uid).
    if (::setresgid(gid, gid, 0) != 0 || ::setresuid(uid, uid, 0) != 0 || ::geteuid() != uid) {
        ::_exit(static_cast<int>(Refusal::cannotBecomeNobody));
    }
    ::setfsuid(0);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::_exit(static_cast<int>(Refusal::cannotConnect));
    }
    const std::string line = url + "\n";
    [[maybe_unused]] const ssize_t sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    char byte;
    pollfd p{fd, POLLIN, 0};
    const bool readable = ::poll(&p, 1, 10000) > 0;
    const ssize_t n = readable ? ::recv(fd, &byte, 1, 0) : 1;
    ::_exit(static_cast<int>(n <= 0 ? Refusal::closedUnread : Refusal::answered));
}

std::optional<int> exitStatusOf(pid_t child, std::chrono::milliseconds timeout) {
    std::optional<int> status;
    test::waitUntil(
        [&] {
            int raw = 0;
            if (::waitpid(child, &raw, WNOHANG) == child) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            return status.has_value();
        },
        timeout);
    return status;
}

TEST_F(VeskSession, ACommandFromAnotherUserIsClosedUnread) {
    startVesk();
    const std::vector<std::uint32_t> all = xtermCards({"one", "two", "three"});
    ASSERT_FALSE(HasFailure());
    const std::uint32_t one = all[0];
    const std::uint32_t two = all[1];
    // The card of one and two on screen, three's card after it.
    command("prev");
    command("prev");
    command("merge");
    ASSERT_TRUE(shows({one, two}, Arrangement::sideBySide, all));

    // Only the user reaches the instance's directory and socket.
    const auto directory = home.path() / "run/vesk";
    const auto socket = directory / ("display-" + session.display().substr(1) + ".socket");
    struct stat facts {};
    ASSERT_EQ(::stat(directory.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
    EXPECT_EQ(facts.st_uid, ::getuid());
    ASSERT_EQ(::stat(socket.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0077, 0u);

    if (::geteuid() != 0) {
        GTEST_SKIP() << "connecting as another user needs root; the directory's mode is checked";
    }
    // nobody, or its usual ids where the system names no such user.
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    const pid_t child = sendAs(uid, gid, socket, "vesk://next");
    ASSERT_GT(child, 0);
    EXPECT_EQ(exitStatusOf(child, 15s), static_cast<int>(Refusal::closedUnread));

    // Had "next" been taken, three's card would be on screen and the layout command would
    // find nothing to change there; the pair changes its layout instead.
    command("layout");
    EXPECT_TRUE(shows({one, two}, Arrangement::stacked, all)) << "the other user's next ran";
    EXPECT_TRUE(vesk->running());
}

// An update check whose network lookups hang (a name server that does not answer, a PAC file
// that does not come) must not hold up the end: the toolkit waits for its lookups when its
// objects go, and a lookup cannot be cancelled.
TEST_F(VeskSession, AnEndWaitsForNoNetworkLookup) {
    const std::vector<std::uint32_t> all = {xterm("one"), xterm("two")};
    ASSERT_TRUE(all[0] != 0 && all[1] != 0);
    const std::filesystem::path lookups = home.path() / "lookups";
    for (const char* slow : {"host", "proxy"}) {
        SCOPED_TRACE(slow);
        std::filesystem::remove(lookups);
        extraEnvironment = {
            {"LD_PRELOAD", VESK_TEST_SLOW_LOOKUPS},
            {"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1:verify_asan_link_order=0"},
            {"VESK_TEST_LOOKUP_MARK", lookups.string()},
            {"VESK_TEST_SLOW_LOOKUP", slow}};
        startVesk(); // every start checks for updates
        const auto begun = [&] {
            std::ifstream file(lookups);
            const std::string kinds{std::istreambuf_iterator<char>(file), {}};
            return kinds.find(std::string(slow) + "\n") != std::string::npos;
        };
        ASSERT_TRUE(test::waitUntil(begun, 20s)) << "the update check made no such lookup";
        command("next");
        ASSERT_TRUE(test::waitUntil([&] { return parked(all[0]) || parked(all[1]); }))
            << "nothing parked";

        const auto signalled = std::chrono::steady_clock::now();
        vesk->signal(SIGTERM);
        EXPECT_EQ(vesk->wait(40s), 0) << vesk->err();
        const auto took = std::chrono::steady_clock::now() - signalled;
        // The lookup holds on for 30 s; an end of its own takes a few tens of milliseconds.
        EXPECT_LT(took, 2s) << std::chrono::duration<double>(took).count() << " s";
        EXPECT_TRUE(allBack(all)) << "a window was left parked";
    }
}

class VeskEndUnder : public VeskSession,
                     public ::testing::WithParamInterface<test::XSession::WindowManager> {
protected:
    VeskEndUnder()
        : VeskSession(GetParam()) {}
    /// Only `shown` on screen, at its card's slot (window managers that keep the size steps of
    /// an xterm make it a little smaller): the others parked, at the corner or hidden
    /// (unmapped, or iconic where the window manager keeps iconified windows mapped).
    bool showsAlone(std::uint32_t shown, const std::vector<std::uint32_t>& all) {
        const Rect slot = slots(Arrangement::full)[0];
        return std::all_of(all.begin(), all.end(), [&](std::uint32_t window) {
            if (window != shown) {
                return parked(window) || !probe->viewable(window) || probe->iconic(window);
            }
            const auto frame = probe->frame(window);
            return probe->viewable(window) && frame && frame->origin() == slot.origin();
        });
    }
};

// Quitting puts every card's windows back at once, overlapping: the card that was on screen
// stays in front of them, also where the window manager raises the windows parks had hidden.
TEST_P(VeskEndUnder, TheCardOnScreenStaysInFront) {
    startVesk();
    std::vector<std::uint32_t> all;
    for (const char* title : {"one", "two", "three"}) {
        all.push_back(xterm(title));
        ASSERT_NE(all.back(), 0u);
        ASSERT_TRUE(test::waitUntil([&] { return showsAlone(all.back(), all); })) << title;
    }
    for (const std::uint32_t shown : all) {
        SCOPED_TRACE(shown);
        if (!vesk->running()) {
            startVesk();
        }
        for (int step = 0; step < 6 && !showsAlone(shown, all); ++step) {
            command(step < 3 ? "prev" : "next");
            test::waitUntil([&] { return showsAlone(shown, all); }, 2s);
        }
        ASSERT_TRUE(showsAlone(shown, all));
        vesk->signal(SIGTERM);
        ASSERT_EQ(vesk->wait(10s), 0) << vesk->err();
        ASSERT_TRUE(test::waitUntil([&] { return allBack(all); }));
        const auto order = probe->frontToBack(all);
        EXPECT_EQ(order.front(), shown) << "front to back: " << ::testing::PrintToString(order);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WindowManagers, VeskEndUnder,
    ::testing::Values(test::XSession::WindowManager::fluxbox,
                      test::XSession::WindowManager::openbox, test::XSession::WindowManager::icewm,
                      test::XSession::WindowManager::xfwm4, test::XSession::WindowManager::kwin,
                      test::XSession::WindowManager::mutter, test::XSession::WindowManager::marco,
                      test::XSession::WindowManager::muffin),
    [](const auto& info) { return std::string(test::nameOf(info.param)); });

class VeskEnd : public VeskSession, public ::testing::WithParamInterface<int> {};

TEST_P(VeskEnd, ASignalBringsEveryWindowBackAndARestartRegroupsThem) {
    const std::uint32_t one = xterm("one");
    const std::uint32_t two = xterm("two");
    ASSERT_TRUE(one != 0 && two != 0);
    startVesk();
    // Another toolkit's window, of an application that never takes the input focus: it gets a
    // card at once, on screen or behind the current one, and merge takes it in.
    const std::uint32_t three = open({"xclock"});
    ASSERT_NE(three, 0u);
    const std::vector<std::uint32_t> all{one, two, three};
    ASSERT_TRUE(test::waitUntil([&] {
        return onScreen({two}, Arrangement::full, all) || onScreen({three}, Arrangement::full, all);
    })) << "xclock got no card";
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
    // No user service manager runs this nested display: the start says so once, as the
    // expected state it is, no error.
    const std::string said = vesk->err();
    EXPECT_EQ(said.find("error: agent"), std::string::npos) << said;
    const auto agentLine = said.find("[app] info: no launch agent (");
    ASSERT_NE(agentLine, std::string::npos) << said;
    const std::string line = said.substr(agentLine, said.find('\n', agentLine) - agentLine);
    EXPECT_EQ(line.find("status"), line.rfind("status")) << "status twice: " << line;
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
