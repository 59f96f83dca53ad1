// The simulated process services.
#include "platform/sim/sim_process.h"

namespace vesk::sim {

// Plays one service from scripted answers and lists other instances from the desktop's state. The
// label is recorded but selects nothing. Enabling and disabling change the status, starting and
// stopping the running flag; neither pair touches the other's value.
AgentStatus SimServiceManager::status(std::string_view label) {
    calls_.push_back("status " + std::string(label));
    return status_;
}

std::optional<std::string> SimServiceManager::enable(std::string_view label) {
    calls_.push_back("enable " + std::string(label));
    std::optional<std::string> answer;
    // An answer is an error text, and none means success: scripted {"denied", none}, the first
    // enable returns "denied", the second and all later ones succeed.
    if (!enables_.empty()) {
        answer = enables_.front();
        enables_.pop_front();
    }
    if (answer) {
        // Without a scripted failure status, a failed enable leaves the status as it was.
        if (statusAfterFailure_) {
            status_ = *statusAfterFailure_;
        }
    } else {
        status_ = AgentStatus::enabled;
    }
    return answer;
}

bool SimServiceManager::disable(std::string_view label) {
    calls_.push_back("disable " + std::string(label));
    if (disableResult_) {
        status_ = AgentStatus::notRegistered;
    }
    return disableResult_;
}

bool SimServiceManager::start(std::string_view label) {
    calls_.push_back("start " + std::string(label));
    bool answer = true;
    if (!starts_.empty()) {
        answer = starts_.front();
        starts_.pop_front();
    }
    // A refused start does not stop a service that is already running: true || false stays true.
    running_ = running_ || answer;
    return answer;
}

bool SimServiceManager::stop(std::string_view label) {
    calls_.push_back("stop " + std::string(label));
    running_ = false;
    return true;
}

bool SimServiceManager::isRunning(std::string_view label) {
    calls_.push_back("running " + std::string(label));
    return running_;
}

bool SimServiceManager::startedByManager(std::string_view label) {
    calls_.push_back("started-by-manager " + std::string(label));
    return startedByManager_;
}

void SimServiceManager::scriptEnables(std::vector<std::optional<std::string>> answers) {
    // Replaces answers left over from an earlier script instead of adding to them.
    enables_.assign(answers.begin(), answers.end());
}

void SimServiceManager::scriptStarts(std::vector<bool> answers) {
    starts_.assign(answers.begin(), answers.end());
}

std::vector<ProcessId> SimInstances::others(std::string_view applicationId) {
    ++queries_;
    return desktop_.read([&](const SimDesktopState& s) {
        std::vector<ProcessId> found;
        for (const SimApp& app : s.apps) {
            // An application without an id never matches, not even an empty applicationId, because
            // the optional is tested before it is read.
            if (!app.terminated && app.pid != s.ownPid && app.applicationId &&
                *app.applicationId == applicationId) {
                found.push_back(app.pid);
            }
        }
        return found;
    });
}

} // namespace vesk::sim
