// Monitors, work areas and the pointer.
#include "platform/linux/x11/x11_screens.h"

namespace vesk::x11 {

X11Screens::X11Screens(Session& session)
    : session_(session) {}

// A broken connection gives an empty list, so callers must cope with having no screens.
std::vector<Screen> X11Screens::screens() {
    std::vector<Screen> result;
    if (session_.connection().isBroken()) {
        return result;
    }
    RootFacts root = session_.root().read(rootDesktops | rootMonitors);
    const Rect primary = root.primary();
    for (const Monitor& m : root.monitors) {
        Rect visible = m.rect;
        // The one work area spans the whole root, so it is cut to each monitor; a monitor it
        // misses entirely keeps its full rectangle rather than an empty one.
        if (root.workarea) {
            Rect clipped = root.workarea->intersection(m.rect);
            if (!clipped.isEmpty()) {
                visible = clipped;
            }
        }
        Screen screen;
        screen.frame = flipped(rootToGlobal(m.rect, primary), primary);
        screen.visibleFrame = flipped(rootToGlobal(visible, primary), primary);
        screen.displayNumber = Session::displayNumber(m);
        screen.localizedName = session_.monitorName(m);
        result.push_back(std::move(screen));
    }
    return result;
}

Point X11Screens::pointerLocation() {
    Connection& c = session_.connection();
    if (c.isBroken()) {
        return lastPointer_;
    }
    // Both requests go out before either reply is awaited, and the two waits share one deadline.
    RootRequest request = session_.root().send(rootMonitors);
    auto pointer = xcb_query_pointer(c.raw(), c.root());
    Deadline deadline = c.deadline();
    RootFacts root = session_.root().collect(request, deadline);
    auto reply = c.wait<xcb_query_pointer_reply_t>(pointer, deadline);
    // Without both answers the position can't be converted, so the last known one stands.
    if (!reply.ok() || root.timedOut) {
        return lastPointer_;
    }
    const Rect& primary = root.primary();
    // With a primary monitor at (1920, 0) and 1080 high, root point (2000, 100) becomes (80, 980).
    lastPointer_ = Point{reply->root_x - primary.x, primary.height - (reply->root_y - primary.y)};
    return lastPointer_;
}

} // namespace vesk::x11
