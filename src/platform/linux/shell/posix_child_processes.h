// PosixChildProcesses: running other programs and waiting for them.
#pragma once

#include "platform/child_processes.h"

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

/// The seam's child processes. The service-manager tool the shell calls to start the agent
/// (`/bin/launchctl kickstart gui/<uid>/<label>`) is carried out by the user's systemd
/// (`systemctl --user start <label>.service`); every other program runs as it is.
class PosixChildProcesses final : public ChildProcesses {
public:
    /// systemctl: the tool that stands for the service manager's.
    explicit PosixChildProcesses(std::string systemctl = "/usr/bin/systemctl");

    std::optional<int> run(const std::string& executable,
                           const std::vector<std::string>& arguments) override;

private:
    std::string systemctl_;
};

} // namespace vesk
