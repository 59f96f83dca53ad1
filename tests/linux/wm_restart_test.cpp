// A window manager killed and started again, or replaced by a new one, while the backend runs:
// the clients keep their numbers, no frame is ever listed as a window, nothing is reported
// closed, and writes work under the new window manager.
#include "linux/backend_fixture.h"
#include "platform/linux/x11/session.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>

namespace vesk::test {
namespace {

constexpr Rect rootRect(0, 0, 1440, 900);

/// fluxbox has no --replace: it is killed and started again; the others are replaced.
bool replaces(XSession::WindowManager wm) {
    return wm != XSession::WindowManager::fluxbox;
}

/// Pixels of the window's frame on the root, nothing when it is unmapped or iconified (mutter
/// keeps iconified windows mapped and paints nothing of them).
double showing(XProbe& probe, xcb_window_t window) {
    auto frame = probe.frame(window);
    if (!probe.viewable(window) || probe.iconic(window) || !frame || !frame->intersects(rootRect)) {
        return 0;
    }
    Rect shared = frame->intersection(rootRect);
    return shared.width * shared.height;
}

/// The window's parent: its frame under a window manager.
xcb_window_t parentOf(XProbe& probe, xcb_window_t window) {
    auto* tree = xcb_query_tree_reply(probe.raw(), xcb_query_tree(probe.raw(), window), nullptr);
    if (tree == nullptr) {
        return XCB_WINDOW_NONE;
    }
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    return parent;
}

/// How the window stands, for failure messages.
std::string standing(XProbe& probe, xcb_window_t window) {
    std::ostringstream text;
    text << std::hex << window << std::dec << (probe.viewable(window) ? " viewable" : " unviewable")
         << (probe.iconic(window) ? ", iconic" : "");
    if (auto frame = probe.frame(window)) {
        text << ", at " << *frame;
    }
    return text.str();
}

/// Whether window holds one of windows, down to the depth window managers nest clients at.
bool holdsAny(XProbe& probe, xcb_window_t window, const std::set<WindowNumber>& windows,
              int depth = 4) {
    auto* tree = xcb_query_tree_reply(probe.raw(), xcb_query_tree(probe.raw(), window), nullptr);
    if (tree == nullptr) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    std::vector<xcb_window_t> below(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (xcb_window_t child : below) {
        if (windows.count(child) != 0 ||
            (depth > 1 && holdsAny(probe, child, windows, depth - 1))) {
            return true;
        }
    }
    return false;
}

class WindowManagerRestartTest : public BackendTest {};

TEST_P(WindowManagerRestartTest, ClientsKeepTheirNumbersAndNothingCloses) {
    std::vector<XSession::Client> clients = {client({"--geometry", "300x200+100+100"}),
                                             client({"--geometry", "300x200+500+150"}),
                                             client({"--geometry", "300x200+300+400"})};
    std::set<WindowNumber> ours;
    for (const auto& c : clients) {
        ASSERT_TRUE(spinUntil([&] { return backend->session().tracker().tracks(c.window); }));
        ours.insert(c.window);
    }
    auto listedIds = [&] {
        std::set<WindowNumber> ids;
        for (const WindowInfo& info :
             windowSystem().windows().value_or(std::vector<WindowInfo>{})) {
            ids.insert(info.id);
        }
        return ids;
    };
    ASSERT_EQ(listedIds(), ours);
    const xcb_window_t parked = clients[2].window;
    WriteResult hidden = park(parked);
    ASSERT_EQ(hidden.outcome, WriteOutcome::done) << describe(hidden);

    std::vector<WindowEvent> events;
    Subscription heard = windowSystem().onEvent([&](const WindowEvent& e) { events.push_back(e); });
    ASSERT_TRUE(session->restartWindowManager(replaces(GetParam()))) << session->error();
    // The clients on screen in frames of the new window manager.
    for (const auto& c : clients) {
        if (c.window != parked) {
            EXPECT_TRUE(waitUntil([&] { return probe->isManagedAndMapped(c.window); }))
                << std::hex << c.window;
        }
    }
    // Listed by their numbers, never by their frames, throughout (a window mapped while no
    // window manager runs is listed as itself, which is right).
    std::set<WindowNumber> last;
    EXPECT_TRUE(spinUntil(
        [&] {
            std::set<WindowNumber> now = listedIds();
            for (WindowNumber id : now) {
                EXPECT_FALSE(ours.count(id) == 0 && holdsAny(*probe, id, ours))
                    << "listed a frame: " << std::hex << id;
            }
            last.clear();
            std::set_intersection(now.begin(), now.end(), ours.begin(), ours.end(),
                                  std::inserter(last, last.end()));
            return last == ours;
        },
        std::chrono::seconds(10)))
        << "listed " << last.size() << " of 3";
    for (const WindowEvent& e : events) {
        EXPECT_NE(e.kind, WindowEvent::Kind::closed) << "closed " << std::hex << e.window;
    }
    for (const auto& c : clients) {
        auto info = windowSystem().window(c.window);
        EXPECT_TRUE(info.has_value())
            << "a client that exists is described: " << std::hex << c.window;
    }

    // Writes work under the new window manager: a placement, the focus and a park.
    WriteResult placed = place(clients[0].window, Rect(60, 40, 400, 300));
    EXPECT_EQ(placed.outcome, WriteOutcome::done) << describe(placed);
    WriteResult focused = focus(clients[1].window);
    EXPECT_EQ(focused.outcome, WriteOutcome::done) << describe(focused);
    // The window parked before the restart comes back where it is placed, shown (placed
    // again, as the system does, while the new window manager is slow to confirm it).
    auto bringBack = [&](xcb_window_t window, Rect frame) {
        WriteResult back;
        return spinUntil(
                   [&] {
                       back = place(window, frame);
                       return back.outcome == WriteOutcome::done && showing(*probe, window) > 1;
                   },
                   std::chrono::seconds(5))
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << describe(back) << ", still hidden";
    };
    EXPECT_TRUE(bringBack(parked, Rect(500, 300, 300, 200))) << "parked before the restart";
    // A window manager that still takes windows on may put one back where it was: the park is
    // done again, as the system does, until it holds.
    WriteResult again;
    EXPECT_TRUE(spinUntil(
        [&] {
            again = park(clients[0].window);
            return again.outcome == WriteOutcome::done && showing(*probe, clients[0].window) <= 1;
        },
        std::chrono::seconds(5)))
        << describe(again) << ", showing " << showing(*probe, clients[0].window) << " px";
    EXPECT_TRUE(bringBack(clients[0].window, Rect(60, 40, 400, 300)))
        << "parked under the new window manager";
}

// Quitting brings every parked window back with one transaction and no second try: the
// windows parked before the window manager was replaced come back from it alone, the one shown
// stays, and no window is left iconified.
TEST_P(WindowManagerRestartTest, OneTransactionBringsBackWhatWasParkedBeforeTheReplacement) {
    // As large as a card's windows: window managers that keep a large window on screen at the
    // corner (marco, mutter, muffin) have them iconified.
    const Rect slot(8, 8, 1420, 870);
    std::vector<XSession::Client> clients = {client({"--geometry", "1420x870+8+8"}),
                                             client({"--geometry", "1420x870+8+8"}),
                                             client({"--geometry", "1420x870+8+8"})};
    for (const auto& c : clients) {
        ASSERT_TRUE(spinUntil([&] { return backend->session().tracker().tracks(c.window); }));
    }
    Transaction hide;
    hide.focus = clients[0].window;
    hide.parks = {Park{clients[1].window, Point(1439, 899)},
                  Park{clients[2].window, Point(1439, 899)}};
    // A park is tried again 0.15 s apart, as the system does, while the window manager is slow
    // (fluxbox, just restarted, puts back the first window moved after it took them).
    auto held = [&](WriteResult r) {
        int attempt = 1;
        auto last = std::chrono::steady_clock::now();
        spinUntil(
            [&] {
                if (r.outcome == WriteOutcome::done || attempt == 3) {
                    return true;
                }
                if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(150)) {
                    return false;
                }
                ++attempt;
                r = park(r.window);
                last = std::chrono::steady_clock::now();
                return false;
            },
            std::chrono::seconds(2));
        return r;
    };
    for (const WriteResult& r : windowSystem().apply(hide).parks) {
        const WriteResult answer = held(r);
        ASSERT_EQ(answer.outcome, WriteOutcome::done) << describe(answer);
    }
    std::vector<xcb_window_t> oldFrames;
    for (const auto& c : clients) {
        oldFrames.push_back(parentOf(*probe, c.window));
    }
    ASSERT_TRUE(session->restartWindowManager(replaces(GetParam()))) << session->error();
    // Once the new window manager has taken every window into a frame of its own (marco and
    // openbox keep the iconified ones mapped there, in a frame they leave unmapped).
    for (std::size_t i = 0; i < clients.size(); ++i) {
        ASSERT_TRUE(spinUntil(
            [&] {
                const xcb_window_t now = parentOf(*probe, clients[i].window);
                return now != oldFrames[i] && now != probe->root() && now != XCB_WINDOW_NONE &&
                       listed(clients[i].window);
            },
            std::chrono::seconds(10)))
            << standing(*probe, clients[i].window);
    }

    // A switch under the new window manager: the first parked, the second shown.
    Transaction next;
    next.placements = {Placement{clients[1].window, slot}};
    next.focus = clients[1].window;
    next.parks = {Park{clients[0].window, Point(1439, 899)}};
    const WriteResult parked = held(windowSystem().apply(next).parks.front());
    ASSERT_EQ(parked.outcome, WriteOutcome::done) << describe(parked);

    // Placements are not tried again: whatever their answers, this one brings them back.
    Transaction back;
    back.placements = {Placement{clients[0].window, slot}, Placement{clients[2].window, slot}};
    windowSystem().apply(back);
    for (const auto& c : clients) {
        EXPECT_TRUE(waitUntil([&] { return showing(*probe, c.window) > 1; }))
            << standing(*probe, c.window);
    }
}

/// A root property by which a window manager announces itself, taken away to be put back.
struct Announcement {
    xcb_atom_t atom = XCB_ATOM_NONE;
    xcb_atom_t type = XCB_ATOM_NONE;
    std::vector<std::uint32_t> values;
};

Announcement takeAway(XProbe& probe, const std::string& name) {
    Announcement a;
    a.atom = probe.atom(name);
    auto* reply = xcb_get_property_reply(
        probe.raw(), xcb_get_property(probe.raw(), 0, probe.root(), a.atom, XCB_ATOM_ANY, 0, 4096),
        nullptr);
    if (reply != nullptr) {
        a.type = reply->type;
        const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        a.values.assign(first, first + xcb_get_property_value_length(reply) / 4);
        std::free(reply);
    }
    xcb_delete_property(probe.raw(), probe.root(), a.atom);
    return a;
}

void putBack(XProbe& probe, const Announcement& a) {
    xcb_change_property(probe.raw(), XCB_PROP_MODE_REPLACE, probe.root(), a.atom, a.type, 32,
                        static_cast<std::uint32_t>(a.values.size()), a.values.data());
}

class WindowManagerAnnouncedLateTest : public BackendTest {};

// A window manager started again frames the windows before it announces itself (fluxbox): a
// window read in between has no decoration as far as the backend knows then. Once the window
// manager is known, a placement still puts the frame where it is asked, though nothing of the
// window itself changed since that read. The announcement is taken away and put back here, under
// window managers whose frames are not override-redirect (a client in one of fluxbox's is
// tracked only until the next rescan without a window manager).
TEST_P(WindowManagerAnnouncedLateTest, APlacementFramesTheWindowAsTheWindowManagerDoes) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    ASSERT_TRUE(spinUntil([&] { return backend->session().tracker().tracks(c.window); }));
    ASSERT_TRUE(spinUntil([&] { return listed(c.window).has_value(); }));
    const auto framed = probe->frame(c.window);
    ASSERT_TRUE(framed);
    ASSERT_NE(framed->size(), Size(300, 200)) << "no decoration to lose";

    Announcement check = takeAway(*probe, "_NET_SUPPORTING_WM_CHECK");
    Announcement supported = takeAway(*probe, "_NET_SUPPORTED");
    // A change that has the window read again while no window manager is known.
    const std::uint32_t opaque = 0xffffffffu;
    xcb_change_property(probe->raw(), XCB_PROP_MODE_REPLACE, c.window,
                        probe->atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, 1, &opaque);
    xcb_flush(probe->raw());
    // Listed as its own frame, until what was read is kept.
    ASSERT_TRUE(spinUntil([&] {
        auto info = listed(c.window);
        return info && info->frame.size() == Size(300, 200) &&
               backend->session()
                   .records()
                   .shown(c.window, backend->session().connection().answeredUpTo())
                   .has_value();
    })) << "listed as its own frame while no window manager is known";

    putBack(*probe, check);
    putBack(*probe, supported);
    xcb_flush(probe->raw());
    ASSERT_TRUE(spinUntil([&] {
        auto info = listed(c.window);
        return info && info->frame.size() == framed->size();
    })) << "listed with its frame once the window manager is known";

    const Rect asked(60, 40, 400, 300);
    WriteResult placed = place(c.window, asked);
    EXPECT_EQ(placed.outcome, WriteOutcome::done) << describe(placed);
    EXPECT_EQ(placed.frame, std::optional<Rect>(asked)) << describe(placed);
    EXPECT_EQ(probe->frame(c.window), std::optional<Rect>(asked));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowManagerAnnouncedLateTest,
                         ::testing::Values(XSession::WindowManager::openbox,
                                           XSession::WindowManager::xfwm4),
                         windowManagerName);

INSTANTIATE_TEST_SUITE_P(
    WindowManagers, WindowManagerRestartTest,
    ::testing::Values(XSession::WindowManager::fluxbox, XSession::WindowManager::openbox,
                      XSession::WindowManager::kwin, XSession::WindowManager::mutter,
                      XSession::WindowManager::marco, XSession::WindowManager::muffin),
    windowManagerName);

} // namespace
} // namespace vesk::test
