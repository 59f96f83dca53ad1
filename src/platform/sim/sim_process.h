// The process services of the simulated desktop: the launch agent's service manager, child
// processes, the process's own facts and the other running instances.
#pragma once

#include "platform/child_processes.h"
#include "platform/instances.h"
#include "platform/process_info.h"
#include "platform/service_manager.h"
#include "platform/sim/sim_desktop.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::sim {

/// One agent service with a scripted status and scripted answers; every call is recorded as
/// "status NAME", "register NAME" or "unregister NAME".
class SimServiceManager : public ServiceManager {
public:
    std::optional<std::string> unavailable() override { return unavailable_; }
    AgentStatus status(std::string_view plistName) override;
    std::optional<std::string> registerAgent(std::string_view plistName) override;
    bool unregisterAgent(std::string_view plistName) override;

    // Test side.

    void setStatus(AgentStatus status) { status_ = status; }
    /// What `unavailable` answers (none by default: an agent can run the instance).
    void setUnavailable(std::optional<std::string> why) { unavailable_ = std::move(why); }
    /// The answers of the coming registrations, in order (none: success); once used up, every
    /// registration succeeds. A successful registration enables the agent.
    void scriptRegistrations(std::vector<std::optional<std::string>> answers);
    /// The status after a failed registration.
    void setStatusAfterFailure(AgentStatus status) { statusAfterFailure_ = status; }
    void setUnregisterResult(bool ok) { unregisterResult_ = ok; }
    const std::vector<std::string>& calls() const { return calls_; }

private:
    AgentStatus status_ = AgentStatus::notRegistered;
    std::optional<std::string> unavailable_;
    std::optional<AgentStatus> statusAfterFailure_;
    std::deque<std::optional<std::string>> registrations_;
    bool unregisterResult_ = true;
    std::vector<std::string> calls_;
};

/// Child processes with scripted exit statuses.
class SimChildProcesses : public ChildProcesses {
public:
    struct Run {
        std::string executable;
        std::vector<std::string> arguments;
        friend bool operator==(const Run&, const Run&) = default;
    };

    std::optional<int> run(const std::string& executable,
                           const std::vector<std::string>& arguments) override;

    // Test side.

    /// The outcomes of the coming runs, in order (none: it could not be launched); once used
    /// up, every run exits with status 0.
    void scriptResults(std::vector<std::optional<int>> results);
    const std::vector<Run>& runs() const { return runs_; }

private:
    std::deque<std::optional<int>> results_;
    std::vector<Run> runs_;
};

/// The process's bundle, environment and user, all set by the test.
class SimProcessInfo : public ProcessInfo {
public:
    std::optional<std::string> bundleIdentifier() override { return bundleIdentifier_; }
    Value bundleInfo(std::string_view key) override;
    std::map<std::string, std::string> environment() override { return environment_; }
    std::uint32_t realUserId() override { return userId_; }

    // Test side.

    void setBundleIdentifier(std::optional<std::string> id) { bundleIdentifier_ = std::move(id); }
    void setBundleInfo(const std::string& key, Value value);
    void setEnvironment(std::map<std::string, std::string> environment) {
        environment_ = std::move(environment);
    }
    void setRealUserId(std::uint32_t uid) { userId_ = uid; }

private:
    std::optional<std::string> bundleIdentifier_ = std::string("com.halvorin.vesk");
    std::map<std::string, Value, std::less<>> info_;
    std::map<std::string, std::string> environment_;
    std::uint32_t userId_ = 501;
};

/// The desktop's running applications with the bundle identifier, the desktop's own process
/// left out: a test adds an earlier instance with `SimDesktop::addApp` and ends it with
/// `terminate`.
class SimInstances : public Instances {
public:
    explicit SimInstances(SimDesktop& desktop)
        : desktop_(desktop) {}

    std::vector<ProcessId> others(std::string_view bundleIdentifier) override;

    // Test side.

    /// How many times the list was built.
    std::size_t queryCount() const { return queries_; }

private:
    SimDesktop& desktop_;
    std::size_t queries_ = 0;
};

} // namespace vesk::sim
