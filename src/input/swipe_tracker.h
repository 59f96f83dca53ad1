// Turns a gesture's signed movement deltas with time stamps into a whole step count.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>

namespace vesk {

/// Step tracker shared by the card-switching gestures.
///
/// A plain value: the first six fields configure it, the last five are the running state of one
/// gesture. A gesture starts by assigning a fresh copy of a configured template
/// (`modifierScroll()` or `threeFinger()`); there is no reset. The gain applied to each delta
/// grows with the smoothed input speed (`minGain` … `maxGain`, 1 at `referenceSpeed`), is capped
/// at 1 during an optional warm-up distance, and an optional hysteresis holds the step until the
/// travel has moved a whole step past it.
///
/// A default-made tracker has the modifier-scroll configuration and no running state.
///
/// Unusual input: a sample whose delta or time is not finite is ignored (no field changes and the
/// current step is returned). Running sums saturate at the largest finite double, and a step
/// count beyond the 64-bit range saturates at its ends, so absurd deltas never poison later ones.
struct SwipeTracker {
    double stepDistance = 40;    ///< travel (after gain) that makes one step
    double referenceSpeed = 600; ///< input speed, units per second, at which the speed gain is 1
    double minGain = 0.5;        ///< lower bound of the speed gain
    double maxGain = 2.5;        ///< upper bound of the gain, and the end of the warm-up ramp
    bool holdsUntilFullStep = false; ///< hysteresis: the step moves only a whole step past itself
    double warmup = 0; ///< input distance over which the gain is capped; 0 means no warm-up

    double travel = 0;              ///< signed sum of delta × gain since the gesture began
    double speed = 0;               ///< smoothed absolute input speed, units per second
    std::optional<double> lastTime; ///< time of the previous sample; empty before the first
    std::int64_t step = 0;          ///< the held step (kept only with hysteresis)
    double distance = 0;            ///< sum of absolute input deltas since the gesture began

    /// Template of the modifier-held two-finger scroll: deltas in points, no warm-up, no
    /// hysteresis. A steady 600 pt/s scroll changes a card every 40 points.
    static constexpr SwipeTracker modifierScroll() { return SwipeTracker{}; }

    /// Template of the three-finger swipe: the scroll template with hysteresis and a warm-up of
    /// 80 units of finger travel.
    static constexpr SwipeTracker threeFinger() {
        SwipeTracker tracker = modifierScroll();
        tracker.holdsUntilFullStep = true;
        tracker.warmup = 80;
        return tracker;
    }

    /// Feeds one sample: `delta` is the signed movement since the previous sample, `at` its time
    /// in seconds on a monotonic clock. Returns the gesture's step count, 0 at its start,
    /// positive after positive deltas. A time equal to or before the previous one is accepted
    /// (distance and travel count) but leaves the speed unchanged. Constant time, no allocation.
    std::int64_t add(double delta, double at);

    friend bool operator==(const SwipeTracker&, const SwipeTracker&) = default;
};

std::ostream& operator<<(std::ostream& out, const SwipeTracker& tracker);

} // namespace vesk
