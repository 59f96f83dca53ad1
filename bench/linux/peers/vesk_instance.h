// The built program running as a user runs it, inside a private home: its own runtime and XDG
// directories, and a groups file written before it starts, so that it groups the windows
// already on the display into the cards it names.
#pragma once

#include "persistence/saved_card.h"
#include "spawn.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk::bench {

class VeskInstance {
public:
    /// Starts executable (the `vesk` command, which becomes the program) on display with
    /// groups as its saved cards, and waits until it listens for commands.
    VeskInstance(const std::string& executable, const std::string& display,
                 const SavedGroups& groups);
    /// Ends the program as the desktop does (SIGTERM; it brings the windows back) and removes
    /// the private home.
    ~VeskInstance();
    VeskInstance(const VeskInstance&) = delete;
    VeskInstance& operator=(const VeskInstance&) = delete;

    /// Why the program is not up; empty once it listens.
    const std::string& error() const { return error_; }
    /// The environment a `vesk` command for this instance runs in.
    const Environment& environment() const { return environment_; }
    /// Hands url over the instance's socket as the `vesk` command does; returns once the
    /// instance has taken it.
    bool send(const std::string& url) const;
    /// When the first show logged at or after start reached this process: the program logs
    /// each show on standard error just before its first write to the server. Waits up to a
    /// second for it.
    std::optional<Clock::time_point> showLoggedAfter(Clock::time_point start);
    /// The end of what the program wrote to standard error, for a reason to skip.
    std::string logTail();
    /// The replies taken and round trips made on the program's X connection, as its last
    /// transaction counted them (VESK_COUNT_WAITS); absent before the first.
    struct Waits {
        std::uint64_t replies = 0;
        std::uint64_t roundTrips = 0;
    };
    std::optional<Waits> waits();

private:
    /// Reads the program's standard error as it comes, stamping the show lines.
    void read(int fd);

    std::filesystem::path directory_;
    Environment environment_;
    std::string socket_;
    Spawned program_;
    std::string error_;
    std::mutex mutex_;
    std::string log_;
    std::vector<Clock::time_point> shows_;
    std::optional<Waits> waits_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace vesk::bench
