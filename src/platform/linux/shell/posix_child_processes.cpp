// Starting a program, collecting its output and waiting for its end.
#include "platform/linux/shell/posix_child_processes.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program to its end and returns its output, error text and status, blocking the caller
// meanwhile. Both pipes are drained before the wait, because a child facing a full pipe would stop
// and never exit. An empty result means the pipes or the start failed; a program that ran and
// failed still gives a result with its status.
extern char** environ;

namespace vesk {

namespace {

// Applies to each stream separately.
constexpr std::size_t outputLimit = 64 * 1024;

} // namespace

std::optional<ChildResult> runChild(const std::string& executable,
                                    const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // By convention the first argument is the program itself. The pointers borrow from the
    // caller's strings, which outlive the spawn call.
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec removes the original pipe ends from the child; the copies made on 1 and 2 stay
    // open.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The child must not inherit ignored signals or a blocked mask from this process.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Without these flags the mask and the default set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ChildResult result;
    std::array<pollfd, 2> fds{pollfd{outPipe[0], POLLIN, 0}, pollfd{errPipe[0], POLLIN, 0}};
    std::array<std::string*, 2> into{&result.out, &result.err};
    // Each stream reports its end only once every write end is closed, which is why the parent has
    // closed its own copies before this loop.
    while (spawned == 0 && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                // Output past the limit is still read but dropped, so the child can go on writing.
                // With 65000 bytes stored, 536 of a 4096-byte chunk are kept.
                const std::size_t room = outputLimit - std::min(outputLimit, into[i]->size());
                into[i]->append(chunk, std::min(room, static_cast<std::size_t>(n)));
            } else if (n == 0 || errno != EINTR) {
                // poll() skips negative descriptors, so this marks the stream as finished; the
                // pipe itself is closed after the loop.
                fds[i].fd = -1;
            }
        }
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (spawned != 0) {
        return std::nullopt;
    }
    int raw = 0;
    // A signal can interrupt the wait, which is then repeated so that the child is collected.
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal is reported as shells do: signal 9 gives 137.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return result;
}

} // namespace vesk
