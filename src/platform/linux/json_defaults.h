// JsonDefaults: the user's preferences as a typed JSON file, written atomically on every change.
#pragma once

#include "platform/defaults.h"
#include "platform/log.h"

#include <string>

namespace vesk {

/// Preferences live in one JSON object in the form of preferences_json.h. Points, sizes and
/// elements are not preferences and are not stored; a stored value is kept as it reads back
/// (repaired UTF-8, holes in arrays). An unreadable or malformed file, or anything but a
/// regular file of at most 1 MiB in its place, reads as empty: it is renamed aside (see
/// damaged_file.h) with a log line, so that the next change does not replace it. Write errors
/// are ignored (the value still holds in memory). Main thread.
class JsonDefaults final : public Defaults {
public:
    /// Reads path now; later changes rewrite it whole (a temporary file renamed over it). A
    /// damaged file is kept under a name with `date` (seconds since 1970) and told to `log`.
    JsonDefaults(std::string path, Log& log, double date);

    /// $XDG_CONFIG_HOME/vesk/defaults.json, or ~/.config/vesk/defaults.json.
    static std::string standardPath();

    Value value(std::string_view key) override;
    void set(std::string_view key, const Value& value) override;
    void remove(std::string_view key) override;

private:
    void save() const;

    std::string path_;
    Value::Dictionary values_;
};

} // namespace vesk
