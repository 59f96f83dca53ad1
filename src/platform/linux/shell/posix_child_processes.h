// runChild: running another program and waiting for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesk {

/// What a finished child said.
struct ChildResult {
    int status = 0;
    std::string out;
    std::string err;
};

/// Runs a program (absolute path, no search) with the process's environment and its standard
/// input on /dev/null, to its end; none when it could not be started. Standard output and error
/// are collected (at most 64 KiB each; the rest is read and dropped). A child killed by a signal
/// ends with 128 plus the signal's number.
std::optional<ChildResult> runChild(const std::string& executable,
                                    const std::vector<std::string>& arguments);

} // namespace vesk
