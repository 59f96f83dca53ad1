// Key sequences: stored shortcuts as the key numbers of KDE's global shortcut service (Qt key
// codes with Qt's modifier bits).
#pragma once

#include "platform/input_codes.h"

#include <optional>
#include <string>

namespace vesk::kwin {

/// The Qt key code, modifiers included, of a stored key and hot-key modifiers: control → Ctrl,
/// option → Alt, shift → Shift, command → Meta. Absent for key codes no key of the table has.
std::optional<int> qtKeyOf(KeyCode keyCode, HotKeyModifiers modifiers);

/// The stored key code of a Qt key (a key event's `key()`, without modifiers); shifted US
/// punctuation gives the code of its key. Absent for keys outside the table.
std::optional<KeyCode> keyCodeOfQtKey(int qtKey);

/// What the key types without modifiers on a US layout ("a", "1", "["); return, tab, escape
/// and backspace give their control characters, as a keyboard does; empty for keys that type
/// nothing (arrows, function keys).
std::string charactersOfKeyCode(KeyCode keyCode);

/// Event flags of Qt's keyboard modifiers: Ctrl → control, Alt → option, Shift → shift, Meta →
/// command and fn (Wayland keyboards have no fn key; a Meta shortcut records as a command one).
EventFlags flagsOfQtModifiers(int qtModifiers);

} // namespace vesk::kwin
