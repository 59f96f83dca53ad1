// SystemdServiceManager: the launch agent as a systemd user unit, through `systemctl --user`.
#pragma once

#include "platform/service_manager.h"

#include <string>

namespace vesk {

/// The service labelled L is the user unit "L.service" (installed with the program). Enabling
/// writes the display this instance manages into the unit's environment file (`DISPLAY=...`,
/// read by the unit) and enables the unit; the other calls are `systemctl --user` disable,
/// start, stop and is-active, each run as an argument vector (no shell).
///
/// The user's service manager runs the user's own desktop session: only an instance on the
/// display that manager was given (its `DISPLAY`, from `show-environment`) may use it. For any
/// other display (a nested session), or with no manager answering (a container, a plain X
/// session), the unit reads as not found, enabling fails with the reason and the other calls
/// answer false without touching the unit, so the instance goes on by itself. Main thread; each
/// call runs systemctl to its end.
///
/// The unit's own process is told by its environment: the unit sets `VESK_UNIT` to its name,
/// and systemd sets `SYSTEMD_EXEC_PID` to the process it started, which a process that one
/// starts in turn inherits with another pid (a systemd without it, before 248, is taken at
/// the unit's word).
class SystemdServiceManager final : public ServiceManager {
public:
    struct Options {
        std::string systemctl = "/usr/bin/systemctl";
        /// The display this instance manages (DISPLAY).
        std::string display;
        /// The unit's environment file ($XDG_CONFIG_HOME/vesk/agent.env).
        std::string environmentFile;
    };
    explicit SystemdServiceManager(Options options);

    /// The default environment file: `$XDG_CONFIG_HOME/vesk/agent.env` (or under ~/.config).
    static std::string standardEnvironmentFile();

    AgentStatus status(std::string_view label) override;
    std::optional<std::string> enable(std::string_view label) override;
    bool disable(std::string_view label) override;
    bool start(std::string_view label) override;
    bool stop(std::string_view label) override;
    bool isRunning(std::string_view label) override;
    bool startedByManager(std::string_view label) override;

private:
    /// Why this instance must not use the manager; none when it may.
    std::optional<std::string> refusal();
    std::optional<std::string> environmentFileDisplay() const;
    bool writeEnvironmentFile() const;
    /// Runs `systemctl --user VERB <unit>` unless refused; true when it exited with 0.
    bool unitCall(const char* verb, std::string_view label);

    Options options_;
};

} // namespace vesk
