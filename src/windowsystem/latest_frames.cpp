// The `latest` table of pending live placements.
#include "windowsystem/latest_frames.h"

namespace vesk {

bool LatestFrames::store(WindowNumber window, const LivePlacement& placement) {
    std::lock_guard lock(mutex_);
    return entries_.insert_or_assign(window, placement).second;
}

std::optional<LivePlacement> LatestFrames::take(WindowNumber window) {
    std::lock_guard lock(mutex_);
    auto entry = entries_.find(window);
    if (entry == entries_.end()) {
        return std::nullopt;
    }
    LivePlacement placement = entry->second;
    entries_.erase(entry);
    return placement;
}

std::size_t LatestFrames::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace vesk
