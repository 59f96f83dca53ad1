// Hot-key registrations, their references and the pressed handlers.
#include "platform/linux/input/x11_hot_keys.h"

namespace vesk::x11 {

// Each registration ties a key grab to the caller's id through a reference number: a press finds
// the reference in grabs_, ids_ turns it into the id, and pressed_ hands that to the installed
// handlers.
X11HotKeys::X11HotKeys(Connection& connection, const KeyboardMap& map)
    : grabs_(connection, map) {}

Subscription X11HotKeys::installPressedHandler(std::function<void(HotKeyId id)> handler) {
    return pressed_.connect(std::move(handler));
}

std::optional<HotKeyRef> X11HotKeys::registerHotKey(KeyCode keyCode, HotKeyModifiers modifiers,
                                                    HotKeyId id) {
    std::uint64_t ref = nextRef_;
    if (!grabs_.grab(ref, keyCode, modifiers)) {
        return std::nullopt;
    }
    // Only a successful grab uses up a number: if the first attempt fails, the next one tries
    // reference 1 again.
    ++nextRef_;
    ids_[ref] = id;
    return HotKeyRef{ref};
}

void X11HotKeys::unregisterHotKey(HotKeyRef ref) {
    grabs_.ungrab(ref.value);
    ids_.erase(ref.value);
}

bool X11HotKeys::handlePress(const xcb_key_press_event_t& event) {
    std::optional<std::uint64_t> ref = grabs_.pressed(event);
    if (!ref) {
        return false;
    }
    if (auto it = ids_.find(*ref); it != ids_.end()) {
        pressed_.fire(it->second);
    }
    return true;
}

} // namespace vesk::x11
