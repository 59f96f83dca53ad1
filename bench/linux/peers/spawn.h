// Starting a command-line tool on a display, the way a key binding or a launcher would, and
// keeping the machine busy.
#pragma once

#include "switch_observer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vesk::bench {

/// A started process and when it started and ended.
struct Spawned {
    pid_t pid = -1;
    Clock::time_point start;
    std::optional<Clock::time_point> exited;
    /// Reaps the process when it has ended; true once it has.
    bool reap();
    /// Waits for the end.
    void wait();
};

/// Variables set (or replaced) in a started process's environment.
using Environment = std::map<std::string, std::string>;

/// How a process is started beyond its command line.
struct SpawnOptions {
    Environment environment;
    /// A descriptor that takes standard output and error; -1 keeps them.
    int output = -1;
    /// A process group of its own, so that what it starts can be ended with it.
    bool ownGroup = false;
};

/// Starts argv[0] (looked up on PATH) with this process's environment changed by options.
Spawned spawnWith(const std::vector<std::string>& argv, const SpawnOptions& options);

/// Starts argv[0] with DISPLAY set to display (left as it is when empty).
Spawned spawnOn(const std::string& display, const std::vector<std::string>& argv);

/// A few processes that spin on a core each until the object goes.
class BusyLoad {
public:
    explicit BusyLoad(int processes);
    ~BusyLoad();
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

private:
    std::vector<pid_t> pids_;
};

} // namespace vesk::bench
