// SimApplication, SimSignals, SimUrlEvents: the application object, signals and URL events of
// the simulated desktop, on virtual time.
#pragma once

#include "platform/application.h"
#include "platform/signals.h"
#include "platform/sim/sim_dispatch.h"
#include "platform/sim/sim_journal.h"
#include "platform/url_events.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesk::sim {

/// The application object. `run()` tells the delegate it finished launching and then runs the
/// test's script as the life of the event loop; `exit` and `terminate` are recorded instead of
/// ending the test's process.
class SimApplication : public Application {
public:
    SimApplication(SimDispatch& dispatch, SimJournal& journal);

    /// Moves the virtual clock on by seconds (the main run loop turns meanwhile).
    void runLoopFor(double seconds) override;
    void setDelegate(ApplicationDelegate* delegate) override;
    void setActivationPolicy(ActivationPolicy policy) override;
    void run() override;
    /// The delegate's termination callback, then an exit with status 0.
    void terminate() override;
    /// Records the status (the first exit only: the process would be gone).
    void exit(int status) override;

    // Test side.

    /// What the event loop does while it runs (it returns once the script does).
    void setScript(std::function<void()> script) { script_ = std::move(script); }
    /// Runs when the process exits, before anything else happens: the place to look at the
    /// desktop as it is at that moment.
    void setExitHook(std::function<void(int status)> hook) { exitHook_ = std::move(hook); }
    ApplicationDelegate* delegate() const { return delegate_; }
    std::optional<ActivationPolicy> activationPolicy() const { return policy_; }
    bool ran() const { return ran_; }
    std::optional<int> exitStatus() const { return exitStatus_; }
    /// Virtual time of the exit.
    std::optional<double> exitTime() const { return exitTime_; }
    int terminateCount() const { return terminations_; }
    /// Seconds the run loop was run before the event loop, call by call.
    const std::vector<double>& runLoopWaits() const { return waits_; }

private:
    SimDispatch& dispatch_;
    SimJournal& journal_;
    ApplicationDelegate* delegate_ = nullptr;
    std::optional<ActivationPolicy> policy_;
    std::function<void()> script_;
    std::function<void(int)> exitHook_;
    bool ran_ = false;
    std::optional<int> exitStatus_;
    std::optional<double> exitTime_;
    int terminations_ = 0;
    std::vector<double> waits_;
};

/// Signals raised by the test reach their sources on the main queue.
class SimSignals : public Signals {
public:
    SimSignals(SimDispatch& dispatch, SimJournal& journal);

    void ignore(int signal) override;
    Subscription source(int signal, std::function<void()> handler) override;

    // Test side.

    /// Sends the signal to the process: every live source of it runs on the main queue (next
    /// turn). With the default disposition and no source the process would have been killed;
    /// that is recorded.
    void raise(int signal);
    bool isIgnored(int signal) const { return ignored_.contains(signal); }
    std::size_t sourceCount(int signal) const;
    /// Signals that would have killed the process.
    const std::vector<int>& killedBy() const { return killed_; }

private:
    struct Registry {
        std::map<std::uint64_t, std::pair<int, std::function<void()>>> sources;
        std::uint64_t nextId = 1;
    };
    SimDispatch& dispatch_;
    SimJournal& journal_;
    std::set<int> ignored_;
    std::shared_ptr<Registry> registry_;
    std::vector<int> killed_;
};

/// URL events sent by the test reach the handlers on the main queue.
class SimUrlEvents : public UrlEvents {
public:
    SimUrlEvents(SimDispatch& dispatch, SimJournal& journal);

    Subscription onGetURL(std::function<void(std::optional<std::string> url)> handler) override;

    // Test side.

    /// Another program sends an event with this direct object (none: an event without one).
    void send(std::optional<std::string> url);
    std::size_t handlerCount() const;

private:
    struct Registry {
        std::map<std::uint64_t, std::function<void(std::optional<std::string>)>> handlers;
        std::uint64_t nextId = 1;
    };
    SimDispatch& dispatch_;
    SimJournal& journal_;
    std::shared_ptr<Registry> registry_;
};

} // namespace vesk::sim
