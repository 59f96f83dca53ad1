// SimLog: a log that keeps every line for tests to read.
#pragma once

#include "platform/log.h"
#include "platform/sim/sim_dispatch.h"

#include <mutex>
#include <string>
#include <vector>

namespace vesk::sim {

struct SimLogEntry {
    /// Virtual time of the line, on the clock of its context.
    double time = 0;
    std::string subsystem;
    std::string category;
    LogLevel level = LogLevel::notice;
    std::string message;

    friend bool operator==(const SimLogEntry&, const SimLogEntry&) = default;
};

/// Records log lines in order; thread-safe.
class SimLog : public Log {
public:
    explicit SimLog(SimDispatch& dispatch);

    void log(std::string_view subsystem, std::string_view category, LogLevel level,
             std::string_view message) override;

    std::vector<SimLogEntry> entries() const;
    /// The messages of one category, in order.
    std::vector<std::string> messages(std::string_view category) const;
    void clear();

private:
    SimDispatch& dispatch_;
    mutable std::mutex mutex_;
    std::vector<SimLogEntry> entries_;
};

} // namespace vesk::sim
