// The JSON form of the saved groups: the exact text written and the rules for reading it back.
#pragma once

#include "persistence/saved_card.h"

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

/// The groups as pretty-printed JSON with every object's members in ascending name order and
/// absent values left out. None when a number is not finite (JSON has no form for it), so a
/// bad value never replaces a good file. Invalid UTF-8 in a key or title is written as U+FFFD.
std::optional<std::string> encodeGroups(const SavedGroups& groups);

/// The groups in `text`; none when it is not a JSON object of arrays of valid card objects.
/// One damaged card (missing or mistyped member, unknown layout, "slot" not a whole number)
/// rejects the whole text. Unknown members are ignored, null optional members read as absent.
std::optional<SavedGroups> decodeGroups(std::string_view text);

} // namespace vesk
