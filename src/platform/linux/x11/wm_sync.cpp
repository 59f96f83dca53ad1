// The window-manager barrier and server time over a private connection.
#include "platform/linux/x11/wm_sync.h"

namespace vesk::x11 {

std::unique_ptr<WmSync> WmSync::open(const std::string& displayName, Connection& main,
                                     const Atoms& atoms) {
    auto own = Connection::open(displayName);
    if (!own) {
        return nullptr;
    }
    xcb_window_t window = xcb_generate_id(own->raw());
    std::uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    // Never mapped, so nobody sees it; not override-redirect, so that its configure requests
    // go through the window manager.
    xcb_create_window(own->raw(), XCB_COPY_FROM_PARENT, window, own->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      values);
    if (own->sync(own->deadline()) != WaitStatus::ok) {
        return nullptr;
    }
    return std::unique_ptr<WmSync>(new WmSync(std::move(own), main, atoms, window));
}

WmSync::WmSync(std::unique_ptr<Connection> own, Connection& main, const Atoms& atoms,
               xcb_window_t window)
    : own_(std::move(own))
    , main_(main)
    , atoms_(atoms)
    , window_(window) {}

WmSync::~WmSync() {
    xcb_destroy_window(own_->raw(), window_);
    own_->flush();
}

namespace {

constexpr int missesBeforeGivingUp = 2;
constexpr std::uint16_t maxWidth = 30000;

} // namespace

template <typename Match>
bool WmSync::await(Match match, Deadline deadline) {
    waits_.fetch_add(1);
    do {
        while (auto event = own_->pollEvent()) {
            noteTime(event.get());
            if (match(event.get())) {
                return true;
            }
        }
    } while (own_->awaitInput(deadline));
    return false;
}

bool WmSync::noteTime(const xcb_generic_event_t* event) {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window != window_ || notify->atom != atoms_.veskTimestamp) {
        return false;
    }
    if (timeAsked_) {
        time_ = notify->time;
    }
    return true;
}

void WmSync::drain() {
    while (auto event = own_->pollEvent()) {
        // Answers to barriers that timed out earlier would end a later one too soon.
        noteTime(event.get());
    }
}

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
        return main_.sync(deadline) == WaitStatus::ok ? Settled::unconfirmed : Settled::timedOut;
    }
    drain();
    // A new width each time: the late answer of a barrier that timed out (after another
    // client's grab) must not pass for this one's, as it would with two widths in turn.
    width_ = width_ % maxWidth + 1;
    std::uint32_t width = width_;
    xcb_configure_window(main_.raw(), window_, XCB_CONFIG_WINDOW_WIDTH, &width);
    main_.flush();
    // A round trip of the private connection beside it tells a silent window manager from a
    // server that answers nobody (grabbed by another client).
    const unsigned int probe = xcb_get_input_focus(own_->raw()).sequence;
    own_->flush();
    std::uint16_t wanted = width_;
    xcb_window_t window = window_;
    bool answered = await(
        [window, wanted](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) {
                return false;
            }
            auto* notify = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            return notify->window == window && notify->width == wanted;
        },
        deadline);
    const bool serverAnswered = own_->waitRaw(probe, Clock::now()).ok();
    if (answered) {
        misses_ = 0;
    } else if (serverAnswered && ++misses_ >= missesBeforeGivingUp) {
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
    drain();
    time_.reset();
    timeAsked_ = true;
    // Appending nothing changes no value but still makes the server report the change, with
    // its time.
    xcb_change_property(own_->raw(), XCB_PROP_MODE_APPEND, window_, atoms_.veskTimestamp,
                        XCB_ATOM_CARDINAL, 32, 0, nullptr);
    own_->flush();
}

void WmSync::askServerTime() {
    std::lock_guard lock(lock_);
    sendTimeRequest();
}

xcb_timestamp_t WmSync::serverTime(Deadline deadline) {
    std::lock_guard lock(lock_);
    if (!timeAsked_) {
        sendTimeRequest();
    }
    if (!time_) {
        drain();
    }
    if (!time_) {
        // Nothing else ends the wait: the answer is kept by noteTime on its way.
        await([this](const xcb_generic_event_t*) { return time_.has_value(); }, deadline);
    }
    timeAsked_ = false;
    return time_.value_or(XCB_CURRENT_TIME);
}

} // namespace vesk::x11
