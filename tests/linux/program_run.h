// ProgramRun: a program started with a changed environment, its output and exit status.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vesk::test {

/// Environment changes: a value sets the variable, none removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

/// One run of a program in a process group of its own, this process's environment with
/// changes. Its standard output and error are collected; it is killed (the whole group) if it
/// still runs when the object goes.
class ProgramRun {
public:
    ProgramRun(const std::vector<std::string>& command, const EnvironmentChanges& changes = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }
    /// The exit status once the program has ended within timeout (128 + the signal's number
    /// when a signal ended it); none while it runs.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();
    void signal(int number);
    /// Everything written so far (all of it once wait() has seen the end).
    const std::string& out();
    const std::string& err();

private:
    void collect(int timeoutMs);
    void drain();

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
    std::optional<int> status_;
};

/// Runs command to its end (killed after timeout): the exit status, none on timeout.
std::optional<int> runToEnd(const std::vector<std::string>& command,
                            const EnvironmentChanges& changes = {},
                            std::chrono::milliseconds timeout = std::chrono::seconds(30),
                            std::string* out = nullptr, std::string* err = nullptr);

} // namespace vesk::test
