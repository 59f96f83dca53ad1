// JobBatch: writes of one kind asked for back to back, taken by one writer job.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

namespace vesk {

/// Writes of one kind (parks, placements) queued back to back with no other job between them
/// share one writer job, so that a backend can send them together and read them back together.
/// The main thread adds to the batch until the job has taken it; from then on a new write needs
/// a batch (and a job) of its own.
template <typename Job>
class JobBatch {
public:
    /// Adds a write; false once the batch was taken.
    bool add(Job job) {
        std::lock_guard lock(lock_);
        if (taken_) {
            return false;
        }
        jobs_.push_back(std::move(job));
        return true;
    }

    /// The writes added so far; every later `add` fails.
    std::vector<Job> take() {
        std::lock_guard lock(lock_);
        taken_ = true;
        return std::move(jobs_);
    }

private:
    std::mutex lock_;
    bool taken_ = false;
    std::vector<Job> jobs_;
};

} // namespace vesk
