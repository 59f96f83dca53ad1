// Virtual time: the main queue's ordered work items and the serial queues.
#include "platform/sim/sim_dispatch.h"

#include <algorithm>
#include <cmath>

namespace vesk::sim {

namespace {

// Runs queued work against virtual clocks instead of real delays. Main-queue items sit in a map
// ordered by due time and submission number, and advance() takes them out through runNext(), which
// moves the main clock to each due time. Serial queues attach themselves on construction so that
// drainQueues() can reach them, and keep clocks of their own. This thread-local pointer marks the
// queue whose job is on the thread; now(), spend() and context() choose their clock or label by
// it. Both classes release their mutex before running work, because that work may queue more.
thread_local SimSerialQueue* runningQueue = nullptr;

/// A delay that is not a positive finite number counts as none.
double sanitizedDelay(double delay) {
    return std::isfinite(delay) && delay > 0 ? delay : 0;
}

/// A repeating timer needs a positive interval, or a turn of virtual time would never end.
constexpr double minimumInterval = 0.001;

} // namespace

SimDispatch::SimDispatch(double startTime, double startDate)
    : now_(startTime)
    , startTime_(startTime)
    , startDate_(startDate) {}

SimDispatch::~SimDispatch() = default;

WorkItem SimDispatch::schedule(double due, double interval, std::function<void()> work) {
    WorkItem item = WorkItem::make();
    std::lock_guard lock(mutex_);
    scheduled_.emplace(Key{due, sequence_++}, Scheduled{item, std::move(work), interval});
    return item;
}

void SimDispatch::async(std::function<void()> work) {
    schedule(now_, 0, std::move(work));
}

WorkItem SimDispatch::after(double delay, std::function<void()> work) {
    // Counts from the main clock even inside a serial-queue job, whose own clock may be ahead.
    return schedule(now_ + sanitizedDelay(delay), 0, std::move(work));
}

WorkItem SimDispatch::every(double interval, std::function<void()> work) {
    // every(0) becomes a step of 0.001, so advance(1) runs it about a thousand times.
    double step = std::max(sanitizedDelay(interval), minimumInterval);
    return schedule(now_ + step, step, std::move(work));
}

std::unique_ptr<SerialQueue> SimDispatch::serialQueue(std::string label) {
    bool threaded;
    {
        // The lock ends before the queue is built, because its constructor calls attach(), which
        // takes the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        threaded = realThreads_;
    }
    return std::make_unique<SimSerialQueue>(*this, std::move(label), threaded);
}

double SimDispatch::now() {
    if (SimSerialQueue* queue = runningQueue) {
        return queue->time();
    }
    return now_;
}

double SimDispatch::date() {
    return startDate_ + (now() - startTime_);
}

SimDispatch::Step SimDispatch::runNext(double until) {
    Key key;
    Scheduled next;
    {
        std::lock_guard lock(mutex_);
        // Items are sorted by due time, so if the first one is later than until, so are the rest.
        if (scheduled_.empty() || scheduled_.begin()->first.first > until) {
            return Step::none;
        }
        auto node = scheduled_.extract(scheduled_.begin());
        key = node.key();
        next = std::move(node.mapped());
    }
    if (!next.item.begin()) {
        return Step::skipped; // cancelled: dropped without running
    }
    // The clock never moves back: an item due at 1001 when spend() has already brought the clock
    // to 1003 runs at 1003.
    if (key.first > now_) {
        now_ = key.first;
    }
    next.work();
    bool repeats = next.interval > 0;
    next.item.finish(repeats);
    if (repeats && next.item.isPending()) {
        std::lock_guard lock(mutex_);
        // Counted from the due time, not from the clock, so slow work causes no drift: due at
        // 1000.5 with interval 0.5, the next turn is at 1001 even if the work spent 0.2.
        double due = key.first + next.interval;
        scheduled_.emplace(Key{due, sequence_++}, std::move(next));
    }
    return Step::ran;
}

std::size_t SimDispatch::advance(double seconds) {
    // The target is fixed up front. From 1000, advance(2) runs an item due at 1001 with the clock
    // at 1001, then ends at 1002. If work spends time past the target, the clock stays where the
    // work left it.
    double target = now_ + sanitizedDelay(seconds);
    std::size_t ran = 0;
    for (Step step; (step = runNext(target)) != Step::none;) {
        ran += step == Step::ran ? 1 : 0;
    }
    if (now_ < target) {
        now_ = target;
    }
    return ran;
}

std::size_t SimDispatch::runUntilIdle() {
    return advance(0);
}

std::size_t SimDispatch::drainQueues() {
    std::size_t total = 0;
    for (;;) {
        std::vector<SimSerialQueue*> queues;
        {
            std::lock_guard lock(mutex_);
            // Works on a copy, since a job may create a queue and attach() needs this mutex.
            queues = queues_;
        }
        std::size_t ran = 0;
        for (SimSerialQueue* queue : queues) {
            ran += queue->drain();
        }
        // One pass is not enough, as a job may queue work on a queue already visited; only a pass
        // that ran nothing ends the loop.
        if (ran == 0) {
            return total;
        }
        total += ran;
    }
}

std::size_t SimDispatch::settle() {
    std::size_t total = 0;
    for (;;) {
        std::size_t ran = runUntilIdle();
        ran += drainQueues();
        // Main work and queue jobs can feed each other, so both must come up empty in the same
        // round.
        if (ran == 0) {
            return total;
        }
        total += ran;
    }
}

std::size_t SimDispatch::pendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(scheduled_.begin(), scheduled_.end(),
                      [](const auto& e) { return e.second.item.isPending(); }));
}

std::optional<double> SimDispatch::nextDue() const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, entry] : scheduled_) {
        // Cancelled items stay in the map until runNext() reaches them, so they are passed over
        // here.
        if (entry.item.isPending()) {
            return key.first;
        }
    }
    return std::nullopt;
}

double SimDispatch::mainTime() const {
    return now_;
}

void SimDispatch::setRealThreads(bool real) {
    std::lock_guard lock(mutex_);
    realThreads_ = real;
}

void SimDispatch::spend(double seconds) {
    double s = sanitizedDelay(seconds);
    if (SimSerialQueue* queue = runningQueue) {
        queue->time_ = queue->time_ + s;
    } else {
        now_ = now_ + s;
    }
}

std::string SimDispatch::context() const {
    if (SimSerialQueue* queue = runningQueue) {
        return queue->label();
    }
    return "main";
}

void SimDispatch::attach(SimSerialQueue* queue) {
    std::lock_guard lock(mutex_);
    queues_.push_back(queue);
}

void SimDispatch::detach(SimSerialQueue* queue) {
    std::lock_guard lock(mutex_);
    std::erase(queues_, queue);
}

SimSerialQueue::SimSerialQueue(SimDispatch& dispatch, std::string label, bool threaded)
    : dispatch_(dispatch)
    , label_(std::move(label))
    , threaded_(threaded)
    , time_(dispatch.mainTime()) {
    dispatch_.attach(this);
    if (threaded_) {
        // Started in the body, once every field is initialized, because workerLoop() uses them at
        // once.
        worker_ = std::thread([this] { workerLoop(); });
    }
}

SimSerialQueue::~SimSerialQueue() {
    dispatch_.detach(this);
    if (threaded_) {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex so that the worker cannot miss the change between testing its
            // condition and going to sleep.
            stopping_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
}

SimSerialQueue* SimSerialQueue::current() {
    return runningQueue;
}

void SimSerialQueue::runJob(std::function<void()>& job) {
    // Kept for restoring, because a job may call sync() on another queue and so nest one runJob()
    // in another.
    SimSerialQueue* previous = runningQueue;
    runningQueue = this;
    double mainTime = dispatch_.mainTime();
    // A queue idle since 1001 starts its job at 1005 if the main clock is there; one that slept
    // ahead to 1007 starts at 1007.
    if (time_ < mainTime) {
        time_ = mainTime;
    }
    job();
    runningQueue = previous;
}

void SimSerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void SimSerialQueue::sync(std::function<void()> job) {
    if (runningQueue == this) {
        // Waiting on the own queue would never end; run the job in place instead.
        job();
        return;
    }
    auto done = std::make_shared<bool>(false);
    async([job = std::move(job), done, this] {
        job();
        // The threaded waiter reads the flag under this mutex. Its wakeup comes from workerLoop(),
        // which notifies after each job.
        std::lock_guard lock(mutex_);
        *done = true;
    });
    if (threaded_) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return *done; });
        return;
    }
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            // Runs jobs in order on the calling thread up to its own. With A and B queued, sync(C)
            // runs A, B and C, while a job that C adds stays queued.
            if (*done || jobs_.empty()) {
                return;
            }
            next = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        runJob(next);
        std::lock_guard lock(mutex_);
        --running_;
        ++finished_;
    }
}

void SimSerialQueue::sleep(double seconds) {
    if (runningQueue == this) {
        dispatch_.spend(seconds);
    } else {
        // Outside this queue's jobs no virtual clock moves.
        std::this_thread::yield();
    }
}

std::size_t SimSerialQueue::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + running_;
}

std::size_t SimSerialQueue::drain() {
    if (threaded_) {
        std::unique_lock lock(mutex_);
        // Counts only the jobs that finish during this wait; earlier ones are already in the
        // baseline.
        std::size_t before = finished_;
        changed_.wait(lock, [&] { return jobs_.empty() && running_ == 0; });
        return finished_ - before;
    }
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                return ran;
            }
            next = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        runJob(next);
        ++ran;
        std::lock_guard lock(mutex_);
        --running_;
        ++finished_;
    }
}

void SimSerialQueue::workerLoop() {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return; // stopping, and every job has run
            }
            next = std::move(jobs_.front());
            jobs_.pop_front();
            // Raised under the same lock as the pop, so drain() and pending() never see the job as
            // neither queued nor running.
            ++running_;
        }
        runJob(next);
        {
            std::lock_guard lock(mutex_);
            --running_;
            ++finished_;
        }
        changed_.notify_all();
    }
}

} // namespace vesk::sim
