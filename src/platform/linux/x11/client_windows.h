// The client window inside each top-level window, found by its WM_STATE property.
#pragma once

#include "platform/linux/x11/connection.h"

#include <vector>

namespace vesk::x11 {

/// For each of the root's children, the client window it holds: the child itself when it has
/// WM_STATE, else the first descendant that has it (a window manager's frame, however deep it
/// nests the client), else the child itself (no window manager ever managed it). Window managers
/// set WM_STATE on their clients and never on their frames, so a window manager that runs
/// without announcing itself (or exits and leaves its frames behind for a moment) has its
/// frames taken for what they hold. One pipelined round trip per level of the tree;
/// XCB_WINDOW_NONE for a child that is gone or when the server does not answer in time.
std::vector<xcb_window_t> clientWindows(Connection& connection, xcb_atom_t wmState,
                                        const std::vector<xcb_window_t>& topLevels,
                                        Deadline deadline);

} // namespace vesk::x11
