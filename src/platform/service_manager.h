// ServiceManager: the per-user service manager that starts the program at login.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

/// How far the program's service is set up with the manager. The numbers appear in log lines.
enum class AgentStatus : long {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2,
    notFound = 3
};

/// The user's service manager, asked about one service named by its label (the program's
/// application id); each backend maps the label to its own job or unit. Every call answers for
/// this user's session only: where no manager is there (or it runs another session), the
/// service reads as not found, enabling fails with the reason and the rest answer false.
/// Main thread; each call waits for the manager's answer.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    /// Why no service of this program can run this instance here (no service manager answers,
    /// or the one that does runs another session); none when one can. An expected state, not
    /// a failure.
    virtual std::optional<std::string> unavailable() = 0;
    virtual AgentStatus status(std::string_view label) = 0;
    /// Registers the service so that the manager starts it with the session; the reason when
    /// that failed.
    virtual std::optional<std::string> enable(std::string_view label) = 0;
    /// Undoes enable; false when that failed.
    virtual bool disable(std::string_view label) = 0;
    /// Asks the manager to start the service now; true when it did (or it already runs).
    virtual bool start(std::string_view label) = 0;
    /// Asks the manager to stop the service; true when it is stopped.
    virtual bool stop(std::string_view label) = 0;
    virtual bool isRunning(std::string_view label) = 0;
    /// Whether this very process is the service the manager started (not a process it or
    /// anything else started in turn).
    virtual bool startedByManager(std::string_view label) = 0;
};

} // namespace vesk
