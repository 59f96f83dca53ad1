// RevealWatch: waits until windows brought back from the iconified state stand where they were
// sent.
#pragma once

#include "model/geometry.h"
#include "platform/linux/x11/connection.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vesk::x11 {

/// A window manager may take its time over a window it maps again: openbox animates the return,
/// its frame shrunk to the title bar travelling up from below the screen, and before the map
/// itself the window reads as unmapped. Reads in that time would find the window gone from the
/// screen. Each window mapped back is noted with the frame corner it was sent to; reads first
/// wait (bounded) until it is mapped and stands there. The wait is woken by the changes of the
/// root's children (frames), which a private connection selects while it waits. Until then,
/// the window counts as standing at that corner. Thread-safe.
class RevealWatch {
public:
    /// Opens the private connection to displayName; null when that fails.
    static std::unique_ptr<RevealWatch> open(const std::string& displayName);

    /// window was mapped back and sent to origin (outer frame corner, root coordinates).
    void revealed(xcb_window_t window, Point origin);
    /// A window still coming back is sent elsewhere: it is awaited there instead.
    void moved(xcb_window_t window, Point origin);
    /// Where a window still coming back was sent; absent for any other window.
    std::optional<Point> target(xcb_window_t window) const;

    /// Which of the windows given with their targets have arrived (or need no waiting: gone).
    using Arrived =
        std::function<std::vector<xcb_window_t>(const std::map<xcb_window_t, Point>&, Deadline)>;
    /// Returns once every window coming back (only the one given, when given) has arrived, or
    /// at the deadline; a window that has not arrived by then is not waited for again.
    void await(std::optional<xcb_window_t> only, const Arrived& arrived, Deadline deadline);

private:
    explicit RevealWatch(std::unique_ptr<Connection> own);
    std::map<xcb_window_t, Point> pending(std::optional<xcb_window_t> only) const;
    /// Forgets the windows of waited whose target is still the one waited for.
    void drop(const std::map<xcb_window_t, Point>& waited, const std::vector<xcb_window_t>& which);
    void watchRoot(bool on);
    /// Waits for any event on the private connection; false at the deadline.
    bool awaitEvent(Deadline deadline);

    std::unique_ptr<Connection> own_;
    mutable std::mutex lock_;
    std::map<xcb_window_t, Point> targets_;
    /// One wait at a time uses the private connection.
    std::mutex waiting_;
};

} // namespace vesk::x11
