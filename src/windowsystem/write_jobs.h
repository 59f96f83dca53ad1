// The jobs that run on the writer queue. Each carries its own copy of what it needs, so none
// touches the main thread's bookkeeping; only the live drain shares the `latest` table.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "platform/accessibility.h"
#include "platform/log.h"
#include "platform/serial_queue.h"
#include "windowsystem/latest_frames.h"

#include <vector>

namespace vesk {

/// One ordinary placement: what to write and whether to re-centre afterwards.
struct PlacementJob {
    WindowNumber window = 0;
    Element element;
    Rect frame;
    bool move = true;
    bool resize = true;
    bool centered = false;
};

/// Moving one window out of sight of `display`; `others` are the frames of the other screens
/// (all top-left origin).
struct ParkJob {
    WindowNumber window = 0;
    Element element;
    Rect display;
    std::vector<Rect> others;
};

/// Raising a window, making it main and its application frontmost.
struct FocusJob {
    Element window;
    Element application;
};

/// How many times a park tries, and how long the writer pauses between tries.
inline constexpr long parkAttempts = 3;
inline constexpr double parkRetryDelay = 0.15;
/// How far the read-back x may be from the park target and still count as parked.
inline constexpr double parkTolerance = 2;

/// Places the windows of `jobs` (each at most once): the positions of those that move, then the
/// sizes of those that resize, each kind in one call, then the re-centring of those that asked
/// for it and resized. Results are ignored.
void runPlacements(Accessibility& ax, const std::vector<PlacementJob>& jobs);

/// Writes the newest pending live frame of window until `latest` has none left for it in the
/// job's round.
void runDrain(Accessibility& ax, LatestFrames& latest, WindowNumber window,
              LatestFrames::Round round, const Element& element);

/// Parks every window of `jobs` with up to three attempts each. An attempt writes the positions
/// of all windows still to park before it reads any of them back, so a backend that must wait
/// for the window manager before a read waits once per attempt, not once per window. Only the
/// windows that failed are tried again, after one pause of the writer; each failure is logged.
/// A window that no longer exists gets no further attempt. A window's size is read only where
/// another screen could make it choose the other corner.
void runParks(Accessibility& ax, Log& log, SerialQueue& writer, std::vector<ParkJob> jobs);

/// Raise, main, frontmost, in that order. Results are ignored.
void runFocus(Accessibility& ax, const FocusJob& job);

} // namespace vesk
