// KeyMonitor: every key press and modifier change of the session, from XInput 2 raw events.
#pragma once

#include "platform/event_monitors.h"
#include "platform/linux/input/keyboard_map.h"
#include "platform/linux/input/root_selection.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vesk::x11 {

/// Raw key events are sent to the root whoever has the focus and whatever another client
/// grabs, and they carry no modifier state: the monitor keeps the held modifier keys itself (by
/// their keysyms: Shift, Control, Alt or Meta as option, Super) and the caps lock toggle (read
/// from the server once, then flipped by each Caps_Lock press). While a key grab of this
/// program's own is active (a hot key held down) the server sends it no raw events but the
/// grab's key events on the root: their modifier presses and releases count the same; their
/// other key presses are not key downs (the first came as a raw event). Main thread.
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
    /// The modifier flags held now (Super as fn).
    EventFlags currentFlags() const { return flags(); }

    /// The key code of keys outside the stored table.
    static constexpr KeyCode unknownKeyCode = 0xffff;

    /// The meaning of a raw key event (an XInput generic event) or a key event of this
    /// program's grab on the root: a key down, or a flags change with the flags after it (Super
    /// as fn). Absent for other events, for key releases that change no modifier and for
    /// modifier events that change no flag.
    std::optional<MonitorEvent> handle(const xcb_generic_event_t* event);

private:
    enum class Role : std::uint8_t { none, shift, control, option, super, capsLock };
    /// A press or release of keycode, from a raw event or from a grab.
    std::optional<MonitorEvent> take(std::uint8_t keycode, bool press, bool raw);
    Role roleOf(std::uint8_t keycode) const;
    EventFlags flags() const;

    Connection& connection_;
    RootSelection& selection_;
    KeyboardMap map_;
    bool listening_ = false;
    bool capsLock_ = false;
    /// Modifier keys held now, with the role they had when pressed.
    std::map<std::uint8_t, Role> held_;
};

/// The key down of keycode with flags: its stored key code and what it types without
/// modifiers.
MonitorEvent keyDownOf(const KeyboardMap& map, std::uint8_t keycode, EventFlags flags);

} // namespace vesk::x11
