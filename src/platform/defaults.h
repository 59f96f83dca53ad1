// Defaults: the user's preferences, typed values by key.
#pragma once

#include "platform/value.h"

#include <string_view>

namespace vesk {

/// The standard user defaults. Values are property-list kinds (bool, integer, float, string,
/// data, array, dictionary). Writes take effect at once for later reads. Main thread.
class Defaults {
public:
    virtual ~Defaults() = default;

    /// The stored value; absent when the key has none.
    virtual Value value(std::string_view key) = 0;

    /// Stores value under key; storing the absent value removes the key.
    virtual void set(std::string_view key, const Value& value) = 0;

    virtual void remove(std::string_view key) = 0;
};

} // namespace vesk
