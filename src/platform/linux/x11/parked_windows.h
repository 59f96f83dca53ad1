// ParkedWindows: the windows this program moved out of sight, and where each was asked to go.
#pragma once

#include "model/geometry.h"

#include <map>
#include <mutex>
#include <optional>

#include <xcb/xcb.h>

namespace vesk::x11 {

/// A move that leaves at most one pixel of a window on the root is a park. Window managers
/// that keep part of every window on screen (openbox keeps a tenth, icewm all of it, xfwm4 the
/// title bar) put the window elsewhere; it is then kept out of sight by the stacking order
/// instead (Desktop::move). Until the window is moved again, its position reads as the one
/// asked for, so that a park is not retried against a window manager that will never allow it.
/// Thread-safe.
class ParkedWindows {
public:
    /// Whether frame (root coordinates) shares at most one pixel with root.
    static bool isParkFrame(const Rect& frame, const Rect& root);

    void parked(xcb_window_t window, Point asked);
    void placed(xcb_window_t window);

    /// The position to report for a window found at actual (global coordinates): the one
    /// asked for while the window stays where the window manager put it after the park (the
    /// first position read after the park), else actual. A window that moved since is no
    /// longer parked.
    Point reported(xcb_window_t window, Point actual);

private:
    struct Entry {
        Point asked;
        std::optional<Point> given;
    };
    std::mutex lock_;
    std::map<xcb_window_t, Entry> windows_;
};

} // namespace vesk::x11
