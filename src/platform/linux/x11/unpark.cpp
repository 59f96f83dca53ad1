// Bringing back the windows that carry the park mark, without the rest of the program.
#include "platform/linux/x11/unpark.h"

#include "platform/linux/x11/park_mark.h"
#include "platform/linux/x11/session.h"
#include "platform/linux/x11/transaction_writer.h"

namespace vesk::x11 {

namespace {

/// The monitor that shows most of frame; the primary one when none shows any of it.
const Monitor& homeOf(const Rect& frame, const RootFacts& root) {
    const Monitor* best = &root.monitors.front();
    double most = 0;
    for (const Monitor& m : root.monitors) {
        if (!m.rect.intersects(frame)) {
            continue;
        }
        Rect shared = m.rect.intersection(frame);
        if (double area = shared.width * shared.height; area > most) {
            most = area;
            best = &m;
        }
    }
    return *best;
}

} // namespace

bool unpark(const std::string& displayName) {
    auto session = Session::open(displayName);
    if (!session) {
        return false;
    }
    // Followed, so that the returns of iconified windows are seen.
    session->tracker().start();
    Connection& c = session->connection();
    RootFacts root = session->root().read(rootClients | rootDesktops | rootMonitors);
    if (root.timedOut) {
        return false;
    }
    // Every client, mapped or not, on any desktop: a mark is wherever a park left it.
    const std::vector<xcb_window_t> windows =
        root.wm ? root.clients : session->unmanagedClients(root, c.deadline());
    xcb_get_property_cookie_t list = parkedlist::ask(c, session->atoms());
    std::vector<xcb_get_property_cookie_t> cookies;
    for (xcb_window_t w : windows) {
        cookies.push_back(parkmark::ask(c, session->atoms(), w));
    }
    Deadline deadline = c.deadline();
    const std::optional<std::vector<xcb_window_t>> listed = parkedlist::read(c, list, deadline);
    std::vector<std::pair<xcb_window_t, Rect>> marked;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // A mark of a window placed since its park stays on it, off the list.
        auto frame = parkmark::read(c, cookies[i], deadline);
        if (countsAsParked(windows[i], frame, listed)) {
            marked.emplace_back(windows[i], *frame);
        }
    }
    // A park the window manager would not take off screen iconified the window: taken as a
    // hidden park here, the placement below maps it again (whatever iconified it: a marked
    // window belongs on screen), and the flush waits until it is back.
    session->adoptParks();
    std::vector<PlacementWrite> placements;
    for (const auto& [window, frame] : marked) {
        const Monitor& home = homeOf(frame, root);
        Rect area = home.rect;
        if (root.workarea && root.workarea->intersects(area)) {
            area = root.workarea->intersection(area);
        }
        // The placements take the windows off the list.
        placements.push_back(
            PlacementWrite{window, rootToGlobal(clampedInto(frame, area), root.primary())});
    }
    TransactionWriter writer(*session);
    writer.apply(placements, std::nullopt, {});
    // Marked windows placed, or none: the list is emptied either way (without one, an older
    // version's marks would all count again).
    if (listed || !marked.empty()) {
        parkedlist::set(c, session->atoms(), {});
    }
    return session->flushWrites();
}

} // namespace vesk::x11
