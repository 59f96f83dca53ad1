/*
 * Reads from the X server which windows show and where, keeps the frames each side has while it is
 * on screen, and later counts the windows that stand differently. standing() is the one reading
 * the rest builds on. take() has to run for each side while that side shows, then parkTheRest()
 * with the full list, before misplaced() has anything to compare with.
 */
#include "card_homes.h"

#include "windowsystem/placement_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace vesk::bench {

namespace {

const Rect screen{0, 0, 1440, 900};
/// ICCCM's IconicState in WM_STATE.
constexpr std::uint32_t iconicState = 3;

// Each value is compared alone: a frame 2 off in both x and width is still near, one 3 off in x is
// not.
bool near(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2 &&
           std::abs(a.width - b.width) <= 2 && std::abs(a.height - b.height) <= 2;
}

} // namespace

bool parkedFrame(const Rect& frame) {
    // A frame whose top left corner is at 1439, 899 overlaps the screen by 1 × 1 and is parked; 4
    // × 4 would be 16 and count as showing.
    return overlapArea(frame, screen) <= 9;
}

std::optional<Standing> standing(test::XProbe& probe, xcb_window_t window) {
    xcb_connection_t* c = probe.raw();
    auto frame = probe.frame(window);
    if (!frame) {
        return std::nullopt;
    }
    // The frame: the window's ancestor among the root's children.
    xcb_window_t top = window;
    // Without a reparenting window manager the first parent is already the root, so top stays the
    // client window. The bound of 16 ends the walk in any case.
    for (int depth = 0; depth < 16; ++depth) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr), &std::free);
        if (!tree || tree->parent == probe.root()) {
            break;
        }
        top = tree->parent;
    }
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr), &std::free);
    const xcb_atom_t wmState = probe.atom("WM_STATE");
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 1), nullptr),
        &std::free);
    // A window without WM_STATE gives a value of length 0, so the length is checked before the
    // value is read.
    const bool iconic =
        state && xcb_get_property_value_length(state.get()) >= 4 &&
        *static_cast<const std::uint32_t*>(xcb_get_property_value(state.get())) == iconicState;
    const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    return Standing{*frame, mapped && !iconic && !parkedFrame(*frame)};
}

void CardHomes::take(test::XProbe& probe, int side, const std::vector<xcb_window_t>& windows) {
    auto& homes = homes_[static_cast<std::size_t>(side)];
    homes.clear();
    for (xcb_window_t window : windows) {
        auto now = standing(probe, window);
        if (now && now->shows) {
            homes.emplace_back(window, now->frame);
        }
    }
}

void CardHomes::parkTheRest(const std::vector<xcb_window_t>& all) {
    parkedAlways_.clear();
    for (xcb_window_t window : all) {
        auto home = [window](const auto& entry) { return entry.first == window; };
        if (std::none_of(homes_[0].begin(), homes_[0].end(), home) &&
            std::none_of(homes_[1].begin(), homes_[1].end(), home)) {
            parkedAlways_.push_back(window);
        }
    }
}

int CardHomes::misplaced(test::XProbe& probe, int side) const {
    int wrong = 0;
    for (std::size_t each = 0; each < homes_.size(); ++each) {
        const bool shown = static_cast<int>(each) == side;
        for (const auto& [window, home] : homes_[each]) {
            auto now = standing(probe, window);
            // A bool is added, so a window both hidden and off its home counts once.
            wrong += !now || (shown ? !now->shows || !near(now->frame, home) : now->shows);
        }
    }
    for (xcb_window_t window : parkedAlways_) {
        auto now = standing(probe, window);
        wrong += !now || now->shows;
    }
    return wrong;
}

} // namespace vesk::bench
