// Updater: whether a newer release of the program exists, from the version feed.
#pragma once

#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/process_info.h"
#include "platform/url_loader.h"
#include "update/release.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vesk {

/// Fetches the feed when asked (at most once every six hours for automatic checks), compares
/// its version with the program's own and keeps the newer release. Main thread; the loader's
/// completion only decodes, and the result is applied on the main queue.
class Updater {
public:
    using Release = vesk::Release;

    /// Seconds an automatic check waits after the last check started.
    static constexpr double checkInterval = 21'600;
    /// Seconds before a feed request gives up.
    static constexpr double requestTimeout = 15;
    /// The feed's path on the maker's server.
    static constexpr std::string_view feedPath = "/vesk/version.json";

    /// The feed URL: https on the build's feed host, at `feedPath`.
    static std::string feed();

    Updater(Dispatch& dispatch, Defaults& defaults, UrlLoader& loader, ProcessInfo& process);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    /// Starts a check: `now` for one the user asked for, which always runs; an automatic one
    /// does nothing while automatic checks are off or within six hours of the last check.
    void check(bool now);

    /// The program's own version, "0" when it has none; read once.
    const std::string& current();
    /// The stored "checkUpdates" preference; true when absent or not a boolean.
    bool automatic();

    /// The newer release found by the last successful check; none when it found nothing newer.
    std::optional<Release> available;
    /// The last completed check read no release.
    bool failed = false;
    /// Called on the main queue after every completed check.
    std::function<void()> onChange;
    /// Wall-clock time the last check started.
    std::optional<double> lastCheck;

private:
    void apply(const std::optional<Release>& release);

    Dispatch& dispatch_;
    Defaults& defaults_;
    UrlLoader& loader_;
    ProcessInfo& process_;
    std::optional<std::string> current_;
    /// What completions lock; gone with the updater.
    std::shared_ptr<Updater*> self_;
};

} // namespace vesk
