// The built program running as a user runs it, inside a private home: its own runtime and XDG
// directories, and a groups file written before it starts, so that it groups the windows
// already on the display into the cards it names.
#pragma once

#include "persistence/saved_card.h"
#include "spawn.h"

#include <filesystem>
#include <string>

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
    /// The end of what the program wrote to standard error, for a reason to skip.
    std::string logTail() const;

private:
    std::filesystem::path directory_;
    Environment environment_;
    std::string socket_;
    Spawned program_;
    std::string error_;
};

} // namespace vesk::bench
