// ServiceManager: the per-user launch agent that starts the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

/// The status numbers of an agent service.
enum class AgentStatus : long {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2,
    notFound = 3
};

/// Agent services named by their property list inside the application bundle. Main thread.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    /// Why no agent can run this instance here (no service manager answers, or the one that
    /// does runs another session); none when one can. An expected state, not a failure.
    virtual std::optional<std::string> unavailable() = 0;
    virtual AgentStatus status(std::string_view plistName) = 0;
    /// Registers the agent; the failure's localized description when it failed.
    virtual std::optional<std::string> registerAgent(std::string_view plistName) = 0;
    /// Unregisters the agent; false when that failed.
    virtual bool unregisterAgent(std::string_view plistName) = 0;
};

} // namespace vesk
