// VeskSession: the built `vesk` under fluxbox on a server of its own, with the applications a
// test opens, driven only as a user drives it and read back from the server.
#pragma once

#include "linux/program_run.h"
#include "linux/shell_x_support.h"
#include "linux/x_probe.h"
#include "linux/x_session.h"
#include "support/temp_directory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesk::test {

using namespace std::chrono_literals;

/// The space between a card's windows and around them, in points (X pixels): the program's
/// defaults unless a test writes others to the preferences before the start.
struct Spacing {
    double gap = 8;
    double margin = 8;
    double marginY = 8;
};
inline void PrintTo(const Spacing& s, std::ostream* out) {
    *out << "gap " << s.gap << ", margin " << s.margin << ", marginY " << s.marginY;
}
/// The slots of a card in the work area: full, two side by side, two stacked.
enum class Arrangement { full, sideBySide, stacked };
constexpr double screenWidth = 1440;
constexpr double screenHeight = 900;

class VeskSession : public ::testing::Test {
protected:
    explicit VeskSession(XSession::WindowManager wm = XSession::WindowManager::fluxbox)
        : session(wm) {}

    void SetUp() override {
        ASSERT_TRUE(session.ready()) << session.error();
        std::filesystem::create_directory(home.path() / "run");
        ::chmod((home.path() / "run").c_str(), 0700);
        probe = std::make_unique<test::XProbe>(session.display());
        if (!session.managed()) {
            // Nothing reserves any of the screen without a window manager.
            workarea = Rect(0, 0, screenWidth, screenHeight);
            return;
        }
        // kwin_x11 sets no _NET_WORKAREA: the screen is then the work area.
        std::vector<std::uint32_t> area;
        if (test::waitUntil(
                [&] {
                    area = probe->cardinals(probe->root(), "_NET_WORKAREA");
                    return area.size() >= 4;
                },
                2s)) {
            workarea = Rect(area[0], area[1], area[2], area[3]);
        } else {
            workarea = Rect(0, 0, screenWidth, screenHeight);
        }
    }
    void TearDown() override {
        const auto active = probe ? probe->activeWindow() : std::nullopt;
        if (vesk && vesk->running()) {
            vesk->signal(SIGTERM);
            vesk->wait(10s);
        }
        if (vesk && HasFailure()) {
            // What the engine did (and where the focus ended) tells a lost event from a slow
            // one.
            std::cerr << "active window at the end: " << std::hex << active.value_or(0) << std::dec
                      << "\nvesk's log, last lines:\n"
                      << logTail(vesk->err(), 80);
        }
    }
    /// The last `lines` lines of log.
    static std::string logTail(const std::string& log, std::size_t lines) {
        std::size_t start = log.size();
        for (std::size_t n = 0; start > 0 && n <= lines; --start) {
            n += log[start - 1] == '\n' ? 1 : 0;
        }
        return log.substr(start == 0 ? 0 : start + 1);
    }

    test::EnvironmentChanges environment() const {
        test::EnvironmentChanges changes = extraEnvironment;
        changes.merge(baseEnvironment());
        return changes;
    }
    test::EnvironmentChanges baseEnvironment() const {
        return {{"DISPLAY", session.display()},
                {"HOME", home.path().string()},
                {"XDG_RUNTIME_DIR", (home.path() / "run").string()},
                {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                {"XDG_STATE_HOME", (home.path() / "state").string()},
                {"QT_QPA_PLATFORM", std::nullopt},
                {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" VESK_LSAN_SUPPRESSIONS}};
    }
    std::filesystem::path groupsFile() const { return home.path() / "state/vesk/groups.json"; }

    /// Writes the spacing to the preferences the instance reads at its start.
    void prefer(const Spacing& chosen) {
        spacing = chosen;
        std::filesystem::create_directories(home.path() / "config/vesk");
        std::ofstream file(home.path() / "config/vesk/defaults.json");
        // Floats, as the program writes them.
        file << std::fixed << std::setprecision(1) << "{\"gap\": " << chosen.gap
             << ", \"margin\": " << chosen.margin << ", \"marginY\": " << chosen.marginY << "}\n";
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

    /// The window manager's clients, or without one the root's mapped children that do not
    /// bypass it.
    std::vector<std::uint32_t> clients() {
        if (session.managed()) {
            return probe->cardinals(probe->root(), "_NET_CLIENT_LIST");
        }
        std::vector<std::uint32_t> found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
            probe->raw(), xcb_query_tree(probe->raw(), probe->root()), nullptr);
        if (tree == nullptr) {
            return found;
        }
        const xcb_window_t* first = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (probe->viewable(first[i]) && !probe->overrideRedirect(first[i])) {
                found.push_back(first[i]);
            }
        }
        std::free(tree);
        return found;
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
        // A mid-grey background: the overlays' light and dark inks both show over it, and the
        // screenshots find the window by its colour.
        return open({"xterm", "-title", title, "-geometry", "60x20+100+100", "-bg", "grey50"});
    }

    /// Opens an xterm per title, one after the other, each once the card of the one before it
    /// is on screen (windows that come together are taken in together, in the window list's
    /// order); the windows in the order of their cards.
    std::vector<std::uint32_t> xtermCards(const std::vector<std::string>& titles) {
        std::vector<std::uint32_t> windows;
        for (const std::string& title : titles) {
            const std::uint32_t window = xterm(title);
            EXPECT_NE(window, 0u) << title;
            windows.push_back(window);
            EXPECT_TRUE(shows({window}, Arrangement::full, windows)) << title;
        }
        return windows;
    }
    /// Parked: the frame lies beyond the screen's bottom right corner but for one point.
    bool parked(std::uint32_t window) {
        const auto frame = probe->frame(window);
        return frame && frame->x == screenWidth - 1 && frame->y == screenHeight - 1;
    }
    using Arrangement = test::Arrangement;
    std::vector<Rect> slots(Arrangement arrangement) const { return slots(arrangement, spacing); }
    std::vector<Rect> slots(Arrangement arrangement, const Spacing& spacing) const {
        const double gap = spacing.gap;
        const Rect card(workarea.x + spacing.margin, workarea.y + spacing.marginY,
                        workarea.width - 2 * spacing.margin, workarea.height - 2 * spacing.marginY);
        switch (arrangement) {
        case Arrangement::full:
            return {card};
        case Arrangement::sideBySide: {
            const double w = (card.width - gap) / 2;
            return {Rect(card.x, card.y, w, card.height),
                    Rect(card.x + w + gap, card.y, w, card.height)};
        }
        case Arrangement::stacked: {
            const double h = (card.height - gap) / 2;
            return {Rect(card.x, card.y, card.width, h),
                    Rect(card.x, card.y + h + gap, card.width, h)};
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
    /// Every window back on screen: none parked or iconic, each frame inside the screen.
    bool allBack(const std::vector<std::uint32_t>& all) {
        return std::all_of(all.begin(), all.end(), [&](std::uint32_t window) {
            const auto frame = probe->frame(window);
            return frame && frame->x < screenWidth - 1 && frame->y < screenHeight - 1 &&
                   probe->viewable(window) && !probe->iconic(window);
        });
    }

    /// Super held for one wheel click (4 up, 5 down).
    void wheelWithSuper(int button) {
        ASSERT_TRUE(session.run(
            {"xdotool", "keydown", "super", "click", std::to_string(button), "keyup", "super"}))
            << button;
    }

    /// The program's windows on screen that bypass the window manager (its overlays and the
    /// settings window): viewable children of the root with the program's pid.
    std::vector<std::pair<xcb_window_t, Rect>> ownPanels() {
        std::vector<std::pair<xcb_window_t, Rect>> found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
            probe->raw(), xcb_query_tree(probe->raw(), probe->root()), nullptr);
        if (tree == nullptr) {
            return found;
        }
        const xcb_window_t* first = xcb_query_tree_children(tree);
        const std::vector<xcb_window_t> children(first,
                                                 first + xcb_query_tree_children_length(tree));
        std::free(tree);
        for (xcb_window_t w : children) {
            if (!probe->overrideRedirect(w) || !probe->viewable(w) ||
                probe->cardinal(w, "_NET_WM_PID") != static_cast<std::uint32_t>(vesk->pid())) {
                continue;
            }
            if (const auto r = rootGeometry(*probe, w)) {
                found.emplace_back(w, *r);
            }
        }
        return found;
    }
    /// The program's window on screen whose rectangle is `expected` within a point on every
    /// edge (frames are rounded by their edges).
    std::optional<xcb_window_t> panelAt(const Rect& expected) {
        for (const auto& [window, r] : ownPanels()) {
            if (std::abs(r.x - expected.x) <= 1 && std::abs(r.y - expected.y) <= 1 &&
                std::abs(r.maxX() - expected.maxX()) <= 1 &&
                std::abs(r.maxY() - expected.maxY()) <= 1) {
                return window;
            }
        }
        return std::nullopt;
    }
    /// Describes the program's windows on screen, for failure messages.
    std::string describePanels() {
        std::string text = "panels:";
        for (const auto& [window, r] : ownPanels()) {
            text += " " + std::to_string(window) + "@" + std::to_string(int(r.x)) + "," +
                    std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) + "x" +
                    std::to_string(int(r.height));
        }
        return text;
    }
    /// The strip with `rows` card rows: 150 wide, 16 from the work area's right edge, a row of
    /// 75 per card and 10 above and below, centred on the work area's height.
    Rect stripFrame(int rows) const {
        const double height = 75.0 * rows + 20;
        return Rect(workarea.maxX() - 150 - 16, workarea.midY() - height / 2, 150, height);
    }
    /// Waits for the strip of `rows` rows to show, then for it to go.
    ::testing::AssertionResult stripFlashes(int rows) {
        if (!test::waitUntil([&] { return panelAt(stripFrame(rows)).has_value(); })) {
            return ::testing::AssertionFailure() << "no strip; " << describePanels();
        }
        if (!test::waitUntil([&] { return !panelAt(stripFrame(rows)).has_value(); })) {
            return ::testing::AssertionFailure() << "the strip stays";
        }
        return ::testing::AssertionSuccess();
    }

    XSession session;
    TempDirectory home;
    std::unique_ptr<test::XProbe> probe;
    Rect workarea;
    Spacing spacing;
    std::unique_ptr<ProgramRun> vesk;
    /// Added to (or, for the same names, kept over) the environment of every run.
    test::EnvironmentChanges extraEnvironment;
};

} // namespace vesk::test
