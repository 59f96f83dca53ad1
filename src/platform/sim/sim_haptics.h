// SimHaptics: the simulated trackpad actuator and haptic performer, recording every tap.
#pragma once

#include "platform/haptic_feedback.h"
#include "platform/sim/sim_dispatch.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::sim {

/// One tap the hardware was asked for, at its virtual time.
struct SimHapticTap {
    enum class Source : std::uint8_t { actuator, performer };
    double time = 0;
    Source source = Source::actuator;
    /// Actuator taps: the actuation id and flags.
    std::int32_t actuationId = 0;
    std::uint32_t flags = 0;
    /// Performer taps: the pattern and performance time.
    HapticPattern pattern = HapticPattern::generic;
    HapticPerformanceTime when = HapticPerformanceTime::defaultTime;

    friend bool operator==(const SimHapticTap&, const SimHapticTap&) = default;
};

/// A trackpad with an actuator (unless `setActuatorAvailable(false)`), and the fallback
/// performer. Main thread.
class SimHaptics : public Actuators, public HapticPerformer {
public:
    explicit SimHaptics(SimDispatch& dispatch);

    std::unique_ptr<Actuator> openDefault() override;
    void perform(HapticPattern pattern, HapticPerformanceTime when) override;

    void setActuatorAvailable(bool available) { actuatorAvailable_ = available; }
    const std::vector<SimHapticTap>& taps() const { return taps_; }
    /// The times of every tap, whatever its source.
    std::vector<double> tapTimes() const;
    std::size_t openActuators() const { return openActuators_; }

private:
    class SimActuator;

    SimDispatch& dispatch_;
    bool actuatorAvailable_ = true;
    std::size_t openActuators_ = 0;
    std::vector<SimHapticTap> taps_;
};

} // namespace vesk::sim
