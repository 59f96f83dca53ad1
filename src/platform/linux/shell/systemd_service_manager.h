// SystemdServiceManager: the launch agent as a systemd user unit, through `systemctl --user`.
#pragma once

#include "platform/service_manager.h"

#include <string>

namespace vesk {

/// The agent named "<label>.plist" is the user unit "<label>.service" (installed with the
/// program). Registering writes the display this instance manages into the unit's environment
/// file (`DISPLAY=...`, read by the unit) and enables the unit; unregistering disables it.
///
/// The user's service manager runs the user's own desktop session: only an instance on the
/// display that manager was given (its `DISPLAY`, from `show-environment`) hands itself over.
/// For any other display (a nested session), or with no manager answering (a container, a plain
/// X session), the agent reads as not found and registering fails, so the instance goes on by
/// itself. Main thread; each call runs systemctl to its end.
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

    /// The manager's refusal: its own words when it does not answer, or the display it runs.
    std::optional<std::string> unavailable() override { return refusal(); }
    AgentStatus status(std::string_view plistName) override;
    std::optional<std::string> registerAgent(std::string_view plistName) override;
    bool unregisterAgent(std::string_view plistName) override;

private:
    /// Why this instance must not use the manager; none when it may.
    std::optional<std::string> refusal();
    std::optional<std::string> environmentFileDisplay() const;
    bool writeEnvironmentFile() const;

    Options options_;
};

} // namespace vesk
