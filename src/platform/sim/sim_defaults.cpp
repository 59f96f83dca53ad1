// In-memory preferences of the simulated platform.
#include "platform/sim/sim_defaults.h"

namespace vesk::sim {

// Holds preferences in one map behind a mutex, counting each set or remove as a write. A set
// passes through a recursive check that refuses an absent value at any depth: an array holding a
// dictionary with one absent entry is refused whole, and the key keeps its earlier value.
bool isPropertyList(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::absent:
        return false;
    case Value::Kind::array:
        for (const Value& e : *value.asArray()) {
            if (!isPropertyList(e)) {
                return false;
            }
        }
        return true;
    case Value::Kind::dictionary:
        for (const auto& [key, e] : *value.asDictionary()) {
            if (!isPropertyList(e)) {
                return false;
            }
        }
        return true;
    default:
        return true;
    }
}

Value SimDefaults::value(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? Value() : it->second;
}

void SimDefaults::set(std::string_view key, const Value& value) {
    // This must come before the lock: remove takes the same mutex. It also counts the write, so
    // the call is counted once.
    if (value.isAbsent()) {
        remove(key);
        return;
    }
    std::lock_guard lock(mutex_);
    ++writes_;
    if (isPropertyList(value)) {
        values_[std::string(key)] = value;
    }
}

void SimDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    ++writes_;
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
    }
}

std::map<std::string, Value, std::less<>> SimDefaults::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::size_t SimDefaults::writeCount() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

} // namespace vesk::sim
