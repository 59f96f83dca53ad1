// SimDefaults: preferences kept in memory.
#pragma once

#include "platform/defaults.h"

#include <map>
#include <mutex>
#include <string>

namespace vesk::sim {

/// In-memory user defaults. Only property-list kinds are stored: setting a point, size or
/// element does nothing, as it cannot be written to a preferences file.
class SimDefaults : public Defaults {
public:
    Value value(std::string_view key) override;
    void set(std::string_view key, const Value& value) override;
    void remove(std::string_view key) override;

    /// Everything stored.
    std::map<std::string, Value, std::less<>> values() const;
    /// How many set and remove calls were made (to tell "written" from "left alone").
    std::size_t writeCount() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    std::size_t writes_ = 0;
};

/// True when the value and everything inside it are property-list kinds.
bool isPropertyList(const Value& value);

} // namespace vesk::sim
