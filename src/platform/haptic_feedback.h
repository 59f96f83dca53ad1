// Haptic feedback: the trackpad's actuator, and the system's haptic performer as the fallback.
#pragma once

#include <cstdint>
#include <memory>

namespace vesk {

/// An opened actuator of a trackpad. Main thread. Closed when destroyed.
class Actuator {
public:
    virtual ~Actuator() = default;

    /// Plays one actuation (4: the light tap); the status is the platform's, 0 on success.
    virtual std::int32_t actuate(std::int32_t actuationId, std::uint32_t flags, float unknown1,
                                 float unknown2) = 0;
};

/// Opens actuators. Main thread.
class Actuators {
public:
    virtual ~Actuators() = default;

    /// The opened actuator of the default multitouch device; null when the framework, the
    /// device, its id or its actuator is missing or the actuator does not open.
    virtual std::unique_ptr<Actuator> openDefault() = 0;
};

/// Haptic patterns and performance times of the performer, with the platform's numbers.
enum class HapticPattern : std::uint8_t { generic = 0, alignment = 1, levelChange = 2 };
enum class HapticPerformanceTime : std::uint8_t { defaultTime = 0, now = 1, drawCompleted = 2 };

/// The system's default haptic feedback performer. Main thread. Does nothing where the
/// hardware gives no feedback.
class HapticPerformer {
public:
    virtual ~HapticPerformer() = default;

    virtual void perform(HapticPattern pattern, HapticPerformanceTime time) = 0;
};

} // namespace vesk
