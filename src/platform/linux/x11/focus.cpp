// Walking from windows up to their top-level ancestors.
#include "platform/linux/x11/focus.h"

namespace vesk::x11 {

namespace {

// Climbs from each window through its parents until the parent is the root, which leaves the
// root's child. The windows climb in step: a level sends its queries for every unfinished window
// first and only then waits for the replies. focusedTopLevel sends the focused window alone
// through the same climb, under the deadline its own focus request used.
constexpr int maxDepth = 16;

} // namespace

std::vector<xcb_window_t> topLevels(Connection& c, const std::vector<xcb_window_t>& windows,
                                    Deadline deadline) {
    std::vector<xcb_window_t> top(windows.begin(), windows.end());
    std::vector<bool> done(top.size(), false);
    // A client 30 inside frame 20 becomes 20 at level 0, is finished at level 1 because 20's
    // parent is the root, and level 2 asks nothing and leaves the loop.
    for (int level = 0; level < maxDepth; ++level) {
        std::vector<std::pair<std::size_t, xcb_query_tree_cookie_t>> asked;
        for (std::size_t i = 0; i < top.size(); ++i) {
            if (done[i]) {
                continue;
            }
            if (top[i] == XCB_WINDOW_NONE || top[i] == c.root()) {
                done[i] = true;
                top[i] = XCB_WINDOW_NONE;
                continue;
            }
            asked.emplace_back(i, xcb_query_tree(c.raw(), top[i]));
        }
        if (asked.empty()) {
            break;
        }
        for (const auto& [i, cookie] : asked) {
            auto tree = c.wait<xcb_query_tree_reply_t>(cookie, deadline);
            // A failed query settles only its own window; the others keep climbing.
            if (!tree.ok() || tree->parent == XCB_WINDOW_NONE) {
                done[i] = true;
                top[i] = XCB_WINDOW_NONE;
            } else if (tree->parent == c.root()) {
                done[i] = true;
            } else {
                top[i] = tree->parent;
            }
        }
    }
    for (std::size_t i = 0; i < top.size(); ++i) {
        if (!done[i]) {
            top[i] = XCB_WINDOW_NONE; // deeper than any window manager nests its frames
        }
    }
    return top;
}

std::optional<xcb_window_t> focusedTopLevel(Connection& c) {
    return focusedTopLevel(c, c.deadline());
}

std::optional<xcb_window_t> focusedTopLevel(Connection& c, Deadline deadline) {
    auto focus = c.wait<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c.raw()), deadline);
    if (!focus.ok()) {
        return std::nullopt;
    }
    xcb_window_t w = focus->focus;
    // The pointer-root value is a mode, not a window, and topLevels does not filter it, so it has
    // to stop here.
    if (w == XCB_WINDOW_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT || w == c.root()) {
        return std::nullopt;
    }
    xcb_window_t top = topLevels(c, {w}, deadline).front();
    return top == XCB_WINDOW_NONE ? std::nullopt : std::optional<xcb_window_t>(top);
}

} // namespace vesk::x11
