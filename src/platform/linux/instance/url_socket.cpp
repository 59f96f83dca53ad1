// Sending a URL line to the instance, and the instance's listener thread.
#include "platform/linux/instance/url_socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::instance {

namespace {

using Clock = std::chrono::steady_clock;

/// How long a sender waits for the instance to take its line.
constexpr auto sendTimeout = std::chrono::seconds(2);

std::optional<sockaddr_un> address(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof a.sun_path) {
        return std::nullopt;
    }
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

int pollFor(pollfd* fds, nfds_t n, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    int ready;
    do {
        ready = ::poll(fds, n, timeout);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

bool writeAll(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (pollFor(&p, 1, deadline) <= 0) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

struct Connection {
    int fd;
    std::string line;
    Clock::time_point deadline;
};

/// Reads what the connection holds without waiting. True once it is done with: its line taken
/// (into lines), or dropped (too long, broken, or closed before anything came).
bool readLine(Connection& c, std::vector<std::string>& lines) {
    char buffer[maxUrlLine + 1];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno != EAGAIN; // nothing yet, or broken
        }
        if (n == 0) {
            if (!c.line.empty()) {
                lines.push_back(std::move(c.line));
            }
            return true;
        }
        c.line.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = c.line.find('\n');
        if (end != std::string::npos && end < maxUrlLine) {
            lines.push_back(c.line.substr(0, end));
            return true;
        }
        if (c.line.size() >= maxUrlLine) {
            return true; // too long: dropped
        }
    }
}

} // namespace

bool sendUrl(const std::string& path, std::string_view url) {
    const auto where = address(path);
    if (!where || url.empty() || url.size() + 1 > maxUrlLine ||
        url.find_first_of("\r\n") != std::string_view::npos) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    const auto deadline = Clock::now() + sendTimeout;
    bool sent = false;
    // A local connect either completes or fails at once (EAGAIN only with a full backlog).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*where), sizeof *where) == 0) {
        std::string line(url);
        line += '\n';
        sent = writeAll(fd, line, deadline);
        ::shutdown(fd, SHUT_WR);
        // The instance closes once it has the line; waiting for that keeps commands sent one
        // after another in order.
        char byte;
        pollfd p{fd, POLLIN, 0};
        while (sent && pollFor(&p, 1, deadline) > 0 && ::recv(fd, &byte, 1, 0) > 0) {
        }
    }
    ::close(fd);
    return sent;
}

std::unique_ptr<UrlListener> UrlListener::listen(const std::string& path, uid_t owner,
                                                 Handler handler) {
    const auto where = address(path);
    if (!where) {
        return nullptr;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return nullptr;
    }
    ::unlink(path.c_str());
    int wake[2];
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*where), sizeof *where) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto listener = std::unique_ptr<UrlListener>(
        new UrlListener(fd, wake[0], wake[1], path, owner, std::move(handler)));
    listener->thread_ = std::thread([raw = listener.get()] { raw->run(); });
    return listener;
}

UrlListener::UrlListener(int fd, int wakeRead, int wakeWrite, std::string path, uid_t owner,
                         Handler handler)
    : fd_(fd)
    , wakeRead_(wakeRead)
    , wakeWrite_(wakeWrite)
    , path_(std::move(path))
    , owner_(owner)
    , handler_(std::move(handler)) {}

UrlListener::~UrlListener() {
    const char stop = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite_, &stop, 1);
    if (thread_.joinable()) {
        thread_.join();
    }
    ::unlink(path_.c_str());
    ::close(fd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void UrlListener::run() {
    // In the order accepted: the front is the oldest.
    std::deque<Connection> connections;
    std::vector<pollfd> fds;
    std::vector<std::string> lines;
    const auto lineTime =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(lineTimeout));
    // At most half the table per turn: a connection accepted in this turn is never the one a
    // later accept of the same turn drops, so each has had a read before it can be dropped.
    constexpr std::size_t acceptsPerTurn = maxConnections / 2;
    // A line goes to the handler as soon as it is complete, before its connection is closed:
    // the close wakes the sender, which on a busy machine takes longer than the hand-on, and
    // the command need not wait for it (nor for the other connections of the turn).
    const auto handOn = [&] {
        for (std::string& line : lines) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                handler_(std::move(line));
            }
        }
        lines.clear();
    };
    for (;;) {
        fds.clear();
        fds.push_back({wakeRead_, POLLIN, 0});
        fds.push_back({fd_, POLLIN, 0});
        auto deadline = Clock::now() + std::chrono::hours(1);
        for (const Connection& c : connections) {
            fds.push_back({c.fd, POLLIN, 0});
            deadline = std::min(deadline, c.deadline);
        }
        if (pollFor(fds.data(), fds.size(), deadline) < 0) {
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        const auto now = Clock::now();
        std::size_t index = 2;
        for (auto c = connections.begin(); c != connections.end(); ++index) {
            const bool ready = fds[index].revents != 0;
            if (now >= c->deadline || (ready && readLine(*c, lines))) {
                handOn();
                ::close(c->fd);
                c = connections.erase(c);
            } else {
                ++c;
            }
        }
        if (fds[1].revents != 0) {
            for (std::size_t taken = 0; taken < acceptsPerTurn; ++taken) {
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (client < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) {
                        continue;
                    }
                    break; // none left (or no descriptor to spare: again next turn)
                }
                ucred peer{};
                socklen_t size = sizeof peer;
                if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                    peer.uid != owner_) {
                    ::close(client); // another user's connection: never read
                    continue;
                }
                // A sender has usually written its line by now.
                Connection c{client, {}, now + lineTime};
                if (readLine(c, lines)) {
                    handOn();
                    ::close(client);
                    continue;
                }
                if (connections.size() == maxConnections) {
                    ::close(connections.front().fd);
                    connections.pop_front();
                }
                connections.push_back(std::move(c));
            }
        }
    }
    for (const Connection& c : connections) {
        ::close(c.fd);
    }
}

} // namespace vesk::instance
