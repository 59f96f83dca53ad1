// The misbehaving peers of the instance's socket.
#include "linux/socket_peers.h"

#include "linux/x_session.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::test {

// Opens stream connections to a listening Unix socket and holds, feeds, reopens or drops them to
// put load on the listener. Every connection starts in connectNow, which never blocks, so a failed
// connect comes back at once as -1 and each caller decides whether to count it or try again.
// IdlePeers and burst work on the calling thread, while PersistentPeer loops on its own thread and
// shares only two atomics with its owner. Crowd combines these from a PeerCase and waits until the
// load is really in place.
int connectNow(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

IdlePeers::IdlePeers(const std::string& path, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int fd = connectNow(path);
        if (fd < 0) {
            ++refused_;
        } else {
            fds_.push_back(fd);
        }
    }
}

IdlePeers::~IdlePeers() {
    for (int fd : fds_) {
        ::close(fd);
    }
}

bool IdlePeers::closedByListener(int fd) {
    // The listener never writes: anything to read is its end of the connection.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// The thread starts in the initializer list and uses stop_ and opened_ at once, so thread_ must
// stay the last member declared.
PersistentPeer::PersistentPeer(const std::string& path, std::size_t count,
                               std::chrono::milliseconds pace)
    : thread_([this, path, count, pace] { run(path, count, pace); }) {}

PersistentPeer::~PersistentPeer() {
    // Set before the join, or run would never leave its loop; the join can last one poll timeout.
    stop_ = true;
    thread_.join();
}

void PersistentPeer::run(std::string path, std::size_t count, std::chrono::milliseconds pace) {
    const bool writes = pace.count() > 0;
    const std::string start = "vesk://";
    struct Open {
        int fd;
        std::size_t written;
    };
    std::vector<Open> open;
    std::vector<pollfd> watched;
    while (!stop_) {
        while (open.size() < count) {
            const int fd = connectNow(path);
            if (fd < 0) {
                break; // the backlog is full: again on the next round
            }
            open.push_back({fd, 0});
            ++opened_;
        }
        watched.clear();
        for (const Open& o : open) {
            watched.push_back({o.fd, POLLIN, 0});
        }
        ::poll(watched.data(), watched.size(), writes ? static_cast<int>(pace.count()) : 5);
        // Backwards, so that an erase shifts only entries already handled and open[i] still
        // matches watched[i].
        for (std::size_t i = open.size(); i-- > 0;) {
            bool closed = watched[i].revents != 0;
            if (!closed && writes) {
                const char byte = open[i].written < start.size() ? start[open[i].written] : 'x';
                // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE
                // that would end the program. A full buffer (EAGAIN) doesn't count as closed.
                closed = ::send(open[i].fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1 &&
                         errno != EAGAIN;
                ++open[i].written;
            }
            if (closed) {
                ::close(open[i].fd);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (const Open& o : open) {
        ::close(o.fd);
    }
}

std::vector<PeerCase> peerCases(std::size_t listenerTable) {
    return {
        {"8 idle", 8, false, 0},
        {"25 idle and a slow writer", 25, true, 0},
        {"a slow writer and a peer that reopens every connection closed", 0, true,
         2 * listenerTable},
    };
}

Crowd::Crowd(const std::string& path, const PeerCase& c)
    : idle_(path, c.idle) {
    if (c.slowWriter) {
        slow_.emplace(path, 1, std::chrono::milliseconds(20));
        waitUntil([&] { return slow_->opened() > 0; });
    }
    if (c.reopening > 0) {
        reopening_.emplace(path, c.reopening);
        // The count passes c.reopening only after a connection was closed and replaced: with a
        // table of 32, 64 are wanted and the 65th proves a reopening.
        waitUntil([&] { return reopening_->opened() > c.reopening; });
    }
}

std::size_t burst(const std::string& path, std::size_t count, const std::string& line) {
    const std::string whole = line + "\n";
    std::size_t refused = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int fd = connectNow(path);
        if (fd < 0) {
            ++refused;
            continue;
        }
        // The bytes sent stay readable for the listener after the close below.
        [[maybe_unused]] const ssize_t sent = ::send(fd, whole.data(), whole.size(), MSG_NOSIGNAL);
        ::close(fd);
    }
    return refused;
}

} // namespace vesk::test
