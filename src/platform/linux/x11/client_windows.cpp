// Finding the clients in window managers' frames by WM_STATE, level by level.
#include "platform/linux/x11/client_windows.h"

namespace vesk::x11 {

namespace {

/// Frames nest clients two or three levels down (kwin and fluxbox keep a wrapper between).
constexpr int maxDepth = 4;

} // namespace

std::vector<xcb_window_t> clientWindows(Connection& c, xcb_atom_t wmState,
                                        const std::vector<xcb_window_t>& topLevels,
                                        Deadline deadline) {
    std::vector<xcb_window_t> result(topLevels.begin(), topLevels.end());
    // The windows still searched under each top-level, breadth first.
    std::vector<std::vector<xcb_window_t>> level(topLevels.size());
    for (std::size_t i = 0; i < topLevels.size(); ++i) {
        level[i] = {topLevels[i]};
    }
    for (int depth = 0; depth < maxDepth; ++depth) {
        struct Asked {
            std::size_t top;
            xcb_window_t window;
            xcb_get_property_cookie_t state;
            xcb_query_tree_cookie_t tree;
        };
        std::vector<Asked> asked;
        for (std::size_t i = 0; i < level.size(); ++i) {
            for (xcb_window_t w : level[i]) {
                asked.push_back(Asked{i, w,
                                      xcb_get_property(c.raw(), 0, w, wmState, XCB_ATOM_ANY, 0, 0),
                                      xcb_query_tree(c.raw(), w)});
            }
            level[i].clear();
        }
        if (asked.empty()) {
            break;
        }
        std::vector<bool> found(topLevels.size(), false);
        for (const Asked& a : asked) {
            auto state = c.wait<xcb_get_property_reply_t>(a.state, deadline);
            auto tree = c.wait<xcb_query_tree_reply_t>(a.tree, deadline);
            if (found[a.top]) {
                continue;
            }
            if (depth == 0 && !state.ok()) {
                // Gone, or no answer: nothing to list under it.
                found[a.top] = true;
                result[a.top] = XCB_WINDOW_NONE;
                continue;
            }
            if (state.ok() && state->type != XCB_ATOM_NONE) {
                found[a.top] = true;
                result[a.top] = a.window;
                continue;
            }
            if (tree.ok()) {
                const xcb_window_t* ids = xcb_query_tree_children(tree.value.get());
                const int n = xcb_query_tree_children_length(tree.value.get());
                // Front first: a frame's client is usually its only or topmost child.
                for (int k = n - 1; k >= 0; --k) {
                    level[a.top].push_back(ids[k]);
                }
            }
        }
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (found[i]) {
                level[i].clear();
            }
        }
    }
    return result;
}

} // namespace vesk::x11
