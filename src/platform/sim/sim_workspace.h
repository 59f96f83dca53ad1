// SimWorkspace: running applications, the active one and workspace notifications of the
// simulated desktop.
#pragma once

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dispatch.h"
#include "platform/workspace.h"

#include <memory>

namespace vesk::sim {

/// The workspace of a SimDesktop. Notification handlers run on the main queue (on the next turn
/// after the desktop raised the event), and only while their subscription lives.
class SimWorkspace : public Workspace {
public:
    SimWorkspace(SimDesktop& desktop, SimDispatch& dispatch);
    ~SimWorkspace() override;

    ProcessId currentProcessId() override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> application(ProcessId pid) override;
    std::optional<RunningApplication> activeApplication() override;
    Subscription onActiveSpaceChanged(std::function<void()> handler) override;
    Subscription
    onApplicationActivated(std::function<void(const RunningApplication&)> handler) override;
    Subscription
    onApplicationTerminated(std::function<void(const RunningApplication&)> handler) override;
    Subscription onDidWake(std::function<void()> handler) override;
    /// Records the URL; returns the desktop's scripted answer (true unless set otherwise).
    bool openURL(const std::string& url) override;

    /// Queues the handlers of a desktop event.
    void deliver(const SimEvent& event);

    // Test side.

    /// Live subscriptions to notifications of this kind.
    std::size_t subscriberCount(SimEvent::Kind kind) const;

private:
    struct Registry;

    Subscription subscribe(SimEvent::Kind kind,
                           std::function<void(const RunningApplication&)> handler);

    SimDesktop& desktop_;
    SimDispatch& dispatch_;
    std::shared_ptr<Registry> registry_;
};

} // namespace vesk::sim
