// Shortcut: one key combination, how it is shown, stored and built from a key press.
#pragma once

#include "platform/event_monitors.h"
#include "platform/input_codes.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace vesk {

/// A key combination of a global hot key. Modifiers are in the hot-key encoding (`hotkeymod`);
/// `key` is the key's label as shown ("G", "↑"). Equal when all three fields are equal.
struct Shortcut {
    KeyCode keyCode = 0;
    HotKeyModifiers modifiers = 0;
    std::string key;

    /// The held modifiers' glyphs in the order ⌃ ⌥ ⇧ ⌘, then `key`: "⌃⌥G".
    std::string label() const;

    /// The shortcut a key-down event records. None when neither control, option nor command is
    /// held (shift alone is not enough), when the key gives no label, or when the label holds a
    /// control character. Arrow keys are labelled with their arrows; other keys with their
    /// characters ignoring modifiers, upper-cased.
    static std::optional<Shortcut> fromEvent(const MonitorEvent& event);

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

std::ostream& operator<<(std::ostream& out, const Shortcut& shortcut);

} // namespace vesk
