// Starting a program with pipes for its output and waiting for its end.
#include "linux/program_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with its output and error on two pipes, gathers what it writes and reports how
// it ended. The constructor spawns the child and keeps the read ends; wait() alternates between
// checking for the exit and reading the pipes, so a program that writes more than a pipe holds
// does not block. status_ is the shared marker: once set, the child counts as ended and its pid is
// not signalled or waited for again.
extern char** environ;

namespace vesk::test {

ProgramRun::ProgramRun(const std::vector<std::string>& command, const EnvironmentChanges& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Inherited entries named in changes are dropped here, so a replaced variable does not
        // appear twice and one without a value stays removed.
        if (!changes.contains(entry.substr(0, entry.find('=')))) {
            env.push_back(entry);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            env.push_back(name + "=" + *value);
        }
    }
    std::vector<char*> argv;
    for (const auto& a : command) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) {
        // These pointers lead into env's strings, so env must not change between here and the
        // spawn.
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the pipe ends out of spawned programs; the dup2 copies at 1 and 2 lose
    // the flag and survive the exec.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 makes the child's pid its group id, which lets the destructor kill its descendants
    // through -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Signals this process ignores or blocks must not reach the program that way.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    if (::posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // With the parent's write ends closed, a read can reach end of file once the last writer is
    // gone.
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (pid_ < 0) {
        // 127 is the shell's status for a command not found; having it set keeps wait() from
        // polling for a child.
        status_ = 127;
    }
}

ProgramRun::~ProgramRun() {
    if (!status_ && pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) {
        ::close(outFd_);
    }
    if (errFd_ >= 0) {
        ::close(errFd_);
    }
}

void ProgramRun::collect(int timeoutMs) {
    // poll skips negative descriptors and leaves their revents at 0, so a pipe already closed is
    // not read.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) {
        return;
    }
    const auto take = [](int& fd, std::string& into) {
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            ::close(fd);
            fd = -1;
        }
    };
    // Any event counts, not just POLLIN: a hang-up without data must reach read() for the end to
    // be noticed.
    if (fds[0].revents != 0) {
        take(outFd_, out_);
    }
    if (fds[1].revents != 0) {
        take(errFd_, err_);
    }
}

std::optional<int> ProgramRun::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int raw = 0;
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
            // Exit code 3 gives 3; death by SIGKILL, number 9, gives 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        if (outFd_ < 0 && errFd_ < 0) {
            ::usleep(2000); // output closed early: only the exit is left to see
        } else {
            // At most 5 ms per round, so the exit of a silent program is noticed soon.
            collect(static_cast<int>(std::min<long>(left.count(), 5)));
        }
    }
    // What is left in the pipes; a child the program left behind may hold them open.
    const auto drained = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while ((outFd_ >= 0 || errFd_ >= 0) && std::chrono::steady_clock::now() < drained) {
        collect(20);
    }
    return status_;
}

bool ProgramRun::running() {
    // Not a pure query: it may reap the child and set status_.
    return !wait(std::chrono::milliseconds(0));
}

void ProgramRun::signal(int number) {
    if (!status_ && pid_ > 0) {
        ::kill(pid_, number);
    }
}

void ProgramRun::drain() {
    // Only what is already there: a running program is not waited for.
    for (std::size_t before = out_.size() + err_.size(); outFd_ >= 0 || errFd_ >= 0;
         before = out_.size() + err_.size()) {
        collect(0);
        if (out_.size() + err_.size() == before) {
            break;
        }
    }
}

const std::string& ProgramRun::out() {
    drain();
    return out_;
}

const std::string& ProgramRun::err() {
    drain();
    return err_;
}

std::optional<int> runToEnd(const std::vector<std::string>& command,
                            const EnvironmentChanges& changes, std::chrono::milliseconds timeout,
                            std::string* out, std::string* err) {
    ProgramRun run(command, changes);
    auto status = run.wait(timeout);
    if (out != nullptr) {
        *out = run.out();
    }
    if (err != nullptr) {
        *err = run.err();
    }
    // On a timeout, run's destructor kills the group after the output was copied.
    return status;
}

} // namespace vesk::test
