// The preferences file's JSON form: the text written and the rules for reading it back.
#pragma once

#include "platform/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

/// The preferences as one JSON object, one member per key. Booleans, integers, floats, strings,
/// arrays and dictionaries map onto JSON's own kinds (integers and floats stay apart: 1 and
/// 1.0); data is {"$data": base64}, and a dictionary that would read back as data (a lone
/// "$data" or "$dict" member) is wrapped as {"$dict": {...}}. Inside an array, a value that has
/// no JSON form (absent, a point, a non-finite number) is written as null so that later elements
/// keep their places; elsewhere it is left out. Invalid UTF-8 in keys and strings becomes U+FFFD.
std::string encodePreferences(const Value::Dictionary& preferences);

/// The preferences in `text`; none when it is not a JSON object. Members are read as written by
/// encodePreferences; values with no preference form (null, damaged data, non-finite numbers,
/// nesting deeper than 64) read as absent, which leaves them out of dictionaries.
std::optional<Value::Dictionary> decodePreferences(std::string_view text);

/// What `value` reads back as after a write; none when it is no preference at all.
std::optional<Value> storedPreference(const Value& value);

} // namespace vesk
