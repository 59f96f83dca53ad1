// How parks hide windows once the backend has learnt what the window manager allows, seen from
// the server's side: where the corner hides a window nothing is iconified; where the window
// manager keeps part of every window on screen, later parks iconify the window where it stands
// (no move first) and neither the hide nor the return is animated (marco animates the minimize
// of a window it shows: the window leaves its desktop for the iconify).
#include "linux/backend_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vesk::test {
namespace {

/// The structure events of the root's children (frames, and the windows a window manager
/// draws its animations with), recorded on the probe's connection.
class RootChildren {
public:
    explicit RootChildren(XProbe& probe)
        : probe_(probe) {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(probe_.raw(), probe_.root(), XCB_CW_EVENT_MASK, &mask);
        drain();
        configures_.clear();
        overlays_.clear();
    }
    ~RootChildren() {
        const std::uint32_t none = 0;
        xcb_change_window_attributes(probe_.raw(), probe_.root(), XCB_CW_EVENT_MASK, &none);
        xcb_flush(probe_.raw());
    }
    RootChildren(const RootChildren&) = delete;
    RootChildren& operator=(const RootChildren&) = delete;

    /// Takes in every event the server sent up to now: a round trip, then the queue.
    void drain() {
        std::free(
            xcb_get_input_focus_reply(probe_.raw(), xcb_get_input_focus(probe_.raw()), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(probe_.raw())) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_CONFIGURE_NOTIFY) {
                const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
                configures_.push_back(*c);
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
                if (m->override_redirect &&
                    std::find(overlays_.begin(), overlays_.end(), m->window) == overlays_.end()) {
                    overlays_.push_back(m->window);
                }
            }
            std::free(e);
        }
    }
    void clear() {
        drain();
        configures_.clear();
        overlays_.clear();
    }

    /// The configure notifications of one root child since the last clear.
    std::vector<xcb_configure_notify_event_t> configuresOf(xcb_window_t child) const {
        std::vector<xcb_configure_notify_event_t> result;
        for (const auto& c : configures_) {
            if (c.window == child) {
                result.push_back(c);
            }
        }
        return result;
    }
    /// Override-redirect windows mapped since the last clear, but frame (icewm's frames are
    /// override-redirect): nothing of the test's or the backend's own, so the window
    /// manager's (marco draws its minimize animation as a box shrinking towards the corner).
    std::vector<xcb_window_t> overlaysBut(xcb_window_t frame) const {
        std::vector<xcb_window_t> result = overlays_;
        std::erase(result, frame);
        return result;
    }

private:
    XProbe& probe_;
    std::vector<xcb_configure_notify_event_t> configures_;
    std::vector<xcb_window_t> overlays_;
};

/// The override-redirect windows with their frames, for a failure's message.
std::string describeOverlays(XProbe& probe, const std::vector<xcb_window_t>& windows);

/// The client's top-level ancestor: its frame, or the client itself without a window manager.
xcb_window_t frameWindowOf(XProbe& probe, xcb_window_t window) {
    for (;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(probe.raw(), xcb_query_tree(probe.raw(), window), nullptr);
        if (!tree) {
            return XCB_WINDOW_NONE;
        }
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == probe.root() || parent == XCB_WINDOW_NONE) {
            return window;
        }
        window = parent;
    }
}

bool mapped(XProbe& probe, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
        probe.raw(), xcb_get_window_attributes(probe.raw(), window), nullptr);
    const bool result = a && a->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(a);
    return result;
}

std::optional<Rect> geometryOf(XProbe& probe, xcb_window_t window) {
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(probe.raw(), xcb_get_geometry(probe.raw(), window), nullptr);
    if (!g) {
        return std::nullopt;
    }
    Rect r(g->x, g->y, g->width, g->height);
    std::free(g);
    return r;
}

std::string describeOverlays(XProbe& probe, const std::vector<xcb_window_t>& windows) {
    std::string text;
    if (auto check = probe.cardinal(probe.root(), "_NET_SUPPORTING_WM_CHECK")) {
        char line[64];
        std::snprintf(line, sizeof line, " (wm check 0x%x)", *check);
        text += line;
    }
    for (const xcb_window_t w : windows) {
        const std::optional<Rect> r = geometryOf(probe, w);
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
            probe.raw(), xcb_get_window_attributes(probe.raw(), w), nullptr);
        char line[128];
        std::snprintf(line, sizeof line, " 0x%x at %.0f, %.0f %.0f x %.0f class %d map %d", w,
                      r ? r->x : -1.0, r ? r->y : -1.0, r ? r->width : 0.0, r ? r->height : 0.0,
                      a ? a->_class : -1, a ? a->map_state : -1);
        std::free(a);
        text += line;
    }
    return text;
}

class ParkMethodTest : public BackendTest {
protected:
    bool iconifies() const { return keepsWindowsOnScreen(GetParam()); }
};

TEST_P(ParkMethodTest, OnceTheCornerIsRefusedParksIconifyInPlaceWithoutAnAnimation) {
    XSession::Client first = client({"--geometry", "300x200+100+100"});
    XSession::Client second = client({"--geometry", "360x240+500+300"});
    const Rect home(520, 320, 360, 240);
    ASSERT_EQ(place(second.window, home).outcome, WriteOutcome::done);
    const std::optional<Rect> placed = probe->frame(second.window);
    ASSERT_TRUE(placed.has_value());
    // The first park shows what this window manager does with a window at the corner.
    ASSERT_EQ(park(first.window).outcome, WriteOutcome::done);

    const xcb_window_t frame = frameWindowOf(*probe, second.window);
    ASSERT_NE(frame, XCB_WINDOW_NONE);
    const std::optional<Rect> frameBefore = geometryOf(*probe, frame);
    ASSERT_TRUE(frameBefore.has_value());
    RootChildren events(*probe);
    const WriteResult parked = park(second.window);
    events.drain();
    ASSERT_EQ(parked.outcome, WriteOutcome::done) << describe(parked);
    if (!iconifies()) {
        EXPECT_EQ(parked.method, ParkMethod::corner);
        EXPECT_FALSE(probe->iconic(second.window)) << "the corner hides it: no iconify";
        return;
    }
    EXPECT_EQ(parked.method, ParkMethod::iconified);
    EXPECT_TRUE(probe->iconic(second.window));
    for (const auto& c : events.configuresOf(frame)) {
        EXPECT_EQ((Point{double(c.x), double(c.y)}), frameBefore->origin())
            << "moved to " << c.x << ", " << c.y << ": a corner the window manager refuses";
    }
    if (!keepsIconifiedWindowsMapped(GetParam())) {
        // openbox unmaps the frame only when its iconify animation ends, 0.15 s later.
        EXPECT_FALSE(mapped(*probe, frame)) << "still shown: animated";
    }
    EXPECT_TRUE(events.overlaysBut(frame).empty())
        << "the window manager drew an animation:"
        << describeOverlays(*probe, events.overlaysBut(frame));

    events.clear();
    const WriteResult back = place(second.window, home);
    events.drain();
    ASSERT_EQ(back.outcome, WriteOutcome::done) << describe(back);
    EXPECT_EQ(probe->frame(second.window), placed);
    EXPECT_TRUE(probe->viewable(second.window));
    EXPECT_FALSE(probe->iconic(second.window));
    // openbox's return animation grows the frame from a title bar's width.
    const std::optional<Rect> frameAfter = geometryOf(*probe, frame);
    ASSERT_TRUE(frameAfter.has_value());
    for (const auto& c : events.configuresOf(frame)) {
        EXPECT_EQ(c.width, frameAfter->width) << "animated return";
    }
    EXPECT_TRUE(events.overlaysBut(frame).empty())
        << "the window manager drew an animation:"
        << describeOverlays(*probe, events.overlaysBut(frame));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ParkMethodTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, ParkMethodTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
