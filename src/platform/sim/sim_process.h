// The process services of the simulated desktop: the user's service manager, the process's own
// facts and the other running instances.
#pragma once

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

/// One service with a scripted status and scripted answers; every call is recorded as
/// "status LABEL", "enable LABEL", "disable LABEL", "start LABEL", "stop LABEL",
/// "running LABEL" or "started-by-manager LABEL".
class SimServiceManager : public ServiceManager {
public:
    std::optional<std::string> unavailable() override { return unavailable_; }
    AgentStatus status(std::string_view label) override;
    std::optional<std::string> enable(std::string_view label) override;
    bool disable(std::string_view label) override;
    bool start(std::string_view label) override;
    bool stop(std::string_view label) override;
    bool isRunning(std::string_view label) override;
    bool startedByManager(std::string_view label) override;

    // Test side.

    void setStatus(AgentStatus status) { status_ = status; }
    /// The answers of the coming enables, in order (none: success); once used up, every
    /// enable succeeds. A successful one enables the service.
    void scriptEnables(std::vector<std::optional<std::string>> answers);
    /// What `unavailable` answers (none by default: a service can run the instance).
    void setUnavailable(std::optional<std::string> why) { unavailable_ = std::move(why); }
    /// The status after a failed enable.
    void setStatusAfterFailure(AgentStatus status) { statusAfterFailure_ = status; }
    void setDisableResult(bool ok) { disableResult_ = ok; }
    /// The answers of the coming starts, in order; once used up, every start succeeds. A
    /// successful start leaves the service running.
    void scriptStarts(std::vector<bool> answers);
    /// Whether this process is the service the manager started.
    void setStartedByManager(bool started) { startedByManager_ = started; }
    const std::vector<std::string>& calls() const { return calls_; }

private:
    AgentStatus status_ = AgentStatus::notRegistered;
    std::optional<std::string> unavailable_;
    std::optional<AgentStatus> statusAfterFailure_;
    std::deque<std::optional<std::string>> enables_;
    std::deque<bool> starts_;
    bool disableResult_ = true;
    bool running_ = false;
    bool startedByManager_ = false;
    std::vector<std::string> calls_;
};

/// The process's application id and version, set by the test.
class SimProcessInfo : public ProcessInfo {
public:
    std::optional<std::string> applicationId() override { return applicationId_; }
    std::optional<std::string> version() override { return version_; }

    // Test side.

    void setApplicationId(std::optional<std::string> id) { applicationId_ = std::move(id); }
    void setVersion(std::optional<std::string> version) { version_ = std::move(version); }

private:
    std::optional<std::string> applicationId_ = std::string("com.halvorin.vesk");
    std::optional<std::string> version_;
};

/// The desktop's running applications with the application id, the desktop's own process
/// left out: a test adds an earlier instance with `SimDesktop::addApp` and ends it with
/// `terminate`.
class SimInstances : public Instances {
public:
    explicit SimInstances(SimDesktop& desktop)
        : desktop_(desktop) {}

    std::vector<ProcessId> others(std::string_view applicationId) override;

    // Test side.

    /// How many times the list was built.
    std::size_t queryCount() const { return queries_; }

private:
    SimDesktop& desktop_;
    std::size_t queries_ = 0;
};

} // namespace vesk::sim
