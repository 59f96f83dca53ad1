// The recording actuator and performer of the simulated trackpad.
#include "platform/sim/sim_haptics.h"

namespace vesk::sim {

// Records each requested tap in one list, stamped with the dispatcher's time, whether it came
// through an actuator or through perform(). Actuators hold a reference to their SimHaptics, so it
// must outlive them. Their constructor and destructor keep the count of open ones.
class SimHaptics::SimActuator : public Actuator {
public:
    explicit SimActuator(SimHaptics& owner)
        : owner_(owner) {
        ++owner_.openActuators_;
    }
    ~SimActuator() override { --owner_.openActuators_; }

    std::int32_t actuate(std::int32_t actuationId, std::uint32_t flags, float, float) override {
        SimHapticTap tap;
        tap.time = owner_.dispatch_.now();
        tap.source = SimHapticTap::Source::actuator;
        tap.actuationId = actuationId;
        tap.flags = flags;
        owner_.taps_.push_back(tap);
        // Reports zero for every request; the two float arguments are not recorded.
        return 0;
    }

private:
    SimHaptics& owner_;
};

SimHaptics::SimHaptics(SimDispatch& dispatch)
    : dispatch_(dispatch) {}

std::unique_ptr<Actuator> SimHaptics::openDefault() {
    // Affects new opens only: actuators already handed out keep recording.
    if (!actuatorAvailable_) {
        return nullptr;
    }
    return std::make_unique<SimActuator>(*this);
}

void SimHaptics::perform(HapticPattern pattern, HapticPerformanceTime when) {
    SimHapticTap tap;
    tap.time = dispatch_.now();
    tap.source = SimHapticTap::Source::performer;
    tap.pattern = pattern;
    tap.when = when;
    taps_.push_back(tap);
}

std::vector<double> SimHaptics::tapTimes() const {
    std::vector<double> times;
    for (const SimHapticTap& tap : taps_) {
        times.push_back(tap.time);
    }
    return times;
}

} // namespace vesk::sim
