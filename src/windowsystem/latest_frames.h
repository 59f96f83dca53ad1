// LatestFrames: the newest pending live placement of each window, shared with the writer queue.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"

#include <cstddef>
#include <cstdint>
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
/// only for one lookup and one change, never across a window-system call. Because the check
/// for a pending entry and the insert happen under one hold, and the take under another, a
/// stored frame is either taken by a job that is still looking or its store tells the caller to
/// queue a fresh job.
///
/// Rounds keep live frames in order with the window's other writes: each ordinary placement or
/// park queued for a window starts a new round (`nextRound`), and a drain job takes only frames
/// stored in the round it was queued in. Without them, a drain job queued before an ordinary
/// placement could pick up a live frame asked for after it and write it first, leaving the
/// window at the older ordinary frame.
class LatestFrames {
public:
    using Round = std::uint64_t;

    /// Stores placement as the window's newest. Returns the round for a drain job to queue when
    /// no job of the current round is pending for the window; absent when one is (it will pick
    /// the new frame up).
    std::optional<Round> store(WindowNumber window, const LivePlacement& placement);

    /// Removes and returns the window's pending entry when it belongs to round; absent when
    /// there is none or it is of a later round (a later job takes it).
    std::optional<LivePlacement> take(WindowNumber window, Round round);

    /// Starts a new round for window: called when an ordinary write is queued for it.
    void nextRound(WindowNumber window);

    /// Number of windows with a pending entry.
    std::size_t size() const;

private:
    struct Slot {
        Round round = 0;
        std::optional<LivePlacement> pending;
        Round pendingRound = 0;
    };

    mutable std::mutex mutex_;
    std::unordered_map<WindowNumber, Slot> slots_;
};

} // namespace vesk
