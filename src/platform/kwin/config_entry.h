// ConfigEntry: one key of one group of a KDE configuration file (kwinrc), read and replaced in
// its text without touching the rest.
#pragma once

#include <optional>
#include <string>

namespace vesk::kwin {

/// The value of `key` in `[group]`; absent when the group or the key is not there.
std::optional<std::string> configEntry(const std::string& text, const std::string& group,
                                       const std::string& key);

/// The text with `key` in `[group]` set to value (added, with the group if need be), or removed
/// when value is absent. Other lines stay as they are.
std::string withConfigEntry(const std::string& text, const std::string& group,
                            const std::string& key, const std::optional<std::string>& value);

} // namespace vesk::kwin
