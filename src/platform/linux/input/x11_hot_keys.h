// X11HotKeys: the seam's hot-key service as passive key grabs on the root window.
#pragma once

#include "platform/hotkey_service.h"
#include "platform/linux/input/hot_key_grabs.h"
#include "platform/linux/x11/signal.h"

#include <map>

namespace vesk::x11 {

/// Registrations are HotKeyGrabs entries under their reference; a key press that matches one
/// reports the id it was registered with to every installed handler. Main thread.
class X11HotKeys final : public HotKeyService {
public:
    X11HotKeys(Connection& connection, const KeyboardMap& map);

    Subscription installPressedHandler(std::function<void(HotKeyId id)> handler) override;
    std::optional<HotKeyRef> registerHotKey(KeyCode keyCode, HotKeyModifiers modifiers,
                                            HotKeyId id) override;
    void unregisterHotKey(HotKeyRef ref) override;

    /// Backend side: a key press of a grab (true when it was one), a new keyboard mapping.
    bool handlePress(const xcb_key_press_event_t& event);
    void remap(const KeyboardMap& map) { grabs_.remap(map); }

private:
    HotKeyGrabs grabs_;
    std::map<std::uint64_t, HotKeyId> ids_;
    std::uint64_t nextRef_ = 1;
    Signal<HotKeyId> pressed_;
};

} // namespace vesk::x11
