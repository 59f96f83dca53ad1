// EventTaps: the session-wide scroll event tap, which sees every scroll event before any
// application and may drop it.
#pragma once

#include "platform/input_codes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

/// The type of an event reaching a tap, with the platform's numbers. Other values may arrive and
/// are passed on untouched.
enum class TapEventType : std::uint32_t {
    scrollWheel = 22,
    /// The system disabled the tap because its handler was too slow.
    disabledByTimeout = 0xFFFFFFFE,
    /// The system disabled the tap on certain user input.
    disabledByUserInput = 0xFFFFFFFF,
};

/// Scroll phase of the fingers on the trackpad (0 for a device without phases, a mouse wheel).
namespace scrollphase {
inline constexpr std::int64_t none = 0;
inline constexpr std::int64_t began = 1;
inline constexpr std::int64_t changed = 2;
inline constexpr std::int64_t ended = 4;
inline constexpr std::int64_t cancelled = 8;
inline constexpr std::int64_t mayBegin = 128;
} // namespace scrollphase

/// Momentum phase: the scrolling the system goes on producing after a flick.
namespace momentumphase {
inline constexpr std::int64_t none = 0;
inline constexpr std::int64_t begin = 1;
inline constexpr std::int64_t continued = 2;
inline constexpr std::int64_t end = 3;
} // namespace momentumphase

/// The fields of one scroll event a tap handler reads. For the disabled-tap types only `type`
/// means anything.
struct ScrollEvent {
    TapEventType type = TapEventType::scrollWheel;
    std::int64_t scrollPhase = scrollphase::none;
    std::int64_t momentumPhase = momentumphase::none;
    /// Vertical scroll distance in points, positive up on a device that is not inverted.
    double pointDeltaAxis1 = 0;
    /// Modifier bits held (`eventflag`).
    EventFlags flags = 0;
    /// Nanoseconds on the monotonic clock of `Dispatch::now()`.
    std::uint64_t timestamp = 0;
    /// The device reports inverted ("natural") scrolling; absent when the platform could not
    /// tell.
    std::optional<bool> directionInvertedFromDevice;

    friend bool operator==(const ScrollEvent&, const ScrollEvent&) = default;
};

/// Called on the main thread for every event of the tap, in order; the verdict reaches the tap
/// (drop: no application sees the event). Must return quickly: the system disables slow taps.
using ScrollTapHandler = std::function<EventVerdict(const ScrollEvent& event)>;

/// An installed scroll tap. Events reach its handler while it lives and is enabled; destroying
/// it removes the tap.
class ScrollTap {
public:
    virtual ~ScrollTap() = default;

    /// Enables or disables the tap. A tap the system disabled stays disabled until this is
    /// called with true.
    virtual void enable(bool on) = 0;
    virtual bool isEnabled() const = 0;

    /// The modifier bits a scroll gesture begins with; absent when modifier switching is off.
    /// A platform that sees scroll events only where it asked for them (X11 takes the wheel
    /// only while the modifier is held) follows it; one whose tap sees every event ignores it.
    /// A new tap assumes fn.
    virtual void setGestureModifier(std::optional<EventFlags> modifier) { (void)modifier; }
};

/// Creates event taps. Main thread.
class EventTaps {
public:
    virtual ~EventTaps() = default;

    /// A session tap at the head of the chain for scroll-wheel events, able to drop them, with
    /// its source on the main run loop; created enabled. Null when the platform refuses (no
    /// permission, no scroll input).
    virtual std::unique_ptr<ScrollTap> createScrollTap(ScrollTapHandler handler) = 0;
};

} // namespace vesk
