// ChildProcesses: running another executable and waiting for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesk {

/// Main thread; blocks while the child runs.
class ChildProcesses {
public:
    virtual ~ChildProcesses() = default;

    /// Launches executable (an absolute path) with exactly these arguments, waits for it to
    /// exit and returns its termination status; absent when it could not be launched.
    virtual std::optional<int> run(const std::string& executable,
                                   const std::vector<std::string>& arguments) = 0;
};

} // namespace vesk
