// The jobs that run on the writer queue. Each carries its own copy of what it needs, so none
// touches the main thread's bookkeeping; only the live drain shares the `latest` table.
#pragma once

#include "model/ids.h"
#include "platform/log.h"
#include "platform/serial_queue.h"
#include "platform/window_system.h"
#include "windowsystem/latest_frames.h"
#include "windowsystem/write_batch.h"

namespace vesk {

/// How many times a park tries, and how long the writer pauses between tries.
inline constexpr long parkAttempts = 3;
inline constexpr double parkRetryDelay = 0.15;

/// Carries out one batch: its placements, focus and parks in one transaction; then, in a
/// second one, the re-centring of the windows that asked for it and that the window system
/// confirmed more than a point larger than their frame; then up to two more attempts, each
/// after a pause of the writer, for the parks that were refused or not answered. Every park
/// that did not go through is logged with the window system's reason; a window that is gone
/// gets no further attempt.
void runWrites(WindowSystem& windows, Log& log, SerialQueue& writer, Writes writes);

/// Writes the newest pending live frame of window, position and size, until `latest` has none
/// left for it in the job's round.
void runDrain(WindowSystem& windows, LatestFrames& latest, WindowNumber window,
              LatestFrames::Round round);

} // namespace vesk
