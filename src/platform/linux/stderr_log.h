// StderrLog: the unified log as lines on standard error.
#pragma once

#include "platform/log.h"

#include <mutex>

namespace vesk {

/// One line per message: "<subsystem>[<category>] <level>: <message>", written whole with one
/// write so that lines of different threads never interleave (the journal collects them under
/// the user unit). Messages are cut at the first line break, so one call stays one line.
class StderrLog final : public Log {
public:
    /// Writes to descriptor fd (standard error unless a test gives another).
    explicit StderrLog(int fd = 2);

    void log(std::string_view subsystem, std::string_view category, LogLevel level,
             std::string_view message) override;

private:
    int fd_;
    std::mutex lock_;
};

} // namespace vesk
