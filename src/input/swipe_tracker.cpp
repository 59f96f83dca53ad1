// Speed gain, warm-up cap and hysteresis of the step tracker.
#include "input/swipe_tracker.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace vesk {
namespace {

constexpr double largest = std::numeric_limits<double>::max();

// Keeps a running sum finite: once a sum reached infinity, an opposite delta could no longer
// bring it back, and infinity minus infinity would turn it into NaN.
double saturated(double value) {
    return value > largest ? largest : (value < -largest ? -largest : value);
}

// Converting a double outside the 64-bit range to an integer is undefined; clamp first.
// 2^63 is exactly representable, INT64_MAX is not.
std::int64_t toStep(double value) {
    constexpr double limit = 9223372036854775808.0;
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

double gainCap(const SwipeTracker& t) {
    if (t.warmup > 0 && t.distance < 2 * t.warmup) {
        if (t.distance <= t.warmup) {
            return 1;
        }
        return 1 + (t.maxGain - 1) * (t.distance - t.warmup) / t.warmup;
    }
    return t.maxGain;
}

std::int64_t currentStep(const SwipeTracker& t) {
    if (t.holdsUntilFullStep) {
        return t.step;
    }
    return toStep(std::trunc(t.travel / t.stepDistance));
}

} // namespace

std::int64_t SwipeTracker::add(double delta, double at) {
    if (!std::isfinite(delta) || !std::isfinite(at)) {
        return currentStep(*this);
    }
    const double magnitude = std::fabs(delta);

    if (lastTime && at > *lastTime) {
        const double instant = saturated(magnitude / (at - *lastTime));
        speed = speed == 0 ? instant : saturated(0.4 * instant + 0.6 * speed);
    }
    lastTime = at;
    distance = saturated(distance + magnitude);

    const double cap = gainCap(*this);
    double speedGain = speed / referenceSpeed;
    if (!(minGain <= speedGain)) {
        speedGain = minGain;
    }
    const double gain = speedGain < cap ? speedGain : cap;
    travel = saturated(travel + delta * gain);

    if (!holdsUntilFullStep) {
        return currentStep(*this);
    }
    // Compared in doubles: step ± 1 on the integer could overflow at the ends of the range.
    const double value = travel / stepDistance;
    const double held = static_cast<double>(step);
    if (value >= held + 1) {
        step = toStep(std::floor(value));
    } else if (value <= held - 1) {
        step = toStep(std::ceil(value));
    }
    return step;
}

std::ostream& operator<<(std::ostream& out, const SwipeTracker& t) {
    out << "SwipeTracker{stepDistance " << t.stepDistance << ", referenceSpeed " << t.referenceSpeed
        << ", gain " << t.minGain << ".." << t.maxGain << (t.holdsUntilFullStep ? ", holds" : "")
        << ", warmup " << t.warmup << " | travel " << t.travel << ", speed " << t.speed
        << ", lastTime ";
    if (t.lastTime) {
        out << *t.lastTime;
    } else {
        out << "none";
    }
    return out << ", step " << t.step << ", distance " << t.distance << "}";
}

} // namespace vesk
