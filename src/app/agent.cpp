// Hand-over to the launch agent and its kickstart.
#include "app/app_delegate.h"
#include "app/identity.h"
#include "platform/formatted.h"

namespace vesk {

bool AppDelegate::handOverToAgent() {
    const std::optional<std::string> bundle = shell_.processInfo.bundleIdentifier();
    if (!bundle || *bundle != identity::bundleIdentifier) {
        return false;
    }
    const auto environment = shell_.processInfo.environment();
    if (auto marker = environment.find(std::string(identity::agentMarker));
        marker != environment.end() && marker->second == identity::bundleIdentifier) {
        return false;
    }
    ServiceManager& agents = shell_.serviceManager;
    if (const auto why = agents.unavailable()) {
        platform_.log.log(
            logSubsystem, logcategory::app, LogLevel::info,
            formatted("no launch agent (%s): this instance runs on its own", why->c_str()));
        return false;
    }
    const auto status = [&agents] {
        return static_cast<long>(agents.status(identity::agentPlist));
    };
    const auto exitNow = [this] {
        shell_.application.exit(0);
        return true;
    };
    if (agents.status(identity::agentPlist) != AgentStatus::enabled) {
        if (const auto failure = agents.registerAgent(identity::agentPlist)) {
            platform_.log.log(
                logSubsystem, logcategory::app, LogLevel::error,
                formatted("agent register failed: %s status %ld", failure->c_str(), status()));
            return false;
        }
    }
    if (kickstart(identity::bundleIdentifier)) {
        return exitNow();
    }
    agents.unregisterAgent(identity::agentPlist);
    if (!agents.registerAgent(identity::agentPlist) && kickstart(identity::bundleIdentifier)) {
        return exitNow();
    }
    platform_.log.log(logSubsystem, logcategory::app, LogLevel::error,
                      formatted("agent kickstart failed, status %ld", status()));
    return false;
}

bool AppDelegate::kickstart(std::string_view label) {
    const std::string target =
        "gui/" + std::to_string(shell_.processInfo.realUserId()) + "/" + std::string(label);
    const std::optional<int> status =
        shell_.childProcesses.run(std::string(identity::launchctl), {"kickstart", target});
    return status == 0;
}

} // namespace vesk
