// KeyMonitor: every key press and modifier change of the session, from XInput 2 raw events.
#pragma once

#include "platform/linux/input/keyboard_map.h"
#include "platform/linux/input/root_selection.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vesk::x11 {

/// What a key event means to the system: a change of the held modifiers, or a key typed.
struct KeyActivity {
    enum class Kind : std::uint8_t { flagsChanged, keyDown };
    Kind kind = Kind::flagsChanged;
    /// The stored key code of a key down; unknownKeyCode for keys outside the table.
    std::uint32_t keyCode = 0;
    /// The modifier flags after the event (Super as fn, see SuperMeans::fn).
    std::uint64_t flags = 0;
    /// What the key types without modifiers (UTF-8).
    std::string characters;

    static constexpr std::uint32_t unknownKeyCode = 0xffff;
};

/// Raw key events are sent to the root whoever has the focus and whatever is grabbed, and they
/// carry no modifier state: the monitor keeps the held modifier keys itself (by their keysyms:
/// Shift, Control, Alt or Meta as option, Super) and the caps lock toggle (read from the
/// server once, then flipped by each Caps_Lock press). Main thread.
class KeyMonitor {
public:
    KeyMonitor(Connection& connection, RootSelection& selection, const KeyboardMap& map);
    ~KeyMonitor();
    KeyMonitor(const KeyMonitor&) = delete;
    KeyMonitor& operator=(const KeyMonitor&) = delete;

    /// Starts (or stops) listening; false when the server has no XInput 2.
    bool listen(bool on);
    bool listening() const { return listening_; }

    void remap(const KeyboardMap& map) { map_ = map; }

    /// The meaning of a raw key event (an XInput generic event); absent for other events, for
    /// key releases that change no modifier and for modifier events that change no flag.
    std::optional<KeyActivity> handle(const xcb_generic_event_t* event);

private:
    enum class Role : std::uint8_t { none, shift, control, option, super, capsLock };
    Role roleOf(std::uint8_t keycode) const;
    std::uint64_t flags() const;

    Connection& connection_;
    RootSelection& selection_;
    KeyboardMap map_;
    bool listening_ = false;
    bool capsLock_ = false;
    /// Modifier keys held now, with the role they had when pressed.
    std::map<std::uint8_t, Role> held_;
};

} // namespace vesk::x11
