// The modifier-scroll state machine: begin, steps, delayed end, momentum, three-finger
// swallowing.
#include "input/modifier_scroll.h"

namespace vesk {

// Sorts tap events into card gestures, which are dropped, and ordinary scrolling, which passes. A
// began or mayBegin phase decides by the modifier whether the sequence is a gesture; active_
// carries that decision to later events, whose movement goes to the tracker. Lifting the fingers
// only schedules the end, so momentum that follows can cancel it and keep the gesture going.
// Sequences without the modifier are dropped only once a three-finger swipe was seen.
ModifierScroll::ModifierScroll(const Platform& platform, const InputServices& input)
    : dispatch_(platform.dispatch)
    , taps_(input.eventTaps) {}

ModifierScroll::~ModifierScroll() {
    // The scheduled end captures this, so it must not outlive the object.
    ending_.cancel();
}

bool ModifierScroll::start() {
    if (tap_) {
        return true;
    }
    tap_ = taps_.createScrollTap([this](const ScrollEvent& event) { return handle(event); });
    if (tap_) {
        tap_->setGestureModifier(modifier_);
    }
    return tap_ != nullptr;
}

void ModifierScroll::setModifier(std::optional<EventFlags> modifier) {
    modifier_ = modifier;
    if (tap_) {
        tap_->setGestureModifier(modifier_);
    }
}

EventVerdict ModifierScroll::handle(const ScrollEvent& event) {
    // The system can switch a tap off and reports that through this same callback; scroll events
    // resume only after it is enabled again.
    if (event.type == TapEventType::disabledByTimeout ||
        event.type == TapEventType::disabledByUserInput) {
        if (tap_) {
            tap_->enable(true);
        }
        return EventVerdict::pass;
    }
    if (event.type != TapEventType::scrollWheel) {
        return EventVerdict::pass;
    }
    const std::int64_t phase = event.scrollPhase;
    const std::int64_t momentum = event.momentumPhase;
    const bool withoutPhases = phase == scrollphase::none && momentum == momentumphase::none;

    if (phase == scrollphase::began || phase == scrollphase::mayBegin) {
        // The cancelled item stays in the field; only its pending state matters.
        ending_.cancel();
        swallowingThreeFingers_ = false;
        const bool held = modifier_ && (event.flags & *modifier_) == *modifier_;
        active_ = held;
        if (!held) {
            begun_ = false;
            return passThrough(phase);
        }
        // mayBegin makes begin start afresh, and the began that follows finds begun_ set, so
        // onBegin is not repeated. A began alone that arrives while the end is pending continues
        // the earlier gesture with its tracker and steps.
        if (phase == scrollphase::mayBegin) {
            begun_ = false;
        }
        begin(event);
        delta(event);
        return EventVerdict::drop;
    }
    if (active_) {
        if (withoutPhases) {
            active_ = false;
            finish();
            return EventVerdict::pass;
        }
        delta(event);
        return EventVerdict::drop;
    }
    if (withoutPhases) {
        swallowingThreeFingers_ = false;
        return EventVerdict::pass;
    }
    return passThrough(phase);
}

void ModifierScroll::begin(const ScrollEvent& event) {
    if (begun_) {
        return;
    }
    begun_ = true;
    inverted_ = event.directionInvertedFromDevice.value_or(true);
    tracker_ = acceleration;
    steps_ = 0;
    if (onBegin) {
        onBegin();
    }
}

void ModifierScroll::delta(const ScrollEvent& event) {
    const std::int64_t phase = event.scrollPhase;
    const std::int64_t momentum = event.momentumPhase;
    // Against the device's direction, so the steps follow the fingers whatever the user's
    // scrolling preference.
    double d = inverted_ ? -event.pointDeltaAxis1 : event.pointDeltaAxis1;
    const double t = static_cast<double>(event.timestamp) / 1'000'000'000.0;
    if (momentum != momentumphase::none) {
        d *= momentumWeight;
    }
    const std::int64_t s = tracker_.add(d, t);
    // The tracker returns a running total but onStep takes the change: a total going from 2 to 1
    // reports -1.
    if (s != steps_) {
        const std::int64_t change = s - steps_;
        steps_ = s;
        if (onStep) {
            onStep(change);
        }
    }
    // Momentum has taken over, so its own end finishes the gesture instead of the delay.
    if (momentum != momentumphase::none) {
        ending_.cancel();
    }
    if (phase == scrollphase::ended || phase == scrollphase::cancelled) {
        // An earlier pending end, if any, still runs; finish() then cancels this one.
        ending_ = dispatch_.after(endDelay, [this] { finish(); });
    }
    if (momentum == momentumphase::end) {
        active_ = false;
        finish();
    }
}

EventVerdict ModifierScroll::passThrough(std::int64_t phase) {
    // Events without a scroll phase, such as momentum, follow what was decided for the fingers.
    if (phase == scrollphase::none) {
        return swallowingThreeFingers_ ? EventVerdict::drop : EventVerdict::pass;
    }
    // Tested before asking again, so the sequence stays dropped even after the swipe stops
    // tracking.
    if (swallowingThreeFingers_) {
        return EventVerdict::drop;
    }
    if (isThreeFingerSwipe && isThreeFingerSwipe()) {
        swallowingThreeFingers_ = true;
        return EventVerdict::drop;
    }
    return EventVerdict::pass;
}

void ModifierScroll::finish() {
    ending_.cancel();
    ending_ = WorkItem();
    begun_ = false;
    if (onEnd) {
        onEnd();
    }
}

} // namespace vesk
