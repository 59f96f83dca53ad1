// ModifierScroll: card switching by a two-finger scroll with a modifier key held.
#pragma once

#include "input/card_gesture.h"
#include "input/swipe_tracker.h"
#include "platform/event_tap.h"
#include "platform/input_services.h"
#include "platform/platform.h"
#include "platform/work_item.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

/// Watches every scroll event of the session through a scroll tap. A scroll that begins with
/// `modifier` held is a card gesture: its vertical distance goes through a `SwipeTracker`, whole
/// steps are reported through `onStep`, and its events are dropped so nothing under the pointer
/// scrolls. The gesture ends `endDelay` after the fingers lift, when its momentum ends, or at a
/// phase-less event (a mouse wheel). While the three-finger swipe tracks, the scroll events the
/// system makes of the same fingers are dropped too. Main thread.
class ModifierScroll : public CardGesture {
public:
    /// The tracker template of every gesture.
    static constexpr SwipeTracker acceleration = SwipeTracker::modifierScroll();
    /// Delay from the fingers lifting to the end of a gesture without momentum.
    static constexpr double endDelay = 0.12;
    /// Weight of momentum deltas.
    static constexpr double momentumWeight = 0.4;

    ModifierScroll(const Platform& platform, const InputServices& input);
    ModifierScroll(const ModifierScroll&) = delete;
    ModifierScroll& operator=(const ModifierScroll&) = delete;
    ~ModifierScroll() override;

    /// Whether the three-finger swipe is tracking right now.
    std::function<bool()> isThreeFingerSwipe;

    /// Modifier bits that must all be held when a scroll begins; empty: no gesture ever begins.
    std::optional<EventFlags> modifier() const { return modifier_; }
    /// Changes the modifier and tells the tap, for platforms that take the wheel only while it
    /// is held.
    void setModifier(std::optional<EventFlags> modifier);

    /// Creates the tap unless it exists; false when the platform refuses it (nothing is kept, a
    /// later call tries again). There is no stop: the tap lives as long as this object.
    bool start();

    /// The tap's handler: one event in, pass or drop out.
    EventVerdict handle(const ScrollEvent& event);

    // State, for the owner and tests.
    bool hasTap() const { return tap_ != nullptr; }
    /// The current scroll sequence began with the modifier held.
    bool active() const { return active_; }
    /// onBegin was sent for the current gesture and onEnd not yet.
    bool begun() const { return begun_; }
    bool swallowingThreeFingers() const { return swallowingThreeFingers_; }
    /// The device's inverted scrolling, sampled when the gesture began.
    bool inverted() const { return inverted_; }
    const SwipeTracker& tracker() const { return tracker_; }
    std::int64_t steps() const { return steps_; }
    /// The delayed end is pending.
    bool ending() const { return ending_.isPending(); }

private:
    void begin(const ScrollEvent& event);
    void delta(const ScrollEvent& event);
    EventVerdict passThrough(std::int64_t phase);
    void finish();

    Dispatch& dispatch_;
    EventTaps& taps_;
    std::unique_ptr<ScrollTap> tap_;
    std::optional<EventFlags> modifier_ = eventflag::fn;
    WorkItem ending_;
    bool active_ = false;
    bool inverted_ = true;
    SwipeTracker tracker_ = acceleration;
    std::int64_t steps_ = 0;
    bool swallowingThreeFingers_ = false;
    bool begun_ = false;
};

} // namespace vesk
