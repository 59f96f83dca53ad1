// The stored shortcut table: the "shortcuts" preference, read with defaults, written sparsely.
#pragma once

#include "input/shortcut.h"
#include "platform/value.h"
#include "settings/card_command.h"

#include <map>

namespace vesk {

/// The current shortcut of each command.
using ShortcutTable = std::map<CardCommand, Shortcut>;

/// Every command with its default shortcut.
ShortcutTable defaultShortcuts();

/// The table a stored preference holds: UTF-8 JSON data of an object from command raw value to
/// shortcut. Commands without an entry get their defaults; data that is missing, not data, not
/// an object or holds an undecodable shortcut counts as an empty object. Names that are not
/// commands are ignored.
ShortcutTable readShortcuts(const Value& stored);

/// The preference value of table: JSON data holding only the commands whose shortcut differs
/// from the default (an empty object when none does). The absent value when the table cannot be
/// encoded (a key label that is not UTF-8), so storing it removes the preference.
Value storedShortcuts(const ShortcutTable& table);

} // namespace vesk
