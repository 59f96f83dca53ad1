// HotKeyGrabs: global hot keys as passive key grabs on the root window.
#pragma once

#include "platform/linux/input/keyboard_map.h"
#include "platform/linux/x11/connection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vesk::x11 {

/// One registration per id: the stored key code and hot-key modifiers, grabbed on every
/// keycode that types the key. XGrabKey matches the modifier state exactly, so each
/// combination is grabbed four times: plain, with Lock, with NumLock and with both; a user
/// with caps lock or num lock on still gets the hot key. Main thread.
class HotKeyGrabs {
public:
    HotKeyGrabs(Connection& connection, const KeyboardMap& map);
    ~HotKeyGrabs();
    HotKeyGrabs(const HotKeyGrabs&) = delete;
    HotKeyGrabs& operator=(const HotKeyGrabs&) = delete;

    /// Grabs the combination for id. False, with nothing grabbed, when the key code is not one
    /// the system stores, no key of the current layout types it, this program already holds
    /// the combination for another id, another client holds any variant of it (BadAccess), or
    /// the server does not answer. An id already registered is replaced.
    bool grab(std::uint64_t id, std::uint32_t keyCode, std::uint32_t modifiers);
    /// Lets go of id's grabs; nothing when it holds none.
    void ungrab(std::uint64_t id);
    bool holds(std::uint64_t id) const { return grabs_.count(id) != 0; }

    /// The keyboard mapping changed: every registration is grabbed again on the keycodes that
    /// type its key now. A combination another client took meanwhile stays without grabs.
    void remap(const KeyboardMap& map);

    /// The id whose combination a key press on the root is; absent for other presses.
    std::optional<std::uint64_t> pressed(const xcb_key_press_event_t& event) const;

private:
    struct Registration {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        std::uint16_t mask = 0;
        std::vector<std::uint8_t> keycodes;
        /// The lock variants grabbed, with the NumLock bit of the mapping of the time.
        std::vector<std::uint16_t> variants;
    };
    bool acquire(Registration& registration);
    void release(const Registration& registration);
    std::vector<std::uint16_t> lockVariants() const;

    Connection& connection_;
    KeyboardMap map_;
    std::map<std::uint64_t, Registration> grabs_;
};

} // namespace vesk::x11
