// Top-level windows: the root's child a window lies in, and the one that holds the input focus.
#pragma once

#include "platform/linux/x11/connection.h"

#include <optional>
#include <vector>

namespace vesk::x11 {

/// For each window, the root's child it lies in (a window manager's frame, or the window itself
/// when it is not reparented): one pipelined round trip per level of the tree. XCB_WINDOW_NONE
/// for a window that is gone, or when the server does not answer by the deadline.
std::vector<xcb_window_t> topLevels(Connection& connection,
                                    const std::vector<xcb_window_t>& windows, Deadline deadline);

/// The root's child that holds the input focus (the focus may sit on one of its descendants);
/// absent when the focus is on the root, on nothing, or the server does not answer in time.
std::optional<xcb_window_t> focusedTopLevel(Connection& connection);
/// The same by the deadline of a call already under way.
std::optional<xcb_window_t> focusedTopLevel(Connection& connection, Deadline deadline);

} // namespace vesk::x11
