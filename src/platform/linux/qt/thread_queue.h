// ThreadQueue: a serial queue that runs its jobs on a thread of its own.
#pragma once

#include "platform/serial_queue.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vesk::qt {

/// The writer queue: jobs run one at a time in queue order on one thread. Destroying the
/// queue finishes the jobs already queued, then ends the thread. Jobs that write to a server
/// are not done when they return, only when the server has the writes: `sync` runs the
/// barrier (when given) on the queue's thread after its job, before it returns.
class ThreadQueue final : public SerialQueue {
public:
    explicit ThreadQueue(std::string label, std::function<void()> barrier = {});
    ~ThreadQueue() override;

    const std::string& label() const override { return label_; }
    void async(std::function<void()> job) override;
    void sync(std::function<void()> job) override;
    void sleep(double seconds) override;

private:
    void run();

    std::string label_;
    std::function<void()> barrier_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vesk::qt
