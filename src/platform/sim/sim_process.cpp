// The simulated process services.
#include "platform/sim/sim_process.h"

namespace vesk::sim {

// Answers process queries from scripted values and the desktop's state. Registrations and child
// runs each take answers from the front of a queue and fall back to success once it is empty;
// scripting again replaces whatever was left. Running instances are worked out afresh from the
// desktop on each query.
AgentStatus SimServiceManager::status(std::string_view plistName) {
    calls_.push_back("status " + std::string(plistName));
    return status_;
}

std::optional<std::string> SimServiceManager::registerAgent(std::string_view plistName) {
    calls_.push_back("register " + std::string(plistName));
    // Empty means success, so an exhausted queue registers the agent. With the answers "denied"
    // and then none, the first call returns "denied" and the second enables the agent.
    std::optional<std::string> answer;
    if (!registrations_.empty()) {
        answer = registrations_.front();
        registrations_.pop_front();
    }
    if (answer) {
        // Without a scripted failure status, a failed registration leaves the previous status in
        // place.
        if (statusAfterFailure_) {
            status_ = *statusAfterFailure_;
        }
    } else {
        status_ = AgentStatus::enabled;
    }
    return answer;
}

bool SimServiceManager::unregisterAgent(std::string_view plistName) {
    calls_.push_back("unregister " + std::string(plistName));
    if (unregisterResult_) {
        status_ = AgentStatus::notRegistered;
    }
    return unregisterResult_;
}

void SimServiceManager::scriptRegistrations(std::vector<std::optional<std::string>> answers) {
    registrations_.assign(answers.begin(), answers.end());
}

std::optional<int> SimChildProcesses::run(const std::string& executable,
                                          const std::vector<std::string>& arguments) {
    runs_.push_back({executable, arguments});
    if (results_.empty()) {
        return 0;
    }
    // Copied before the pop, which destroys the front element.
    const std::optional<int> result = results_.front();
    results_.pop_front();
    return result;
}

void SimChildProcesses::scriptResults(std::vector<std::optional<int>> results) {
    results_.assign(results.begin(), results.end());
}

Value SimProcessInfo::bundleInfo(std::string_view key) {
    auto found = info_.find(key);
    return found == info_.end() ? Value() : found->second;
}

void SimProcessInfo::setBundleInfo(const std::string& key, Value value) {
    info_[key] = std::move(value);
}

std::vector<ProcessId> SimInstances::others(std::string_view bundleIdentifier) {
    ++queries_;
    return desktop_.read([&](const SimDesktopState& s) {
        std::vector<ProcessId> found;
        for (const SimApp& app : s.apps) {
            // Terminated applications can still be in the list, so they are filtered out here. The
            // identifier is optional and must be tested before it is dereferenced.
            if (!app.terminated && app.pid != s.ownPid && app.bundleIdentifier &&
                *app.bundleIdentifier == bundleIdentifier) {
                found.push_back(app.pid);
            }
        }
        return found;
    });
}

} // namespace vesk::sim
