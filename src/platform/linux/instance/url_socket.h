// The local socket over which a `vesk URL` process hands its URL to the running instance.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

namespace vesk::instance {

/// The longest line an instance reads, its line break included; a longer one is dropped.
inline constexpr std::size_t maxUrlLine = 512;

/// Sends url as one line to the listener at path and waits (bounded) until the listener has
/// taken it and closed the connection. False when nobody listens there or the line cannot be
/// written whole (a URL with a line break, or longer than a line may be, is never sent).
bool sendUrl(const std::string& path, std::string_view url);

/// The instance's end: a user-only stream socket on its own thread. Every connection queued is
/// accepted (a backlog of SOMAXCONN) and read without blocking, so no peer, idle, slow or
/// many, holds up another's line. A connection from another user is closed unread (the peer's
/// credentials, SO_PEERCRED); a line longer than `maxUrlLine`, or one that does not arrive
/// within `lineTimeout`, is dropped. The line ends at its line break or where the sender
/// closes.
class UrlListener {
public:
    using Handler = std::function<void(std::string url)>;

    /// Seconds a connection may take to send its line.
    static constexpr double lineTimeout = 2.0;
    /// Connections open at once; one more closes the one accepted first. A sender writes its
    /// line as it connects, so the oldest is the one that stays silent longest.
    static constexpr std::size_t maxConnections = 64;

    /// Listens at path, replacing what is there (a socket left by an instance that died): call
    /// only while holding the instance lock. handler runs on the listener's thread, once per
    /// line, in the order the lines were completed, before the line's connection is closed
    /// (so a sender returns after it). Null when the socket cannot be made.
    static std::unique_ptr<UrlListener> listen(const std::string& path, uid_t owner,
                                               Handler handler);
    /// Stops the thread, closes every connection and removes the socket file.
    ~UrlListener();
    UrlListener(const UrlListener&) = delete;
    UrlListener& operator=(const UrlListener&) = delete;

    const std::string& path() const { return path_; }

private:
    UrlListener(int fd, int wakeRead, int wakeWrite, std::string path, uid_t owner,
                Handler handler);
    void run();

    int fd_;
    int wakeRead_;
    int wakeWrite_;
    std::string path_;
    uid_t owner_;
    Handler handler_;
    std::thread thread_;
};

} // namespace vesk::instance
