// One haptic tap through the actuator or the performer, and its repeats.
#include "input/haptics.h"

namespace vesk {

// Each tick taps at once through the actuator if one opened, otherwise through the performer, then
// schedules the next tap with a count one lower.
Haptics::Haptics(const Platform& platform, const InputServices& input)
    : dispatch_(platform.dispatch)
    , performer_(input.hapticPerformer)
    , actuator_(input.actuators.openDefault())
    , self_(std::make_shared<Haptics*>(this)) {}

Haptics::~Haptics() = default;

void Haptics::tick(int times) {
    if (actuator_) {
        actuator_->actuate(lightTap, 0, 0.0f, 0.0f);
    } else {
        performer_.perform(HapticPattern::levelChange, HapticPerformanceTime::now);
    }
    if (times >= 2) {
        // Captures only a weak pointer to the self_ cell, so a repeat firing after destruction
        // finds it expired and stops.
        dispatch_.after(repeatDelay, [alive = std::weak_ptr<Haptics*>(self_), times] {
            if (const auto self = alive.lock()) {
                (*self)->tick(times - 1);
            }
        });
    }
}

} // namespace vesk
