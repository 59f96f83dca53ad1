// QtDispatch: the main queue as Qt Core's event loop, with the monotonic and wall clocks.
#pragma once

#include "platform/dispatch.h"

#include <QObject>
#include <memory>

namespace vesk::qt {

/// Main-queue work runs as queued calls and timers of Qt's event loop on the thread that made
/// this object (which must have a QCoreApplication). Delayed work is a precise single-shot
/// timer, so items due at the same time run in the order they were scheduled; cancelling a
/// WorkItem stops it from running. `async` is safe from any thread.
class QtDispatch final : public Dispatch {
public:
    QtDispatch();
    ~QtDispatch() override;

    void async(std::function<void()> work) override;
    WorkItem after(double delay, std::function<void()> work) override;
    WorkItem every(double interval, std::function<void()> work) override;
    std::unique_ptr<SerialQueue> serialQueue(std::string label) override;
    double now() override;
    double date() override;

    /// Run by every `sync` of the serial queues made afterwards, on the queue's thread after
    /// the job: what makes the writes of earlier jobs reach their server.
    void setQueueBarrier(std::function<void()> barrier) { barrier_ = std::move(barrier); }

    /// The object whose thread runs the main queue; callers may parent Qt objects to it.
    QObject* context() const { return context_.get(); }

private:
    std::unique_ptr<QObject> context_;
    std::function<void()> barrier_;
};

} // namespace vesk::qt
