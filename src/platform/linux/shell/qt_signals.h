// QtSignals: process signals delivered on Qt's main loop through a self-pipe.
#pragma once

#include "platform/signals.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class QSocketNotifier;

namespace vesk {

/// The seam's signal sources on Linux. The C handler only writes the signal's number to a pipe
/// (async-signal-safe); a QSocketNotifier on the other end runs the sources' handlers on the
/// main thread at the next turn of the loop, in the order the signals came, once per delivery
/// that the kernel did not merge. An ignored signal with a living source is caught (the kernel
/// would drop an ignored one before any source saw it); it goes back to being ignored, or to its
/// default, when its last source ends. One per process. Main thread only.
class QtSignals final : public Signals {
public:
    QtSignals();
    /// Every signal it touched gets its default disposition back.
    ~QtSignals() override;
    QtSignals(const QtSignals&) = delete;
    QtSignals& operator=(const QtSignals&) = delete;

    void ignore(int signal) override;
    Subscription source(int signal, std::function<void()> handler) override;

private:
    void drain();
    void settle(int signal);

    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::set<int> ignored_;
    std::set<int> touched_;
    /// Sources by signal, each with the id its subscription removes.
    std::map<int, std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>>>
        sources_;
    std::uint64_t nextId_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vesk
