// A serial queue on its own thread.
#include "platform/linux/qt/thread_queue.h"

#include <chrono>
#include <cmath>
#include <future>

#include <pthread.h>

namespace vesk::qt {

// Runs queued jobs one after another on a single worker thread. async appends to the deque under
// the lock and wakes run(), which takes jobs from the front; sync goes through the same deque and
// waits for its own job and the barrier. The thread is the last member declared, so the state
// run() uses exists before it starts.
ThreadQueue::ThreadQueue(std::string label, std::function<void()> barrier)
    : label_(std::move(label))
    , barrier_(std::move(barrier))
    , thread_([this] { run(); }) {}

ThreadQueue::~ThreadQueue() {
    {
        std::lock_guard lock(lock_);
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ThreadQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// Must not be called from a job on this queue: it would wait for work that cannot start until that
// job returns. Waiting here also keeps the captured references valid.
void ThreadQueue::sync(std::function<void()> job) {
    std::promise<void> done;
    auto finished = done.get_future();
    async([this, &job, &done] {
        if (job) {
            job();
        }
        if (barrier_) {
            barrier_();
        }
        done.set_value();
    });
    finished.wait();
}

void ThreadQueue::sleep(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

void ThreadQueue::run() {
    // Thread names are at most 15 characters; the label's end is its telling part.
    std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(pthread_self(), name.c_str());
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(lock_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // With no jobs left, the wait can only have ended because of stopping_, so everything
            // queued runs before the thread exits.
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (job) {
            // Runs with the lock released, so a job may itself call async.
            job();
        }
    }
}

} // namespace vesk::qt
