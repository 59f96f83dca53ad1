// LatestFrames: the newest pending live placement of each window, shared with the writer queue.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace vesk {

/// A live placement waiting for the writer: the frame asked for last and whether to re-centre.
struct LivePlacement {
    Rect frame;
    bool centered = false;
    friend bool operator==(const LivePlacement&, const LivePlacement&) = default;
};

/// The `latest` table. The main thread stores, drain jobs on the writer take; the mutex is held
/// only for one lookup and one change, never across an accessibility call. Because the check
/// for an empty slot and the insert happen under one hold, and the take under another, a stored
/// frame is either taken by a job that is still looking or its store reports an empty slot and
/// the caller queues a fresh job.
class LatestFrames {
public:
    /// Stores placement as the window's newest; true when the window had no pending entry (the
    /// caller then queues a drain job).
    bool store(WindowNumber window, const LivePlacement& placement);

    /// Removes and returns the window's pending entry; absent when there is none.
    std::optional<LivePlacement> take(WindowNumber window);

    /// Number of windows with a pending entry.
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<WindowNumber, LivePlacement> entries_;
};

} // namespace vesk
