// SerialQueue: a queue that runs its jobs one at a time, in the order they were queued.
#pragma once

#include <functional>
#include <string>

namespace vesk {

/// A serial queue off the main thread (the writer queue of the window-system bridge).
///
/// Destroying a queue returns only once no job of it runs any more: a queue on its own thread
/// finishes the jobs already queued, a queue drained by hand drops them. Jobs may therefore hold
/// references to state that is destroyed after the queue.
class SerialQueue {
public:
    virtual ~SerialQueue() = default;

    virtual const std::string& label() const = 0;

    /// Queues a job and returns at once.
    virtual void async(std::function<void()> job) = 0;

    /// Queues a job and returns when it and every job queued before it have finished. Must not
    /// be called from a job of this queue.
    virtual void sync(std::function<void()> job) = 0;

    /// Called from a job of this queue: the queue does nothing else for that long.
    virtual void sleep(double seconds) = 0;
};

} // namespace vesk
