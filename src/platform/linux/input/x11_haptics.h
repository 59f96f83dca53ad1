// X11 haptics: no trackpad actuator and no haptic performer exist on X11, so ticks do nothing.
#pragma once

#include "platform/haptic_feedback.h"

namespace vesk::x11 {

/// There is no actuator to open.
class X11Actuators final : public Actuators {
public:
    std::unique_ptr<Actuator> openDefault() override { return nullptr; }
};

/// Performs nothing: the hardware gives no feedback here.
class X11HapticPerformer final : public HapticPerformer {
public:
    void perform(HapticPattern /*pattern*/, HapticPerformanceTime /*time*/) override {}
};

} // namespace vesk::x11
