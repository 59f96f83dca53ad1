// Haptics: the light tap on the trackpad when a gesture changes card.
#pragma once

#include "platform/haptic_feedback.h"
#include "platform/input_services.h"
#include "platform/platform.h"

#include <memory>

namespace vesk {

/// Taps through the trackpad's actuator, or through the system's haptic performer when there is
/// no actuator. On a desktop with neither, a tick does nothing. Main thread.
class Haptics {
public:
    /// Time between the taps of a repeated tick.
    static constexpr double repeatDelay = 0.08;
    /// The actuation of the light tap.
    static constexpr std::int32_t lightTap = 4;

    /// Opens the default device's actuator; without one the performer is used.
    Haptics(const Platform& platform, const InputServices& input);
    Haptics(const Haptics&) = delete;
    Haptics& operator=(const Haptics&) = delete;
    /// Repeats still pending do not run.
    ~Haptics();

    /// One tap now and, for times ≥ 2, the rest `repeatDelay` apart (0 or 1: one tap).
    void tick(int times = 1);

    bool hasActuator() const { return actuator_ != nullptr; }

private:
    Dispatch& dispatch_;
    HapticPerformer& performer_;
    std::unique_ptr<Actuator> actuator_;
    std::shared_ptr<Haptics*> self_;
};

} // namespace vesk
