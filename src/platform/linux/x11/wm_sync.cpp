// The window-manager barrier and server time over a private window.
#include "platform/linux/x11/wm_sync.h"

namespace vesk::x11 {

std::unique_ptr<WmSync> WmSync::open(Connection& connection, const Atoms& atoms) {
    xcb_window_t window = xcb_generate_id(connection.raw());
    std::uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    // Never mapped, so nobody sees it; not override-redirect, so that its configure requests
    // go through the window manager.
    xcb_create_window(connection.raw(), XCB_COPY_FROM_PARENT, window, connection.root(), -1, -1, 1,
                      1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      values);
    if (connection.sync(connection.deadline()) != WaitStatus::ok) {
        return nullptr;
    }
    return std::unique_ptr<WmSync>(new WmSync(connection, atoms, window));
}

WmSync::WmSync(Connection& connection, const Atoms& atoms, xcb_window_t window)
    : connection_(connection)
    , atoms_(atoms)
    , window_(window) {}

WmSync::~WmSync() {
    timeWait_.reset();
    xcb_destroy_window(connection_.raw(), window_);
    connection_.flush();
}

namespace {

constexpr int missesBeforeGivingUp = 2;
constexpr std::uint16_t maxWidth = 30000;

} // namespace

Settled WmSync::settle(bool managed, Deadline deadline) {
    std::lock_guard lock(lock_);
    std::uint64_t target = sent_.load();
    if (target <= settled_) {
        return Settled::done;
    }
    if (!managed) {
        // The server carries out one connection's requests in order: a read sent now is
        // answered after the writes.
        settled_ = target;
        return Settled::done;
    }
    if (misses_ >= missesBeforeGivingUp && Clock::now() < retryAt_) {
        settled_ = target;
        return connection_.sync(deadline) == WaitStatus::ok ? Settled::unconfirmed
                                                            : Settled::timedOut;
    }
    // A new width each time: the late answer of a barrier that timed out (after another
    // client's grab) must not pass for this one's, as it would with two widths in turn.
    width_ = width_ % maxWidth + 1;
    const std::uint16_t wanted = width_;
    const xcb_window_t window = window_;
    Connection::EventWait answer(connection_, [window, wanted](const xcb_generic_event_t* event) {
        const auto* notify = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        return (event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY && notify->window == window &&
               notify->width == wanted;
    });
    std::uint32_t width = wanted;
    xcb_configure_window(connection_.raw(), window_, XCB_CONFIG_WINDOW_WIDTH, &width);
    // A round trip beside it tells a silent window manager from a server that answers nobody
    // (grabbed by another client).
    const unsigned int probe = xcb_get_input_focus(connection_.raw()).sequence;
    connection_.flush();
    waits_.fetch_add(1);
    const bool answered = answer.next(deadline);
    if (answered) {
        misses_ = 0;
        xcb_discard_reply(connection_.raw(), probe);
    } else if (connection_.waitRaw(probe, Clock::now()).ok() && ++misses_ >= missesBeforeGivingUp) {
        // Only the window manager's own silence counts: after a stalled server it answers
        // again as soon as the server does.
        retryAt_ = Clock::now() + retryAfter;
    }
    // Requests of a window manager that does not answer in time are not waited for again: each
    // read stays bounded by one timeout.
    settled_ = target;
    return answered ? Settled::done : Settled::timedOut;
}

void WmSync::sendTimeRequest() {
    timeWait_ = std::make_unique<Connection::EventWait>(
        connection_, [this](const xcb_generic_event_t* event) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY || notify->window != window_ ||
                notify->atom != atoms_.veskTimestamp) {
                return false;
            }
            time_ = notify->time;
            return true;
        });
    // Appending nothing changes no value but still makes the server report the change, with
    // its time.
    xcb_change_property(connection_.raw(), XCB_PROP_MODE_APPEND, window_, atoms_.veskTimestamp,
                        XCB_ATOM_CARDINAL, 32, 0, nullptr);
    connection_.flush();
}

void WmSync::askServerTime() {
    std::lock_guard lock(lock_);
    sendTimeRequest();
}

xcb_timestamp_t WmSync::serverTime(Deadline deadline) {
    std::lock_guard lock(lock_);
    if (!timeWait_) {
        sendTimeRequest();
    }
    // Asked ahead, the answer has often come already.
    bool answered = timeWait_->next(Clock::now());
    if (!answered) {
        waits_.fetch_add(1);
        answered = timeWait_->next(deadline);
    }
    timeWait_.reset();
    return answered ? time_ : XCB_CURRENT_TIME;
}

} // namespace vesk::x11
