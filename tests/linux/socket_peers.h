// Peers of the instance's socket that misbehave as a user's other programs may: connections
// that stay silent, a writer that never finishes its line, a peer that opens a new connection
// for each one closed, a burst of senders.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk::test {

/// A connection to the stream socket at path, made without waiting: -1 when the listener's
/// backlog is full (or nobody listens).
int connectNow(const std::string& path);

/// count connections that never send anything, open until the object goes.
class IdlePeers {
public:
    IdlePeers(const std::string& path, std::size_t count);
    ~IdlePeers();
    IdlePeers(const IdlePeers&) = delete;
    IdlePeers& operator=(const IdlePeers&) = delete;

    /// The connections made, in order, and how many the backlog refused.
    const std::vector<int>& connections() const { return fds_; }
    std::size_t refused() const { return refused_; }
    /// Whether the listener has closed the connection (at once, no wait).
    static bool closedByListener(int fd);

private:
    std::vector<int> fds_;
    std::size_t refused_ = 0;
};

/// On a thread of its own, `count` connections kept open: silent ones, or with a pace, slow
/// writers of a line that never ends, one byte per pace. Whatever the listener closes is
/// opened again at once.
class PersistentPeer {
public:
    PersistentPeer(const std::string& path, std::size_t count,
                   std::chrono::milliseconds pace = std::chrono::milliseconds(0));
    ~PersistentPeer();
    PersistentPeer(const PersistentPeer&) = delete;
    PersistentPeer& operator=(const PersistentPeer&) = delete;

    /// Connections made so far, those made again included.
    std::size_t opened() const { return opened_; }

private:
    void run(std::string path, std::size_t count, std::chrono::milliseconds pace);

    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> opened_{0};
    std::thread thread_;
};

/// The crowds a command must get through at once: idle connections, a slow writer, a peer
/// that reopens whatever the listener closes.
struct PeerCase {
    const char* peers;
    std::size_t idle = 0;
    bool slowWriter = false;
    std::size_t reopening = 0;
};
/// 8 idle, 25 idle and a slow writer, and a slow writer beside a peer that keeps reopening
/// more connections than the listener keeps open (its table's size given).
std::vector<PeerCase> peerCases(std::size_t listenerTable);

/// The peers of one case, connected from construction to destruction: constructed once the
/// slow writer has connected and the reopening peer has had to open a connection again.
class Crowd {
public:
    Crowd(const std::string& path, const PeerCase& c);

    /// The idle connections the backlog refused.
    std::size_t refused() const { return idle_.refused(); }

private:
    IdlePeers idle_;
    std::optional<PersistentPeer> slow_;
    std::optional<PersistentPeer> reopening_;
};

/// count senders one right after the other, each connecting without waiting, writing line and
/// a line break and closing: how many the backlog refused.
std::size_t burst(const std::string& path, std::size_t count, const std::string& line);

} // namespace vesk::test
