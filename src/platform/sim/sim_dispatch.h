// SimDispatch: virtual time, the main queue and serial queues of the simulated platform.
#pragma once

#include "platform/dispatch.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk::sim {

class SimSerialQueue;

/// Dispatch on virtual time. Nothing runs by itself: the test turns the main loop with
/// `runUntilIdle()` or `advance()`, and runs serial queues with `drainQueues()`.
///
/// Main-queue work (async and delayed items alike) runs in order of its due time, ties in the
/// order of submission; async work is due at once. Serial queues keep their own virtual time:
/// a job starts no earlier than the main clock, and `sleep()` or a timed-out window-system call
/// inside a job moves only that queue's clock. A queue made while `setRealThreads(true)` is in
/// effect runs its jobs on a std::thread of its own instead.
class SimDispatch : public Dispatch {
public:
    /// The monotonic clock starts at startTime, the wall clock at startDate.
    explicit SimDispatch(double startTime = 1000.0, double startDate = 1'700'000'000.0);
    ~SimDispatch() override;

    void async(std::function<void()> work) override;
    WorkItem after(double delay, std::function<void()> work) override;
    WorkItem every(double interval, std::function<void()> work) override;
    std::unique_ptr<SerialQueue> serialQueue(std::string label) override;
    /// The main clock, or inside a serial-queue job that queue's clock.
    double now() override;
    double date() override;

    // Test side.

    /// Runs the main-queue work that is due now, including work it queues for now. Returns the
    /// number of items run.
    std::size_t runUntilIdle();
    /// Moves the main clock forward by seconds, running every item that falls due on the way at
    /// its due time.
    std::size_t advance(double seconds);
    /// Runs the jobs of every drained serial queue (and waits for threaded ones) until all are
    /// empty. Returns the number of jobs run.
    std::size_t drainQueues();
    /// Alternates runUntilIdle and drainQueues until neither has anything left (no clock
    /// change).
    std::size_t settle();
    /// Main-queue items not yet run and not cancelled (repeating timers included).
    std::size_t pendingCount() const;
    /// Due time of the next main-queue item.
    std::optional<double> nextDue() const;
    /// The main clock, wherever it is read from.
    double mainTime() const;
    /// Serial queues made from now on run on real threads (true) or are drained by the test.
    void setRealThreads(bool real);
    /// A blocking call takes seconds: the clock of the calling context (the main clock, or the
    /// serial queue whose job is running) moves on. Main-queue items that fall due meanwhile run
    /// on the next turn.
    void spend(double seconds);
    /// "main", or the label of the serial queue whose job is running on this thread.
    std::string context() const;

private:
    friend class SimSerialQueue;

    struct Scheduled {
        WorkItem item;
        std::function<void()> work;
        double interval = 0; ///< repeating when > 0
    };
    using Key = std::pair<double, std::uint64_t>; ///< (due, submission order)

    enum class Step { none, skipped, ran };

    WorkItem schedule(double due, double interval, std::function<void()> work);
    /// Runs the earliest item due by until.
    Step runNext(double until);
    void attach(SimSerialQueue* queue);
    void detach(SimSerialQueue* queue);

    mutable std::mutex mutex_;
    std::map<Key, Scheduled> scheduled_;
    std::uint64_t sequence_ = 0;
    std::atomic<double> now_;
    const double startTime_;
    const double startDate_;
    bool realThreads_ = false;
    std::vector<SimSerialQueue*> queues_;
};

/// A serial queue of SimDispatch: drained by the test, or run on its own thread.
class SimSerialQueue : public SerialQueue {
public:
    SimSerialQueue(SimDispatch& dispatch, std::string label, bool threaded);
    /// A threaded queue finishes its jobs first; a drained one drops what is left.
    ~SimSerialQueue() override;

    const std::string& label() const override { return label_; }
    void async(std::function<void()> job) override;
    void sync(std::function<void()> job) override;
    void sleep(double seconds) override;

    /// Runs (or, threaded, waits for) every queued job. Returns how many ran.
    std::size_t drain();
    /// This queue's virtual clock.
    double time() const { return time_; }
    bool threaded() const { return threaded_; }
    /// Jobs queued and not yet finished.
    std::size_t pending() const;

    /// The queue whose job runs on the calling thread, or null.
    static SimSerialQueue* current();

private:
    friend class SimDispatch;

    void runJob(std::function<void()>& job);
    void workerLoop();

    SimDispatch& dispatch_;
    const std::string label_;
    const bool threaded_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::size_t running_ = 0;
    std::size_t finished_ = 0;
    bool stopping_ = false;
    std::atomic<double> time_;
    std::thread worker_;
};

} // namespace vesk::sim
