// ParkBatch: the parks asked for one after another, taken by one writer job.
#pragma once

#include "windowsystem/write_jobs.h"

#include <mutex>
#include <vector>

namespace vesk {

/// Parks queued back to back with no other job between them share one writer job, so that their
/// writes go out together and are read back together. The main thread adds parks until the job
/// has taken them; from then on a new park needs a batch (and a job) of its own.
class ParkBatch {
public:
    /// Adds a park; false once the batch was taken.
    bool add(ParkJob job);

    /// The parks added so far; every later `add` fails.
    std::vector<ParkJob> take();

private:
    std::mutex lock_;
    bool taken_ = false;
    std::vector<ParkJob> jobs_;
};

} // namespace vesk
