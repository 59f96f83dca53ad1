// Waiting for windows mapped back from the iconified state.
#include "platform/linux/x11/reveal_watch.h"

namespace vesk::x11 {

RevealWatch::RevealWatch(Connection& connection, WindowRecords& records)
    : connection_(connection)
    , records_(records) {}

void RevealWatch::await(const Arrived& arrived, Deadline deadline) {
    if (records_.revealTargets().empty()) {
        return;
    }
    const xcb_window_t root = connection_.root();
    // Made before the first look: no change after it goes unseen.
    Connection::EventWait changes(connection_, [root](const xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_GRAVITY_NOTIFY:
            // The reported-to window sits at the same place in all of them.
            return reinterpret_cast<const xcb_map_notify_event_t*>(event)->event == root;
        default:
            return false;
        }
    });
    for (;;) {
        std::map<xcb_window_t, Point> waited = records_.revealTargets();
        if (waited.empty()) {
            return;
        }
        records_.arrived(waited, arrived(waited, deadline));
        waited = records_.revealTargets();
        if (waited.empty()) {
            return;
        }
        if (!changes.next(deadline)) {
            std::vector<xcb_window_t> late;
            for (const auto& entry : waited) {
                late.push_back(entry.first);
            }
            records_.arrived(waited, late);
            return;
        }
    }
}

} // namespace vesk::x11
