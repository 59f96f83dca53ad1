// Swipe gestures of gesture-capable devices, delivered as contact frames off the main thread.
#include "platform/linux/input/x11_multitouch.h"

#include <xcb/xinput.h>

namespace vesk::x11 {

// Turns X swipe events into numbered contact frames for per-device callbacks. createDeviceList
// offers the device ids, and start must have named a device before handle accepts its events.
// handle feeds each accepted event to that device's SwipeContacts, and deliver queues any frame
// that results on frames_. callbacks_ is touched only by work run on that queue; started_, swipes_
// and frameNumber_ are touched only outside it.
X11Multitouch::X11Multitouch(Connection& connection, RootSelection& selection, Dispatch& dispatch)
    : connection_(connection)
    , selection_(selection)
    , dispatch_(dispatch)
    , frames_(dispatch.serialQueue("com.halvorin.vesk.touch")) {}

void X11Multitouch::selectSwipes(bool on) {
    selection_.select({XCB_INPUT_GESTURE_SWIPE_BEGIN, XCB_INPUT_GESTURE_SWIPE_UPDATE,
                       XCB_INPUT_GESTURE_SWIPE_END},
                      on);
}

X11Multitouch::~X11Multitouch() {
    if (!started_.empty()) {
        selectSwipes(false);
    }
    // Frames still queued finish before the queue (and the callbacks they use) goes.
    frames_.reset();
}

std::optional<std::vector<TouchDevice>> X11Multitouch::createDeviceList() {
    // 204 is XInput 2.4, the version that brought gesture classes and events.
    if (connection_.xinputVersion() < 204) {
        return std::nullopt;
    }
    auto reply = connection_.wait<xcb_input_xi_query_device_reply_t>(
        xcb_input_xi_query_device(connection_.raw(), XCB_INPUT_DEVICE_ALL), connection_.deadline());
    if (!reply.ok()) {
        return std::nullopt;
    }
    std::vector<TouchDevice> devices;
    for (auto info = xcb_input_xi_query_device_infos_iterator(reply.value.get()); info.rem > 0;
         xcb_input_xi_device_info_next(&info)) {
        for (auto cls = xcb_input_xi_device_info_classes_iterator(info.data); cls.rem > 0;
             xcb_input_device_class_next(&cls)) {
            if (cls.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_GESTURE) {
                continue;
            }
            // The cast holds only because the type was checked above; other class types have other
            // layouts.
            const auto* gesture = reinterpret_cast<const xcb_input_gesture_class_t*>(cls.data);
            if (gesture->num_touches >= SwipeContacts::fingers) {
                devices.push_back(TouchDevice{info.data->deviceid});
                // One match is enough: a second gesture class must not list the same device twice.
                break;
            }
        }
    }
    // Having no suitable device is reported like a failed query, so callers never get an empty
    // list.
    if (devices.empty()) {
        return std::nullopt;
    }
    return devices;
}

// An empty callback may be stored too: it silences the device, since deliver skips it.
void X11Multitouch::registerContactFrameCallback(TouchDevice device,
                                                 ContactFrameCallback callback) {
    auto id = static_cast<std::uint16_t>(device.ref);
    // The frame thread may be reading the callbacks: changes go through it.
    frames_->sync([this, id, callback = std::move(callback)]() mutable {
        callbacks_[id] = std::move(callback);
    });
}

void X11Multitouch::start(TouchDevice device, std::int32_t /*mode*/) {
    if (device.isNull() || connection_.xinputVersion() < 204) {
        return;
    }
    // Read before the insert, because one selection serves all devices: starting a second device,
    // or the same one again, must not select a second time.
    bool first = started_.empty();
    started_.insert(static_cast<std::uint16_t>(device.ref));
    if (first) {
        selectSwipes(true);
    }
}

void X11Multitouch::stop(TouchDevice device) {
    auto id = static_cast<std::uint16_t>(device.ref);
    // A device that was not started leaves the selection as it is.
    if (started_.erase(id) == 0) {
        return;
    }
    // Drops a half-finished swipe, so a later start begins with fresh contacts.
    swipes_.erase(id);
    if (started_.empty()) {
        selectSwipes(false);
    }
}

bool X11Multitouch::handle(const xcb_generic_event_t* event) {
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) {
        return false;
    }
    const auto* swipe = reinterpret_cast<const xcb_input_gesture_swipe_begin_event_t*>(event);
    // Event type numbers are unique only within one extension, so the opcode has to match as well.
    // Both fields sit at the same place in every generic event, which makes them readable before
    // the kind is known.
    if (swipe->extension != connection_.xinputOpcode() ||
        (swipe->event_type != XCB_INPUT_GESTURE_SWIPE_BEGIN &&
         swipe->event_type != XCB_INPUT_GESTURE_SWIPE_UPDATE &&
         swipe->event_type != XCB_INPUT_GESTURE_SWIPE_END)) {
        return false;
    }
    // The source is the physical device, even when the event arrives through a master pointer.
    std::uint16_t device = swipe->sourceid;
    if (started_.count(device) == 0) {
        return false;
    }
    SwipeContacts& contacts = swipes_[device];
    std::optional<std::vector<TouchContact>> frame;
    switch (swipe->event_type) {
    case XCB_INPUT_GESTURE_SWIPE_BEGIN:
        frame = contacts.begin(static_cast<int>(swipe->detail));
        break;
    // A raw delta of 98304 becomes 1.5, and -32768 becomes -0.5.
    case XCB_INPUT_GESTURE_SWIPE_UPDATE:
        // 16.16 fixed point.
        frame = contacts.update(static_cast<double>(swipe->delta_unaccel_y) / 65536.0);
        break;
    default:
        frame = contacts.end();
        break;
    }
    // Without a frame nothing is delivered, but the event still counts as handled.
    if (frame) {
        deliver(device, *frame);
    }
    return true;
}

void X11Multitouch::deliver(std::uint16_t device, const std::vector<TouchContact>& contacts) {
    // Time and number are taken before queueing, so a busy queue does not shift them. The
    // numbering runs across devices: after frames 1 and 2 of one device, the next frame of another
    // is 3.
    double time = dispatch_.now();
    std::int32_t number = ++frameNumber_;
    // The contacts are captured by value, because the caller's frame is gone by the time this
    // runs.
    frames_->async([this, device, contacts, time, number] {
        auto it = callbacks_.find(device);
        if (it == callbacks_.end() || !it->second) {
            return;
        }
        // Never a null array: a null one means a frame without contact data, and an empty
        // frame is what ends a swipe.
        static const TouchContact none{};
        it->second(device, contacts.empty() ? &none : contacts.data(),
                   static_cast<std::int32_t>(contacts.size()), time, number);
    });
}

} // namespace vesk::x11
