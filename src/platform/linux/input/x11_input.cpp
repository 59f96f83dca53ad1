// Input services on X11, and every input event to the part it belongs to.
#include "platform/linux/input/x11_input.h"

namespace vesk::x11 {

X11Input::X11Input(Connection& connection, Dispatch& dispatch, std::function<bool()> ownsPointer)
    : connection_(connection)
    , map_(KeyboardMap::read(connection).value_or(KeyboardMap{}))
    , selection_(connection)
    , hotKeys_(connection, map_)
    , taps_(connection, dispatch, map_)
    , monitors_(connection, selection_, map_, std::move(ownsPointer))
    , multitouch_(connection, selection_, dispatch) {}

InputServices X11Input::services() {
    return InputServices{taps_, monitors_, hotKeys_, multitouch_, actuators_, performer_};
}

bool X11Input::handle(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        // On the root only while a hot key's grab is active: the monitors follow the modifiers
        // through them too.
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (key->event != connection_.root()) {
            return false;
        }
        monitors_.handle(event);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            hotKeys_.handlePress(*key);
        }
        return true;
    }
    case XCB_BUTTON_PRESS:
        return taps_.handlePress(event);
    case XCB_MAPPING_NOTIFY: {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request == XCB_MAPPING_POINTER) {
            return false;
        }
        remap();
        return true;
    }
    case XCB_GE_GENERIC:
        return monitors_.handle(event) || multitouch_.handle(event);
    default:
        return false;
    }
}

void X11Input::remap() {
    // One change often comes as several notifications (keyboard, then modifiers); each read
    // takes the mapping as it is by then.
    std::optional<KeyboardMap> map = KeyboardMap::read(connection_);
    if (!map) {
        return;
    }
    map_ = *map;
    hotKeys_.remap(map_);
    taps_.remap(map_);
    monitors_.remap(map_);
    ++remaps_;
}

} // namespace vesk::x11
