// Hand-over to the launch agent.
#include "app/app_delegate.h"
#include "app/identity.h"
#include "platform/formatted.h"

namespace vesk {

// Decides whether this process goes on as the program or leaves the work to the launch agent. It
// is the first step of the launch, which stops at once on true. A foreign or absent application
// id, a process the manager itself started, or an unavailable manager gives false; otherwise the
// agent is enabled if needed and started, and this process exits with status 0.
bool AppDelegate::handOverToAgent() {
    const std::optional<std::string> applicationId = shell_.processInfo.applicationId();
    if (!applicationId || *applicationId != identity::applicationId) {
        return false;
    }
    ServiceManager& agents = shell_.serviceManager;
    const std::string_view label = identity::applicationId;
    if (agents.startedByManager(label)) {
        return false;
    }
    if (const auto why = agents.unavailable()) {
        platform_.log.log(
            logSubsystem, logcategory::app, LogLevel::info,
            formatted("no launch agent (%s): this instance runs on its own", why->c_str()));
        return false;
    }
    // Read when called, so a log line shows the status after the failed step.
    const auto status = [&agents, label] { return static_cast<long>(agents.status(label)); };
    const auto exitNow = [this] {
        shell_.application.exit(0);
        return true;
    };
    if (agents.status(label) != AgentStatus::enabled) {
        if (const auto failure = agents.enable(label)) {
            platform_.log.log(
                logSubsystem, logcategory::app, LogLevel::error,
                formatted("agent register failed: %s status %ld", failure->c_str(), status()));
            return false;
        }
    }
    if (agents.start(label)) {
        return exitNow();
    }
    // A refused start gets one more try with a renewed registration; an empty result from enable
    // means success.
    agents.disable(label);
    if (!agents.enable(label) && agents.start(label)) {
        return exitNow();
    }
    platform_.log.log(logSubsystem, logcategory::app, LogLevel::error,
                      formatted("agent kickstart failed, status %ld", status()));
    return false;
}

} // namespace vesk
