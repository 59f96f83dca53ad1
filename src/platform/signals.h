// Signals: process signals delivered as main-queue events.
#pragma once

#include "platform/subscription.h"

#include <functional>

namespace vesk {

/// Main thread.
class Signals {
public:
    virtual ~Signals() = default;

    /// Sets the signal's disposition to ignore, so that it no longer ends the process.
    virtual void ignore(int signal) = 0;
    /// A signal source on the main queue: handler runs there each time the signal arrives, for
    /// as long as the subscription lives.
    virtual Subscription source(int signal, std::function<void()> handler) = 0;
};

} // namespace vesk
