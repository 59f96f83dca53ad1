// Dispatch: the main queue, delayed and repeating work, serial queues and the clocks.
#pragma once

#include "platform/serial_queue.h"
#include "platform/work_item.h"

#include <functional>
#include <memory>
#include <string>

namespace vesk {

/// Every delay and every time stamp of the system goes through this interface, so that tests run
/// on virtual time.
class Dispatch {
public:
    virtual ~Dispatch() = default;

    /// Runs work on the main queue on a later turn of the main loop. Callable from any thread.
    virtual void async(std::function<void()> work) = 0;

    /// Runs work on the main queue after delay seconds unless the returned item is cancelled
    /// first. Items due at the same time run in the order they were scheduled.
    virtual WorkItem after(double delay, std::function<void()> work) = 0;

    /// Runs work on the main queue every interval seconds, the first time one interval from now,
    /// until the returned item is cancelled (a repeating timer).
    virtual WorkItem every(double interval, std::function<void()> work) = 0;

    /// A new serial queue; label names it for diagnostics ("com.halvorin.vesk.ax").
    virtual std::unique_ptr<SerialQueue> serialQueue(std::string label) = 0;

    /// Monotonic time in seconds (a 64-bit float that only grows), like CACurrentMediaTime.
    virtual double now() = 0;

    /// Wall-clock time in seconds since 1970-01-01 00:00 UTC.
    virtual double date() = 0;
};

} // namespace vesk
