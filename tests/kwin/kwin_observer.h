// KWinObserver: what KWin itself shows of its windows, through a second copy of the program's
// script under a bus name of its own, so that a test sees the windows the way KWin has them
// while an instance of the program runs beside it.
#pragma once

#include "platform/kwin/bridge_protocol.h"
#include "platform/kwin/script_channel.h"
#include "platform/kwin/window_table.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vesk::test {

class KWinObserver {
public:
    /// Loads the copy from `directory` (the session's); `error` says why when it does not report.
    KWinObserver(const std::filesystem::path& directory, std::string& error);

    /// Every window KWin has now, and the active one's id.
    std::vector<kwin::ScriptWindow> windows();
    std::optional<std::string> active();
    /// The first output's frame.
    Rect screen();
    /// The current desktop's id.
    std::string desktop();

    /// The windows and the active one's id (none when nothing is active), as a condition sees
    /// them.
    using Condition = std::function<bool(const std::vector<kwin::ScriptWindow>& windows,
                                         const std::optional<std::string>& active)>;
    /// Waits until condition holds (checked at each report), at most timeout.
    bool waitUntil(const Condition& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Waits until the current desktop is another than `desktop`, at most timeout.
    bool waitUntilDesktopIsNot(const std::string& desktop,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    std::vector<kwin::ScriptWindow> windowsLocked() const;
    std::optional<std::string> activeLocked() const;

    std::mutex lock_;
    std::condition_variable changed_;
    kwin::WindowTable table_;
    std::optional<kwin::ScriptChannel> channel_;
};

} // namespace vesk::test
