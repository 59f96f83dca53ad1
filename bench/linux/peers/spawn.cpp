/*
 * Starts child processes with a timestamp at each end of their life, and keeps the processor busy
 * with forked spinners. spawnOn only fills in DISPLAY and hands over to spawnWith, whose result
 * carries the pid and start time. The caller then polls reap() or blocks in wait(), which collects
 * the child and sets exited.
 */
#include "spawn.h"

#include <csignal>
#include <cstring>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesk::bench {

// Never blocks. The end time is when this call notices the exit, so it is as fine as the caller's
// polling.
bool Spawned::reap() {
    if (exited) {
        return true;
    }
    if (pid <= 0) {
        // A failed start counts as ended at once, so polling loops finish.
        exited = start;
        return true;
    }
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        exited = Clock::now();
    }
    return exited.has_value();
}

void Spawned::wait() {
    if (!exited && pid > 0) {
        ::waitpid(pid, nullptr, 0);
        exited = Clock::now();
    }
}

Spawned spawnWith(const std::vector<std::string>& argv, const SpawnOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Inherited entries that options replace are dropped, so no name appears twice.
        if (!options.environment.contains(entry.substr(0, entry.find('=')))) {
            env.push_back(entry);
        }
    }
    for (const auto& [name, value] : options.environment) {
        env.push_back(name + "=" + value);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // Pointers are taken only now that env has stopped growing, since growth could move its
    // strings.
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.output, 1);
        posix_spawn_file_actions_adddup2(&actions, options.output, 2);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.ownGroup) {
        // Group 0 means the child's own pid; the flag below makes the setting count.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    Spawned spawned;
    spawned.start = Clock::now();
    if (::posix_spawnp(&spawned.pid, args[0], &actions, &attributes, args.data(), envp.data()) !=
        0) {
        spawned.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned;
}

Spawned spawnOn(const std::string& display, const std::vector<std::string>& argv) {
    SpawnOptions options;
    if (!display.empty()) {
        options.environment["DISPLAY"] = display;
    }
    return spawnWith(argv, options);
}

BusyLoad::BusyLoad(int processes) {
    const pid_t parent = ::getpid();
    for (int i = 0; i < processes; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A parent that died before prctl took effect sends no signal, so the changed parent
            // pid is checked.
            if (::getppid() != parent) {
                ::_exit(0);
            }
            volatile std::uint64_t spin = 0;
            for (;;) {
                spin = spin + 1;
            }
        }
        if (pid > 0) {
            pids_.push_back(pid);
        }
    }
}

BusyLoad::~BusyLoad() {
    for (pid_t pid : pids_) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

} // namespace vesk::bench
