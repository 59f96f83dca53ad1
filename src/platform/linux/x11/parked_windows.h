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
/// title bar) put the window elsewhere; it is then iconified instead (Desktop::move), and
/// counts as hidden here until it is placed again or comes back by another client's hand.
/// Until the window is moved again, its position reads as the one asked for, so that a park is
/// not retried against a window manager that will never allow it. Thread-safe.
class ParkedWindows {
public:
    /// Whether frame (root coordinates) shares at most one pixel with root.
    static bool isParkFrame(const Rect& frame, const Rect& root);

    void parked(xcb_window_t window, Point asked);
    void placed(xcb_window_t window);

    /// The parked window was iconified to keep it out of sight; kept is the outer frame's
    /// corner (root coordinates) where the window manager had kept it, to which it returns.
    void hid(xcb_window_t window, Point kept);
    /// Whether a parked window was iconified by this program and not mapped since.
    bool hidden(xcb_window_t window);
    /// A hidden window is being placed: it is no longer parked, and the map notification its
    /// return brings is this program's own.
    void revealing(xcb_window_t window);
    /// For a client's map notification: whether another client brought back a window this
    /// program hid (which then counts as placed), rather than this program's own return; then
    /// the corner it returns to (as given to hid). Notifications are read on another thread
    /// than the one that writes, often after the window has been parked and hidden again.
    std::optional<Point> mappedByAnother(xcb_window_t window);

    /// The position to report for a window found at actual (global coordinates): the one
    /// asked for while the window stays where the window manager put it after the park (the
    /// first position read after the park), else actual. A window that moved since is no
    /// longer parked.
    Point reported(xcb_window_t window, Point actual);

private:
    struct Entry {
        Point asked;
        std::optional<Point> given;
        bool hidden = false;
        Point kept;
    };
    std::mutex lock_;
    std::map<xcb_window_t, Entry> windows_;
    /// Map notifications still to come from this program's own returns.
    std::map<xcb_window_t, int> ownMaps_;
};

} // namespace vesk::x11
