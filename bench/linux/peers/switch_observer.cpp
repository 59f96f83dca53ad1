// The observer's thread reads events as they come, so that each carries the time it arrived.
#include "switch_observer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <poll.h>

namespace vesk::bench {

namespace {

// Selected on a window, this mask reports creation, destruction, mapping, unmapping and
// configuring of its direct children. On the root it covers the top-level windows, on a top-level
// window the clients a window manager has put inside it.
constexpr std::uint32_t watched = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

// If the connection fails, the constructor returns with ready_ still false and no thread started.
// The destructor copes with that: it joins only a joinable thread and still passes c_ to
// xcb_disconnect, which a failed connection needs as well.
SwitchObserver::SwitchObserver(const std::string& display) {
    c_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c_) != 0) {
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    // Selected before the tree is queried: a window made in between is then either in the reply or
    // announced by a create event, so none slips through.
    follow(root_);
    const char name[] = "_VESK_TIMESTAMP";
    // The length leaves out the terminating zero. With only_if_exists at 0 the server makes the
    // atom if nobody has yet, so the id also matches a client that interns the name later.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr),
        &std::free);
    if (atom) {
        timeStampAtom_ = atom->atom;
    }
    // The windows already there: frames with a window manager, clients without.
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr), &std::free);
    if (tree) {
        xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            follow(children[i]);
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]),
                                                nullptr),
                &std::free);
            // A change that happens between the selection and this reply is still queued as an
            // event. The thread replays it later, and as inserting or erasing twice does no harm,
            // mapped_ ends up at the newest state.
            if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
                mapped_.insert(children[i]);
            }
        }
    }
    xcb_flush(c_);
    ready_ = true;
    // Started last, because the thread reads root_, timeStampAtom_ and mapped_ without a lock;
    // they have to be filled in before it runs.
    thread_ = std::thread([this] { watch(); });
}

SwitchObserver::~SwitchObserver() {
    // The thread's poll lasts at most 20 ms, so it soon sees the flag. It must be joined before
    // the disconnect, since it uses c_ until it returns.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    xcb_disconnect(c_);
}

void SwitchObserver::watchClients(const std::vector<xcb_window_t>& clients) {
    std::lock_guard lock(mutex_);
    clients_.insert(clients.begin(), clients.end());
}

// The request replaces the whole mask this connection has on the window. It is sent unchecked: if
// the window is already gone, the error turns up in the event queue, where watch() frees it like
// any other unhandled entry.
void SwitchObserver::follow(xcb_window_t window) {
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &watched);
}

// Runs on the observer's thread. Followed top-level windows report the children made inside them
// too, and the parent test drops those.
void SwitchObserver::created(const xcb_create_notify_event_t& event) {
    if (event.parent != root_) {
        return;
    }
    follow(event.window);
    // WmSync's window: its resizes are barriers, its property changes time stamps.
    if (event.x == -1 && event.y == -1 && event.width == 1 && event.height == 1 &&
        event.override_redirect == 0) {
        barrierWindows_.insert(event.window);
        // The mask repeats `watched` because this request overrides the one follow() has just
        // made.
        const std::uint32_t mask = watched | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, event.window, XCB_CW_EVENT_MASK, &mask);
    }
    // xcb_poll_for_event does not flush, so without this the selections would stay in the output
    // buffer and the new window's events would be missed.
    xcb_flush(c_);
}

void SwitchObserver::watch() {
    pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
    while (!stop_) {
        ::poll(&p, 1, 20);
        // Drains the queue before polling again: xcb may have read several events off the socket
        // at once, and the descriptor would not report those as readable.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            // Taken before the event is handled, so that waiting for the mutex does not shift the
            // recorded time.
            const Clock::time_point now = Clock::now();
            // The top bit marks events sent by another client with SendEvent; masking it off
            // leaves the event's type.
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY:
                created(*reinterpret_cast<xcb_create_notify_event_t*>(event));
                break;
            case XCB_DESTROY_NOTIFY: {
                auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                mapped_.erase(destroyed->window);
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (changed->atom == timeStampAtom_ && barrierWindows_.contains(changed->window)) {
                    std::lock_guard lock(mutex_);
                    timeStamps_.push_back(now);
                }
                break;
            }
            // The three share the layout of their first fields: the window reported to and
            // the window changed.
            case XCB_MAP_NOTIFY:
            case XCB_UNMAP_NOTIFY:
            case XCB_CONFIGURE_NOTIFY: {
                auto* changed = reinterpret_cast<xcb_map_notify_event_t*>(event);
                const std::uint8_t type = event->response_type & 0x7f;
                const bool ofRootChild = changed->event == root_;
                if (ofRootChild && type == XCB_MAP_NOTIFY) {
                    mapped_.insert(changed->window);
                } else if (ofRootChild && type == XCB_UNMAP_NOTIFY) {
                    mapped_.erase(changed->window);
                }
                std::lock_guard lock(mutex_);
                // Events of a barrier window never reach events_. Its configures, as reported by
                // the root, are counted as barriers instead. The break leaves only the switch, so
                // the event is still freed below.
                if (barrierWindows_.contains(changed->window)) {
                    if (type == XCB_CONFIGURE_NOTIFY && ofRootChild) {
                        barriers_.push_back(now);
                    }
                    break;
                }
                // A configure shows only in a mapped frame (or window, without a manager).
                const xcb_window_t top = ofRootChild ? changed->window : changed->event;
                const bool shows = type != XCB_CONFIGURE_NOTIFY || mapped_.contains(top);
                if (shows && (ofRootChild || clients_.contains(changed->window))) {
                    events_.push_back(now);
                }
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c_) != 0) {
            return;
        }
    }
}

// Older events are erased for good, so successive calls need a start that does not go back. The
// result is a copy, which the caller can walk without the lock.
std::vector<Clock::time_point> SwitchObserver::since(Clock::time_point start) {
    std::lock_guard lock(mutex_);
    std::erase_if(events_, [&](Clock::time_point t) { return t < start; });
    return events_;
}

// Takes no lock itself: settle() calls it on the shared vectors while already holding the mutex,
// which cannot be locked twice by one thread.
int SwitchObserver::countSince(const std::vector<Clock::time_point>& times,
                               Clock::time_point start) {
    return static_cast<int>(
        std::count_if(times.begin(), times.end(), [&](Clock::time_point t) { return t >= start; }));
}

// With quiet at 100 ms and events 30, 60, 90 and 250 ms after start, the burst is the first three:
// lastMs is 90 and events 3. The look at 190 ms or later ends the wait, and the event at 250,
// being 160 ms after the last, becomes lateMs if the tail reaches that far.
SwitchTiming SwitchObserver::settle(Clock::time_point start, std::chrono::milliseconds quiet,
                                    std::chrono::milliseconds tail,
                                    const std::function<void()>& pump,
                                    const std::function<void()>& quieted) {
    SwitchTiming timing;
    // The burst starts with the first event after the request (a stalled machine can hold it
    // back for longer than the quiet gap) and ends at the first gap of `quiet`.
    Clock::time_point last = start;
    const Clock::time_point giveUp = start + std::chrono::seconds(2);
    for (;;) {
        pump();
        const Clock::time_point now = Clock::now();
        std::vector<Clock::time_point> seen = since(start);
        if (seen.empty()) {
            // The two-second limit applies only while no event has been seen; after the first one,
            // only a quiet gap ends the loop.
            if (now >= giveUp) {
                break;
            }
            continue;
        }
        // The burst is worked out afresh from the full list on each look, so the count restarts at
        // 1. The loop stops at the first gap of `quiet` even when later events have already
        // arrived.
        last = seen.front();
        timing.events = 1;
        for (std::size_t i = 1; i < seen.size() && seen[i] - last < quiet; ++i) {
            last = seen[i];
            ++timing.events;
        }
        if (now - last >= quiet) {
            break;
        }
    }
    if (timing.events > 0) {
        timing.lastMs = millisecondsBetween(start, last);
    }
    {
        // Counted before `quieted` runs, so that what it sets off is left out. Entries that arrive
        // during the tail stay in the vectors until the next settle(), whose own start filters
        // them.
        std::lock_guard lock(mutex_);
        timing.barriers = countSince(barriers_, start);
        timing.timeStamps = countSince(timeStamps_, start);
        barriers_.clear();
        timeStamps_.clear();
    }
    if (quieted) {
        quieted();
    }
    // The tail is measured from the request, not from the end of the burst; a burst that outlasts
    // it leaves nothing to wait for here.
    while (Clock::now() < start + tail) {
        pump();
    }
    // If no burst was seen, last is still start, so an event that comes only during the tail can
    // be reported as late while lastMs stays absent.
    for (Clock::time_point t : since(start)) {
        if (t - last >= quiet) {
            timing.lateMs = millisecondsBetween(start, t);
            break;
        }
    }
    return timing;
}

} // namespace vesk::bench
