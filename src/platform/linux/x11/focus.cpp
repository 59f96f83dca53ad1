// Walking from the focus window up to its top-level ancestor.
#include "platform/linux/x11/focus.h"

namespace vesk::x11 {

namespace {

// Each level climbed costs a round trip, so the climb is bounded: a focus window up to 16 levels
// below the root is resolved, a deeper one gives absent.
constexpr int maxDepth = 16;

} // namespace

std::optional<xcb_window_t> focusedTopLevel(Connection& c) {
    return focusedTopLevel(c, c.deadline());
}

std::optional<xcb_window_t> focusedTopLevel(Connection& c, Deadline deadline) {
    auto focus = c.wait<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c.raw()), deadline);
    if (!focus.ok()) {
        return std::nullopt;
    }
    xcb_window_t w = focus->focus;
    for (int depth = 0; depth < maxDepth; ++depth) {
        // None and PointerRoot are special focus values rather than windows, so they must be
        // caught before the tree query below.
        if (w == XCB_WINDOW_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT || w == c.root()) {
            return std::nullopt;
        }
        auto tree = c.wait<xcb_query_tree_reply_t>(xcb_query_tree(c.raw(), w), deadline);
        if (!tree.ok()) {
            return std::nullopt;
        }
        if (tree->parent == c.root()) {
            return w;
        }
        w = tree->parent;
    }
    return std::nullopt;
}

} // namespace vesk::x11
