// The JSON form of a shortcut: {"keyCode": 5, "modifiers": 6144, "key": "G"}.
#pragma once

#include "input/shortcut.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace vesk {

nlohmann::json toJson(const Shortcut& shortcut);

/// The shortcut an object with all three members describes: "keyCode" and "modifiers" whole
/// numbers that fit 32 unsigned bits, "key" a string. None for anything else.
std::optional<Shortcut> shortcutFromJson(const nlohmann::json& value);

} // namespace vesk
