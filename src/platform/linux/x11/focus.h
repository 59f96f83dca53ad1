// The input focus as a top-level window, for desktops without a window manager.
#pragma once

#include "platform/linux/x11/connection.h"

#include <optional>

namespace vesk::x11 {

/// The root's child that holds the input focus (the focus may sit on one of its descendants);
/// absent when the focus is on the root, on nothing, or the server does not answer in time.
std::optional<xcb_window_t> focusedTopLevel(Connection& connection);
/// The same by the deadline of a call already under way.
std::optional<xcb_window_t> focusedTopLevel(Connection& connection, Deadline deadline);

} // namespace vesk::x11
