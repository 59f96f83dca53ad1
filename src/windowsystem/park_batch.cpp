// Handing a run of parks from the main thread to the writer job that carries them out.
#include "windowsystem/park_batch.h"

namespace vesk {

bool ParkBatch::add(ParkJob job) {
    std::lock_guard lock(lock_);
    if (taken_) {
        return false;
    }
    jobs_.push_back(std::move(job));
    return true;
}

std::vector<ParkJob> ParkBatch::take() {
    std::lock_guard lock(lock_);
    taken_ = true;
    return std::move(jobs_);
}

} // namespace vesk
