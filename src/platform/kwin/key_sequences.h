// Key sequences: stored shortcuts as the key numbers of KDE's global shortcut service (Qt key
// codes with Qt's modifier bits).
#pragma once

#include "platform/input_codes.h"

#include <optional>

namespace vesk::kwin {

/// The Qt key code, modifiers included, of a stored key and hot-key modifiers: control → Ctrl,
/// option → Alt, shift → Shift, command → Meta. Absent for key codes no key of the table has.
std::optional<int> qtKeyOf(KeyCode keyCode, HotKeyModifiers modifiers);

} // namespace vesk::kwin
