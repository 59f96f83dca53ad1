// Parking on real X servers under every window manager: switching cards hides the old card
// (off screen, or iconified, or below the new card where the window manager keeps part of every
// window on screen), brings windows back at their frames, clears maximized states, takes a
// parked window another client brings back as an activation, survives quitting at once after
// the last flush, and leaves nothing stranded when the engine is killed.
#include "engine/controller.h"
#include "linux/backend_fixture.h"
#include "platform/linux/x11/unpark.h"
#include "support/controller_probe.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

constexpr Rect rootRect(0, 0, 1440, 900);

bool isAncestor(XProbe& probe, xcb_window_t top, xcb_window_t window) {
    for (xcb_window_t w = window; w != XCB_WINDOW_NONE && w != probe.root();) {
        if (w == top) {
            return true;
        }
        auto* tree = xcb_query_tree_reply(probe.raw(), xcb_query_tree(probe.raw(), w), nullptr);
        if (tree == nullptr) {
            return false;
        }
        w = tree->parent;
        free(tree);
    }
    return false;
}

/// Pixels of a client's outer frame on the root, and those of them that no viewable window
/// stacked above it covers.
struct Exposure {
    long onRoot = 0;
    long showing = 0;
};

Exposure exposureOf(XProbe& probe, xcb_window_t client) {
    Exposure e;
    auto frame = probe.frame(client);
    if (!frame || !frame->intersects(rootRect)) {
        return e;
    }
    if (!probe.viewable(client) || probe.iconic(client)) {
        // Iconified (unmapped, or mapped and painted nothing of): it may stand anywhere.
        Rect r = frame->intersection(rootRect);
        e.onRoot = static_cast<long>(r.width * r.height);
        return e;
    }
    Rect r = frame->intersection(rootRect);
    auto x0 = static_cast<int>(r.x);
    auto y0 = static_cast<int>(r.y);
    auto w = static_cast<int>(r.width);
    auto h = static_cast<int>(r.height);
    std::vector<char> shown(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 1);
    e.onRoot = static_cast<long>(shown.size());
    auto* tree =
        xcb_query_tree_reply(probe.raw(), xcb_query_tree(probe.raw(), probe.root()), nullptr);
    if (tree == nullptr) {
        return e;
    }
    xcb_window_t* children = xcb_query_tree_children(tree);
    int count = xcb_query_tree_children_length(tree);
    // A frame above covers what the user sees of it: its client with the decoration
    // (mutter's, marco's and muffin's frame windows hold invisible resize borders), nothing
    // while its client is iconic; windows that bypass the window manager are not the cards'.
    std::map<xcb_window_t, xcb_window_t> clientIn;
    for (std::uint32_t c : probe.cardinals(probe.root(), "_NET_CLIENT_LIST")) {
        for (int i = 0; i < count; ++i) {
            if (isAncestor(probe, children[i], c)) {
                clientIn[children[i]] = c;
            }
        }
    }
    bool above = false;
    for (int i = 0; i < count; ++i) {
        xcb_window_t child = children[i];
        if (!above) {
            above = isAncestor(probe, child, client);
            continue;
        }
        auto* a = xcb_get_window_attributes_reply(
            probe.raw(), xcb_get_window_attributes(probe.raw(), child), nullptr);
        bool drawn = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                     a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        free(a);
        auto* g =
            xcb_get_geometry_reply(probe.raw(), xcb_get_geometry(probe.raw(), child), nullptr);
        std::optional<Rect> cover;
        if (g != nullptr) {
            const double b = g->border_width;
            cover = Rect(g->x, g->y, g->width + 2 * b, g->height + 2 * b);
        }
        if (auto inside = clientIn.find(child); inside != clientIn.end()) {
            drawn = drawn && !probe.iconic(inside->second);
            cover = probe.frame(inside->second);
        } else if (probe.overrideRedirect(child)) {
            // Marco draws its minimize animation with boxes of its own that shrink towards the
            // corner for a moment: no window of a card covers these pixels.
            drawn = false;
        }
        if (drawn && cover) {
            const int cx = static_cast<int>(cover->x);
            const int cy = static_cast<int>(cover->y);
            const int cw = static_cast<int>(cover->width);
            const int ch = static_cast<int>(cover->height);
            for (int y = std::max(0, cy - y0); y < std::min(h, cy + ch - y0); ++y) {
                for (int x = std::max(0, cx - x0); x < std::min(w, cx + cw - x0); ++x) {
                    shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                          static_cast<std::size_t>(x)] = 0;
                }
            }
        }
        free(g);
    }
    free(tree);
    for (char s : shown) {
        e.showing += s;
    }
    return e;
}

bool insideRoot(XProbe& probe, xcb_window_t window) {
    auto frame = probe.frame(window);
    return frame && rootRect.intersection(*frame) == *frame;
}

/// Parked as the marks say (a placement leaves the mark, off the parked list).
bool marked(XProbe& probe, xcb_window_t window) {
    return probe.parkedPerList(window);
}

/// Window managers under which a park the corner does not hide is iconified.
bool iconifies(XSession::WindowManager wm) {
    return keepsWindowsOnScreen(wm);
}

/// No park was retried: none refused, and none late but where the window manager is known to
/// confirm an iconify slowly (mutter and muffin take a few hundred milliseconds on a busy
/// machine, past the 0.3 s a park is given; the retry then holds).
::testing::AssertionResult noParkRetried(const std::string& log, XSession::WindowManager wm) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("park") == std::string::npos) {
            continue;
        }
        if (!keepsIconifiedWindowsMapped(wm) ||
            line.find("no answer within") == std::string::npos) {
            return ::testing::AssertionFailure() << log;
        }
    }
    return ::testing::AssertionSuccess();
}

/// Whether a parked window stays below the card on screen, where it can be seen at all.
bool belowOrUnseen(XProbe& probe, std::uint32_t parked, std::uint32_t shown) {
    return !probe.viewable(parked) || probe.iconic(parked) ||
           probe.frontToBack({parked, shown}) == std::vector<std::uint32_t>{shown, parked};
}

/// Standard error of this process goes to a file while it lives.
class StderrCapture {
public:
    StderrCapture()
        : path_("/tmp/vesk-stderr-" + std::to_string(::getpid())) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture() {
        restore();
        ::unlink(path_.c_str());
    }
    std::string text() {
        restore();
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    void restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }
    std::string path_;
    int saved_ = -1;
};

class ParkingOnX11 : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        groupsPath = "/tmp/vesk-groups-" + std::to_string(::getpid()) + ".json";
        ::unlink(groupsPath.c_str());
    }
    void TearDown() override {
        controller.reset();
        ::unlink(groupsPath.c_str());
        BackendTest::TearDown();
    }

    std::vector<std::uint32_t> xterms(int count) {
        std::vector<std::uint32_t> windows;
        for (int i = 0; i < count; ++i) {
            std::string at = "+" + std::to_string(60 + 90 * i) + "+" + std::to_string(40 + 70 * i);
            App a = app({"xterm", "-geometry", "80x24" + at});
            windows.push_back(a.window);
            settleFocus(a.window);
        }
        return windows;
    }

    void startEngine() {
        controller = std::make_unique<Controller>(backend->platform(), GroupStore(groupsPath));
        controller->start();
        spinPending();
        controller->windows().flush();
    }

    Deck& deck() {
        return ControllerProbe(*controller).decks.at(controller->windows().activeSpace());
    }

    /// Shows card index and waits until the server has the writes; the seconds it took.
    double show(int index) {
        auto start = std::chrono::steady_clock::now();
        controller->pick(index);
        spinPending();
        controller->windows().flush();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    std::vector<std::uint32_t> currentWindows() {
        const Card& card = deck().cards.at(static_cast<std::size_t>(deck().current));
        return {card.windows.begin(), card.windows.end()};
    }

    std::string groupsPath;
    std::unique_ptr<Controller> controller;
};

TEST_P(ParkingOnX11, SwitchingHidesTheOldCardAndShowsTheNewOneAtItsFrames) {
    std::vector<std::uint32_t> windows = xterms(3);
    startEngine();
    ASSERT_EQ(deck().cards.size(), 3u);
    std::map<std::uint32_t, Rect> cardFrame;
    long worstShowing = 0;
    long worstOnRoot = 0;
    double seconds = 0;
    int parks = 0;
    StderrCapture errors;
    for (int round = 0; round < 2; ++round) {
        for (int index : {1, 2, 0}) {
            seconds += show(index);
            parks += 2;
            std::vector<std::uint32_t> shown = currentWindows();
            ASSERT_EQ(shown.size(), 1u);
            auto frame = probe->frame(shown.front());
            ASSERT_TRUE(frame);
            if (cardFrame.count(shown.front()) == 0) {
                // Its first show is a return from the park at the engine's start too: under
                // openbox the frame is taken once the animation is over (it stands still).
                EXPECT_TRUE(test::waitUntil([&] {
                    auto before = probe->frame(shown.front());
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                    frame = probe->frame(shown.front());
                    return before && frame == before;
                }));
                ASSERT_TRUE(frame);
                cardFrame[shown.front()] = *frame;
                EXPECT_TRUE(insideRoot(*probe, shown.front())) << *frame;
            } else {
                // A window manager that animates the return from the iconified state (openbox)
                // may still be under way when a loaded machine's bounded wait ends.
                const Rect expected = cardFrame[shown.front()];
                EXPECT_TRUE(test::waitUntil([&] {
                    return probe->frame(shown.front()) == expected;
                })) << "back at its card's frame "
                    << expected << ", found " << probe->frame(shown.front()).value_or(Rect{});
            }
            EXPECT_FALSE(marked(*probe, shown.front()));
            for (std::uint32_t w : windows) {
                if (w == shown.front()) {
                    continue;
                }
                Exposure e = exposureOf(*probe, w);
                worstShowing = std::max(worstShowing, e.showing);
                worstOnRoot = std::max(worstOnRoot, e.onRoot);
                EXPECT_TRUE(marked(*probe, w));
                EXPECT_TRUE(belowOrUnseen(*probe, w, shown.front()))
                    << "a parked window stays below the card on screen";
                if (iconifies(GetParam())) {
                    EXPECT_LE(e.showing, 1) << "out of sight but for a point";
                }
                if (!keepsWindowsOnScreen(GetParam())) {
                    EXPECT_LE(e.onRoot, 1) << "off screen but for a point";
                    EXPECT_FALSE(probe->iconic(w)) << "the corner is enough here";
                }
            }
            // Iconified or not, every window stays listed and in its card.
            std::vector<WindowNumber> listed =
                controller->windows().list().value_or(std::vector<WindowNumber>{});
            EXPECT_EQ(std::set<WindowNumber>(listed.begin(), listed.end()),
                      std::set<WindowNumber>(windows.begin(), windows.end()));
            EXPECT_EQ(deck().cards.size(), 3u);
        }
    }
    std::string log = errors.text();
    EXPECT_TRUE(noParkRetried(log, GetParam()));
    std::printf("parking under %s: at most %ld px on the root, %ld px showing; %.1f ms per "
                "park (switch time over parked windows)\n",
                nameOf(GetParam()), worstOnRoot, worstShowing, 1000 * seconds / parks);
    RecordProperty("showing", static_cast<int>(worstShowing));
}

TEST_P(ParkingOnX11, SwitchingBackAndForthAtOnceLosesNoWindow) {
    // Each switch reads the window list while the windows the one before brought back may still
    // be on their way (openbox animates the return from the iconified state).
    std::vector<std::uint32_t> windows = xterms(2);
    startEngine();
    ASSERT_EQ(deck().cards.size(), 2u);
    // A loaded machine's bounded wait may end while openbox still animates a window back, its
    // frame shrunk to the title bar: a card's frame is taken once the window fills the card
    // (more than half the screen's height), and afterwards awaited.
    auto restingFrame = [&](std::uint32_t w) {
        std::optional<Rect> frame;
        EXPECT_TRUE(waitUntil([&] {
            frame = probe->frame(w);
            return probe->viewable(w) && frame && frame->height > 450;
        }));
        return frame.value_or(Rect{});
    };
    std::map<std::uint32_t, Rect> cardFrame;
    for (int index : {1, 0}) {
        show(index);
        cardFrame[currentWindows().front()] = restingFrame(currentWindows().front());
    }
    StderrCapture errors;
    double picking = 0;
    int picks = 0;
    for (int round = 0; round < 6; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int index : {1, 0, 1}) {
            controller->pick(index);
            spinPending();
            ++picks;
        }
        picking += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        controller->windows().flush();
        ASSERT_EQ(deck().cards.size(), 2u) << "round " << round << ": a window left its card";
        std::vector<WindowNumber> listed =
            controller->windows().list().value_or(std::vector<WindowNumber>{});
        EXPECT_EQ(std::set<WindowNumber>(listed.begin(), listed.end()),
                  std::set<WindowNumber>(windows.begin(), windows.end()))
            << "round " << round;
        std::uint32_t shown = currentWindows().front();
        EXPECT_TRUE(waitUntil([&] {
            return probe->viewable(shown) && probe->frame(shown) == cardFrame[shown];
        })) << "round "
            << round << ": at " << probe->frame(shown).value_or(Rect{}) << ", not "
            << cardFrame[shown];
        for (std::uint32_t w : windows) {
            if (w != shown) {
                EXPECT_LE(exposureOf(*probe, w).showing, 1) << "round " << round;
            }
        }
        // Back to the first card for the next round, through the same quick path.
        controller->pick(0);
        spinPending();
    }
    controller->windows().flush();
    std::string log = errors.text();
    EXPECT_TRUE(noParkRetried(log, GetParam()));
    std::printf("quick switches under %s: %.1f ms per switch on the main thread\n",
                nameOf(GetParam()), 1000 * picking / picks);
}

TEST_P(ParkingOnX11, AParkedWindowNeverCoversTheWindowsOfTheCardOnScreen) {
    // Only one window of a card is focused (and raised); a window parked where the window
    // manager keeps it on screen must still go below the others.
    std::vector<std::uint32_t> windows = xterms(3);
    startEngine();
    deck().cards = {Card({windows[0], windows[1]}), Card({windows[2]})};
    deck().current = 0;
    controller->show(controller->windows().activeSpace());
    controller->windows().flush();
    long worstShowing = 0;
    for (int round = 0; round < 3; ++round) {
        for (int index : {1, 0}) {
            show(index);
            std::vector<std::uint32_t> shown = currentWindows();
            for (std::uint32_t w : windows) {
                if (std::find(shown.begin(), shown.end(), w) != shown.end()) {
                    Exposure e = exposureOf(*probe, w);
                    EXPECT_EQ(e.showing, e.onRoot) << "nothing covers " << std::hex << w;
                    continue;
                }
                if (keepsIconifiedWindowsMapped(GetParam())) {
                    // Their iconify is confirmed slowly on a busy machine, past the time a
                    // park is given: its retry is let hold first.
                    spinUntil([&] { return exposureOf(*probe, w).showing <= 1; }, 5s);
                }
                Exposure e = exposureOf(*probe, w);
                worstShowing = std::max(worstShowing, e.showing);
                if (e.onRoot <= 1) {
                    continue; // out of sight wherever it stands (fluxbox leaves it in place)
                }
                for (std::uint32_t on : shown) {
                    EXPECT_TRUE(belowOrUnseen(*probe, w, on))
                        << std::hex << w << " parked above " << on;
                }
            }
        }
    }
    if (iconifies(GetParam())) {
        EXPECT_LE(worstShowing, 1) << "out of sight but for a point";
    }
    std::printf("parking under %s beside a card of two: %ld px showing\n", nameOf(GetParam()),
                worstShowing);
}

TEST_P(ParkingOnX11, MaximizedWindowsArePlacedAndParkedLikeAnyOther) {
    if (!managed()) {
        GTEST_SKIP() << "maximizing is the window manager's";
    }
    std::vector<std::uint32_t> windows = xterms(2);
    xcb_atom_t vertical = probe->atom("_NET_WM_STATE_MAXIMIZED_VERT");
    auto maximized = [&](std::uint32_t w) {
        auto states = probe->cardinals(w, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), vertical) != states.end();
    };
    std::ostringstream id;
    id << "0x" << std::hex << windows[0];
    ASSERT_TRUE(
        session->run({"wmctrl", "-i", "-r", id.str(), "-b", "add,maximized_vert,maximized_horz"}));
    ASSERT_TRUE(waitUntil([&] { return maximized(windows[0]); }));
    startEngine();
    ASSERT_EQ(deck().cards.size(), 2u);
    for (int round = 0; round < 2; ++round) {
        for (int index : {0, 1}) {
            show(index);
            std::uint32_t shown = currentWindows().front();
            std::uint32_t other = shown == windows[0] ? windows[1] : windows[0];
            EXPECT_FALSE(maximized(windows[0]));
            EXPECT_EQ(probe->frontToBack({other, shown}),
                      (std::vector<std::uint32_t>{shown, other}))
                << "the parked window does not cover the card on screen";
            Exposure e = exposureOf(*probe, shown);
            EXPECT_EQ(e.showing, e.onRoot) << "nothing covers the card on screen";
        }
    }
}

TEST_P(ParkingOnX11, AParkedWindowAnotherClientBringsBackHasItsCardShown) {
    if (!iconifies(GetParam())) {
        GTEST_SKIP() << "parked windows are not iconified here";
    }
    std::vector<std::uint32_t> windows = xterms(2);
    startEngine();
    ASSERT_EQ(deck().cards.size(), 2u);
    std::map<std::uint32_t, Rect> cardFrame;
    for (int index : {0, 1}) {
        show(index);
        cardFrame[currentWindows().front()] = *probe->frame(currentWindows().front());
    }
    // A task bar asks for the window to become active; a plain ICCCM client maps it (which
    // does nothing where the window manager keeps iconified windows mapped).
    std::vector<std::vector<std::string>> ways = {{"wmctrl", "-i", "-a"}};
    if (!keepsIconifiedWindowsMapped(GetParam())) {
        ways.push_back({"xdotool", "windowmap"});
    }
    for (std::vector<std::string> command : ways) {
        std::uint32_t shown = currentWindows().front();
        std::uint32_t parked = shown == windows[0] ? windows[1] : windows[0];
        ASSERT_TRUE(waitUntil([&] { return probe->iconic(parked); })) << command.front();
        std::ostringstream id;
        id << "0x" << std::hex << parked;
        command.push_back(id.str());
        // The engine takes activations in once its own moves have settled.
        ASSERT_TRUE(spinUntil(
            [&] {
                return backend->platform().dispatch.now() > ControllerProbe(*controller).quietUntil;
            },
            10s));
        ASSERT_TRUE(session->run(command));
        EXPECT_TRUE(spinUntil(
            [&] {
                return currentWindows().front() == parked && probe->viewable(parked) &&
                       !marked(*probe, parked) && probe->frame(parked) == cardFrame[parked];
            },
            10s))
            << command.front() << ": the card of the window brought back is shown";
        controller->windows().flush();
        std::vector<WindowNumber> listed =
            controller->windows().list().value_or(std::vector<WindowNumber>{});
        EXPECT_EQ(std::set<WindowNumber>(listed.begin(), listed.end()),
                  std::set<WindowNumber>(windows.begin(), windows.end()))
            << command.front();
        EXPECT_EQ(deck().cards.size(), 2u) << command.front() << ": no window lost or new";
        EXPECT_TRUE(spinUntil([&] { return probe->iconic(shown); }, 10s)) << command.front();
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ParkingOnX11, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, ParkingOnX11,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

/// The engine in a process of its own (vesk_test_engine) over xterms.
class EngineProcess : public ParkingOnX11 {
protected:
    Child& engine() {
        Child& child = session->spawn(
            {VESK_TEST_ENGINE, session->display(), groupsPath, defaultsPath + ".engine"});
        EXPECT_EQ(child.readLine(20s), "ready");
        return child;
    }
    void TearDown() override {
        ::unlink((defaultsPath + ".engine").c_str());
        ParkingOnX11::TearDown();
    }
};

TEST_P(EngineProcess, QuittingRightAfterTheLastFlushLeavesNoWindowParked) {
    std::vector<std::uint32_t> windows = xterms(3);
    for (int quit = 0; quit < 12; ++quit) {
        Child& child = engine();
        ASSERT_EQ(child.command("pick " + std::to_string(1 + quit % 2)), "ok");
        ASSERT_EQ(child.command("quit"), "bye");
        // The last flush returned once the server (and the window manager) had every write:
        // the windows are back now, not later.
        for (std::uint32_t w : windows) {
            EXPECT_TRUE(insideRoot(*probe, w) && !marked(*probe, w))
                << "quit " << quit << ": window " << std::hex << w << " left parked";
            EXPECT_TRUE(waitUntil([&] { return probe->viewable(w); }))
                << "quit " << quit << ": window " << std::hex << w << " left iconified";
        }
        child.stop();
    }
}

TEST_P(EngineProcess, UnparkBringsBackWhatAKilledEngineLeftParked) {
    std::vector<std::uint32_t> windows = xterms(3);
    auto markOf = [&](std::uint32_t w) -> std::optional<Rect> {
        auto v = probe->cardinals(w, "_VESK_PARKED_FRAME");
        if (v.size() != 4 || !probe->parkedPerList(w)) {
            return std::nullopt;
        }
        auto i = [](std::uint32_t u) { return static_cast<double>(static_cast<std::int32_t>(u)); };
        return Rect(i(v[0]), i(v[1]), i(v[2]), i(v[3]));
    };
    Child& first = engine();
    ASSERT_EQ(first.command("pick 1"), "ok");
    std::map<std::uint32_t, Rect> marks;
    for (std::uint32_t w : windows) {
        if (auto mark = markOf(w)) {
            marks[w] = *mark;
        }
    }
    ASSERT_EQ(marks.size(), 2u);
    for (const auto& [w, mark] : marks) {
        // mutter and muffin name a window hidden in _NET_WM_STATE (the park's proof) a moment
        // before they write WM_STATE.
        if (iconifies(GetParam())) {
            EXPECT_TRUE(waitUntil([&] { return probe->iconic(w); }))
                << std::hex << w << ": not iconified where the corner does not hide it";
        } else {
            EXPECT_FALSE(probe->iconic(w)) << std::hex << w << ": iconified, the corner hides it";
        }
    }
    ::kill(first.pid(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !first.running(); }));

    // An engine started again parks the same windows again: each keeps the frame it had
    // before the first park, not the parked one.
    Child& second = engine();
    ASSERT_EQ(second.command("pick 1"), "ok");
    int parkedTwice = 0;
    std::map<std::uint32_t, Rect> left;
    for (std::uint32_t w : windows) {
        auto mark = markOf(w);
        if (!mark) {
            continue; // placed by the second engine, which takes it off the list
        }
        left[w] = *mark;
        if (marks.count(w) != 0) {
            ++parkedTwice;
            EXPECT_EQ(*mark, marks[w]) << std::hex << w;
        }
    }
    EXPECT_GE(parkedTwice, 1) << "two of three windows parked by each engine";
    ::kill(second.pid(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !second.running(); }));

    ASSERT_TRUE(x11::unpark(session->display()));
    for (std::uint32_t w : windows) {
        EXPECT_TRUE(insideRoot(*probe, w)) << std::hex << w;
        EXPECT_FALSE(marked(*probe, w)) << std::hex << w;
        EXPECT_TRUE(waitUntil([&] { return probe->viewable(w) && !probe->iconic(w); }))
            << std::hex << w << " mapped again";
        if (left.count(w) != 0) {
            // Back at its frame (these all lie on the screen, so nothing is clamped).
            auto frame = probe->frame(w);
            ASSERT_TRUE(frame);
            EXPECT_NEAR(frame->x, left[w].x, 1) << std::hex << w;
            EXPECT_NEAR(frame->y, left[w].y, 1) << std::hex << w;
        }
    }
    EXPECT_FALSE(x11::unpark(":")) << "no such display";
}

TEST_P(EngineProcess, UnparkGivesEveryMarkedWindowItsFrameFittedToTheWorkArea) {
    std::vector<std::uint32_t> windows = xterms(3);
    // Frames that spacing far beyond its range once gave (an engine killed meanwhile): larger
    // than the screen, and larger and off every monitor; and a window a card sized beyond the
    // screen before its park, whose mark holds the frame it had before (on the screen).
    const std::optional<Rect> own = probe->frame(windows[2]);
    ASSERT_TRUE(own);
    const std::vector<Rect> marks{Rect(-4999, -4980, 11438, 10856),
                                  Rect(20000, 20000, 32767, 32767), *own};
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const std::uint32_t w = windows[i];
        const Rect& mark = marks[i];
        std::vector<std::int32_t> values{
            static_cast<std::int32_t>(mark.x), static_cast<std::int32_t>(mark.y),
            static_cast<std::int32_t>(mark.width), static_cast<std::int32_t>(mark.height)};
        xcb_change_property(probe->raw(), XCB_PROP_MODE_REPLACE, w,
                            probe->atom("_VESK_PARKED_FRAME"), XCB_ATOM_INTEGER, 32, 4,
                            values.data());
        ASSERT_TRUE(session->run({"xdotool", "windowsize", std::to_string(w), "3000", "2500",
                                  "windowmove", std::to_string(w), "1439", "899"}));
        // Where the corner does not hide a window, a park iconifies it.
        if (iconifies(GetParam())) {
            ASSERT_TRUE(session->run({"xdotool", "windowminimize", std::to_string(w)}));
            ASSERT_TRUE(waitUntil([&] { return probe->iconic(w); }));
        }
    }
    xcb_flush(probe->raw());
    ASSERT_TRUE(waitUntil([&] { return marked(*probe, windows.back()); }));
    // Marks as an older version left them: without a parked list, every one counts.
    ASSERT_FALSE(probe->values32(probe->root(), "_VESK_PARKED_WINDOWS"));

    ASSERT_TRUE(x11::unpark(session->display()));
    auto area = probe->cardinals(probe->root(), "_NET_WORKAREA");
    const Rect workarea = area.size() >= 4 ? Rect(area[0], area[1], area[2], area[3]) : rootRect;
    for (std::uint32_t w : windows) {
        std::optional<Rect> frame;
        EXPECT_TRUE(waitUntil([&] {
            frame = probe->frame(w);
            return frame && workarea.intersection(*frame) == *frame && probe->viewable(w);
        })) << std::hex
            << w << std::dec << " at " << (frame ? *frame : Rect()) << " in " << workarea;
        EXPECT_FALSE(marked(*probe, w)) << std::hex << w;
    }
    std::optional<Rect> back;
    EXPECT_TRUE(waitUntil([&] {
        back = probe->frame(windows[2]);
        return back && back->size() == own->size();
    })) << "the size of its mark, not the one it was parked with: "
        << (back ? *back : Rect()) << ", marked " << *own;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, EngineProcess, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, EngineProcess,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
