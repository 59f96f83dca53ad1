// WriteBatch: the placements, focus and parks asked for together, taken by one writer job.
#pragma once

#include "model/geometry.h"
#include "platform/window_system.h"

#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vesk {

/// One ordinary placement and whether the window is re-centred on its frame afterwards.
struct PlacementJob {
    Placement placement;
    bool centered = false;
};

/// What one writer job asks the window system, as one transaction: the placements first, then
/// the focus, then the parks.
struct Writes {
    std::vector<PlacementJob> placements;
    std::optional<WindowNumber> focus;
    std::vector<Park> parks;
};

/// Writes asked for back to back share one writer job, so that the window system carries them
/// out in one transaction. The main thread adds to the batch until the job has taken it; from
/// then on a write needs a batch (and a job) of its own.
class WriteBatch {
public:
    /// Lets change add to the writes unless the job took them; false when it did, or when
    /// change declines (the write would not keep its order among them).
    bool join(const std::function<bool(Writes&)>& change) {
        std::lock_guard lock(lock_);
        return !taken_ && change(writes_);
    }

    /// The writes added so far; every later `join` fails.
    Writes take() {
        std::lock_guard lock(lock_);
        taken_ = true;
        return std::exchange(writes_, {});
    }

private:
    std::mutex lock_;
    bool taken_ = false;
    Writes writes_;
};

} // namespace vesk
