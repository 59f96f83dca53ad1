// The recording log of the simulated platform.
#include "platform/sim/sim_log.h"

namespace vesk::sim {

// Keeps log entries in memory in the order they are added, with a mutex guarding the list so that
// jobs on real threads can log too. Readers get copies, which later logging or clear() does not
// change.
SimLog::SimLog(SimDispatch& dispatch)
    : dispatch_(dispatch) {}

void SimLog::log(std::string_view subsystem, std::string_view category, LogLevel level,
                 std::string_view message) {
    // Stamped with the caller's clock, which inside a serial-queue job is that queue's. The views
    // are copied because their text may not outlive the call.
    SimLogEntry entry{dispatch_.now(), std::string(subsystem), std::string(category), level,
                      std::string(message)};
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<SimLogEntry> SimLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> SimLog::messages(std::string_view category) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const SimLogEntry& e : entries_) {
        if (e.category == category) {
            result.push_back(e.message);
        }
    }
    return result;
}

void SimLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace vesk::sim
