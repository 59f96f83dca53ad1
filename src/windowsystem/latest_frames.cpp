// The `latest` table of pending live placements.
#include "windowsystem/latest_frames.h"

#include <algorithm>
#include <utility>

namespace vesk {

std::optional<LatestFrames::Round> LatestFrames::store(WindowNumber window,
                                                       const LivePlacement& placement) {
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[window];
    const bool jobPending = slot.pending && slot.pendingRound == slot.round;
    // A pending frame of an earlier round is superseded by the ordinary write queued since.
    slot.pending = placement;
    slot.pendingRound = slot.round;
    return jobPending ? std::nullopt : std::optional<Round>(slot.round);
}

std::optional<LivePlacement> LatestFrames::take(WindowNumber window, Round round) {
    std::lock_guard lock(mutex_);
    auto found = slots_.find(window);
    if (found == slots_.end() || !found->second.pending || found->second.pendingRound != round) {
        return std::nullopt;
    }
    return std::exchange(found->second.pending, std::nullopt);
}

void LatestFrames::nextRound(WindowNumber window) {
    std::lock_guard lock(mutex_);
    auto found = slots_.find(window);
    // A window that never had a live frame needs no rounds.
    if (found != slots_.end()) {
        ++found->second.round;
    }
}

std::size_t LatestFrames::size() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        slots_.begin(), slots_.end(), [](const auto& entry) { return entry.second.pending; }));
}

} // namespace vesk
