// RevealWatch: waits until windows brought back from the iconified state stand where they were
// sent.
#pragma once

#include "model/geometry.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/window_records.h"

#include <functional>
#include <map>
#include <vector>

namespace vesk::x11 {

/// A window manager may take its time over a window it maps again: openbox animates the return,
/// its frame shrunk to the title bar travelling up from below the screen, and before the map
/// itself the window reads as unmapped. Each window mapped back has its target in its record
/// (WindowRecords::revealing); a wait lets them arrive first (bounded), woken by the changes of
/// the root's children (frames), which the tracker selects on the connection. Any thread.
class RevealWatch {
public:
    RevealWatch(Connection& connection, WindowRecords& records);

    /// Which of the windows given with their targets have arrived (or need no waiting: gone).
    using Arrived =
        std::function<std::vector<xcb_window_t>(const std::map<xcb_window_t, Point>&, Deadline)>;
    /// Returns once every window coming back has arrived, or at the deadline; a window that has
    /// not arrived by then is not waited for again.
    void await(const Arrived& arrived, Deadline deadline);

private:
    Connection& connection_;
    WindowRecords& records_;
};

} // namespace vesk::x11
