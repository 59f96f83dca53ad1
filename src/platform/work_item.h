// WorkItem: the cancellable handle of delayed or repeating work on the main queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace vesk {

/// A handle to one piece of scheduled work, shared by the scheduler and its callers (copies
/// refer to the same work). Cancelling stops work that has not started and ends a repeating
/// timer; cancelling work that already ran, or a default-made handle, is harmless. Thread-safe.
class WorkItem {
public:
    /// A handle that refers to no work: never pending, cancel does nothing.
    WorkItem() = default;

    /// A new pending item; made by backends when they schedule work.
    static WorkItem make() {
        WorkItem item;
        item.state_ = std::make_shared<Shared>();
        return item;
    }

    /// Prevents the work from running (again).
    void cancel() const {
        if (state_) {
            state_->cancelled = true;
        }
    }

    /// True once cancel() was called, whether or not the work had run.
    bool isCancelled() const { return state_ && state_->cancelled; }

    /// True while the work waits to run: scheduled, not cancelled, not running, not finished.
    bool isPending() const {
        return state_ && !state_->cancelled && state_->phase == Phase::pending;
    }

    /// True once one-shot work has run to its end.
    bool hasRun() const { return state_ && state_->phase == Phase::finished; }

    /// True when the handle refers to scheduled work.
    bool isValid() const { return state_ != nullptr; }

    // Backend side: call begin() right before running the work and run it only when it returns
    // true; call finish() afterwards, with repeats for a timer that stays scheduled.

    bool begin() const {
        if (!state_ || state_->cancelled) {
            return false;
        }
        Phase expected = Phase::pending;
        return state_->phase.compare_exchange_strong(expected, Phase::running);
    }

    void finish(bool repeats = false) const {
        if (state_) {
            state_->phase = repeats && !state_->cancelled ? Phase::pending : Phase::finished;
        }
    }

    /// The same scheduled work.
    friend bool operator==(const WorkItem& a, const WorkItem& b) { return a.state_ == b.state_; }

private:
    enum class Phase : std::uint8_t { pending, running, finished };
    struct Shared {
        std::atomic<Phase> phase = Phase::pending;
        std::atomic<bool> cancelled = false;
    };
    std::shared_ptr<Shared> state_;
};

} // namespace vesk
