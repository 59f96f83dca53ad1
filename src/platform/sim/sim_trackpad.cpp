// Scroll events through the scroll tap and contact frames of the simulated trackpad.
#include "platform/sim/sim_trackpad.h"

#include <cmath>

namespace vesk::sim {

// Turns finger movement into scroll events, shows each one to the handler of the current tap and
// records whether the application got it; separately, it hands contact frames to the callback
// registered for a device. The caller owns a tap while the pad keeps a plain pointer to it, which
// the tap's destructor clears, so the pad must outlive its taps. Scroll state has no lock, whereas
// touch state is guarded by touchMutex_. Frames get through only after both a registration and a
// start. Scripts deliver their first step at once and schedule the others on the dispatcher.
class SimTrackpad::Tap : public ScrollTap {
public:
    Tap(SimTrackpad& pad, ScrollTapHandler handler)
        : pad_(pad)
        , handler_(std::move(handler)) {}
    ~Tap() override {
        // A later tap may have taken this one's place. If A is created, then B, destroying A must
        // leave the pointer to B alone.
        if (pad_.tap_ == this) {
            pad_.tap_ = nullptr;
        }
    }

    // Logs each request, even one that changes nothing. disableBySystem flips the same flag
    // without logging, so enableCalls_ holds only what was asked through the tap.
    void enable(bool on) override {
        enabled_ = on;
        pad_.enableCalls_.push_back(on);
    }
    bool isEnabled() const override { return enabled_; }
    void setGestureModifier(std::optional<EventFlags> modifier) override {
        pad_.gestureModifier_ = modifier;
    }

    // The system turns the tap off without the handler asking.
    void disableBySystem() { enabled_ = false; }
    // Does not look at enabled_: scroll checks it first, while disableTap relies on reaching the
    // handler of a tap that is already off.
    EventVerdict handle(const ScrollEvent& event) { return handler_(event); }

private:
    SimTrackpad& pad_;
    ScrollTapHandler handler_;
    bool enabled_ = true;
};

namespace {

// Rounds instead of truncating: 1.0 / 60 s becomes 16666667 ns, not 16666666. The time must not be
// negative, as the unsigned cast would wrap it.
std::uint64_t nanoseconds(double seconds) {
    return static_cast<std::uint64_t>(std::llround(seconds * 1e9));
}

} // namespace

std::vector<TouchContact> touching(std::initializer_list<float> ys) {
    std::vector<TouchContact> contacts;
    // Each finger gets its own horizontal place; three fingers land at about 0.3, 0.45 and 0.6.
    float x = 0.3f;
    for (const float y : ys) {
        contacts.push_back(TouchContact{contactstate::touching, x, y});
        x += 0.15f;
    }
    return contacts;
}

std::vector<SimTouchFrame> threeFingerSwipeFrames(float fromY, float toY, int frames,
                                                  float spread) {
    std::vector<SimTouchFrame> result;
    for (int i = 0; i < frames; ++i) {
        // Dividing by frames - 1 puts the first frame on fromY and the last on toY: 0.2 to 0.8 in
        // 4 frames gives 0.2, 0.4, 0.6, 0.8. A single frame would divide zero by zero, so it goes
        // straight to toY.
        const float t = frames > 1 ? static_cast<float>(i) / static_cast<float>(frames - 1) : 1;
        const float y = fromY + (toY - fromY) * t;
        result.push_back({touching({y - spread / 2, y, y + spread / 2})});
    }
    // The lifted frame comes on top of the requested count, so the result has frames + 1 entries,
    // and just this one when frames is 0.
    result.push_back({});
    return result;
}

SimTrackpad::SimTrackpad(SimDispatch& dispatch)
    : dispatch_(dispatch) {}

SimTrackpad::~SimTrackpad() = default;

std::unique_ptr<ScrollTap> SimTrackpad::createScrollTap(ScrollTapHandler handler) {
    if (refuseTaps_ || !handler) {
        return nullptr;
    }
    auto tap = std::make_unique<Tap>(*this, std::move(handler));
    // The newest tap is the one that sees scrolls; an earlier tap still alive gets no more of
    // them.
    tap_ = tap.get();
    return tap;
}

void SimTrackpad::setNaturalScrolling(bool natural, bool known) {
    natural_ = natural;
    directionKnown_ = known;
}

bool SimTrackpad::scroll(std::int64_t phase, std::int64_t momentum, double fingerDelta,
                         EventFlags flags) {
    ScrollEvent event;
    event.scrollPhase = phase;
    event.momentumPhase = momentum;
    // Natural scrolling reports the content's movement, the opposite of the wheel's.
    event.pointDeltaAxis1 = natural_ ? -fingerDelta : fingerDelta;
    event.flags = flags;
    event.timestamp = nanoseconds(dispatch_.now());
    // With an unknown direction the field keeps its default, but the delta above still follows
    // natural_.
    if (directionKnown_) {
        event.directionInvertedFromDevice = natural_;
    }
    SimScroll record{event, false, true};
    // Without an enabled tap the event goes to the application unseen, as the record's initial
    // values say.
    if (tap_ != nullptr && tap_->isEnabled()) {
        record.tapped = true;
        record.reachedApplication = tap_->handle(event) == EventVerdict::pass;
    }
    // Appended after the handler returns, so a handler that reads scrolls() does not find the
    // event it is judging.
    scrolls_.push_back(record);
    return record.reachedApplication;
}

// Lays out all steps first, then times them. Finger deltas {3, 5} with momentum {2} give began 3,
// changed 5, ended 0, momentum begin 2 and momentum end 0, the last one four intervals from now.
void SimTrackpad::play(const SimScrollScript& script) {
    struct Step {
        std::int64_t phase;
        std::int64_t momentum;
        double delta;
    };
    std::vector<Step> steps;
    if (script.mayBegin) {
        steps.push_back({scrollphase::mayBegin, momentumphase::none, 0});
    }
    for (std::size_t i = 0; i < script.fingerDeltas.size(); ++i) {
        steps.push_back({i == 0 ? scrollphase::began : scrollphase::changed, momentumphase::none,
                         script.fingerDeltas[i]});
    }
    steps.push_back(
        {script.cancelled ? scrollphase::cancelled : scrollphase::ended, momentumphase::none, 0});
    for (std::size_t i = 0; i < script.momentumDeltas.size(); ++i) {
        steps.push_back({scrollphase::none,
                         i == 0 ? momentumphase::begin : momentumphase::continued,
                         script.momentumDeltas[i]});
    }
    // A momentum end is sent only if a momentum begin went before it.
    if (!script.momentumDeltas.empty()) {
        steps.push_back({scrollphase::none, momentumphase::end, 0});
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step step = steps[i];
        // The step is captured by value because the vector is gone when later steps run. The pad
        // itself is captured by pointer and must live until they have.
        auto deliver = [this, step, flags = script.flags] {
            scroll(step.phase, step.momentum, step.delta, flags);
        };
        if (i == 0) {
            deliver();
        } else {
            // Each delay counts from the call to play, not from the previous step.
            dispatch_.after(script.interval * static_cast<double>(i), deliver);
        }
    }
}

void SimTrackpad::disableTap(TapEventType reason) {
    if (tap_ == nullptr) {
        return;
    }
    // Switched off before the handler hears of it, so a handler that answers with enable(true)
    // leaves the tap on. The notice is not a scroll: it is not recorded and its verdict is
    // dropped.
    tap_->disableBySystem();
    ScrollEvent event;
    event.type = reason;
    event.timestamp = nanoseconds(dispatch_.now());
    tap_->handle(event);
}

std::vector<ScrollEvent> SimTrackpad::received() const {
    std::vector<ScrollEvent> result;
    for (const SimScroll& s : scrolls_) {
        if (s.reachedApplication) {
            result.push_back(s.event);
        }
    }
    return result;
}

bool SimTrackpad::hasTap() const {
    return tap_ != nullptr;
}

bool SimTrackpad::tapEnabled() const {
    return tap_ != nullptr && tap_->isEnabled();
}

std::optional<std::vector<TouchDevice>> SimTrackpad::createDeviceList() {
    std::lock_guard lock(touchMutex_);
    return devices_;
}

void SimTrackpad::registerContactFrameCallback(TouchDevice device, ContactFrameCallback callback) {
    std::lock_guard lock(touchMutex_);
    // Shared ownership lets deliverFrame go on using a callback that a new registration replaces
    // meanwhile.
    callbacks_[device.ref] = std::make_shared<ContactFrameCallback>(std::move(callback));
    touchCalls_.push_back({TouchCall::Kind::registered, device});
}

void SimTrackpad::start(TouchDevice device, std::int32_t) {
    std::lock_guard lock(touchMutex_);
    started_.insert(device.ref);
    touchCalls_.push_back({TouchCall::Kind::started, device});
}

void SimTrackpad::stop(TouchDevice device) {
    std::lock_guard lock(touchMutex_);
    // The callback stays registered, so a later start resumes delivery without registering again.
    started_.erase(device.ref);
    touchCalls_.push_back({TouchCall::Kind::stopped, device});
}

void SimTrackpad::setDevices(std::optional<std::vector<TouchDevice>> devices) {
    std::lock_guard lock(touchMutex_);
    devices_ = std::move(devices);
}

// Picks the callback under the lock but calls it after release, since the callback may itself call
// start, stop or another method that takes this non-recursive mutex.
bool SimTrackpad::deliverFrame(TouchDevice device, const SimTouchFrame& frame,
                               std::optional<double> time) {
    std::shared_ptr<ContactFrameCallback> callback;
    std::int32_t number = 0;
    {
        std::lock_guard lock(touchMutex_);
        const auto found = callbacks_.find(device.ref);
        if (!started_.contains(device.ref) || found == callbacks_.end() || !*found->second) {
            return false;
        }
        callback = found->second;
        // Numbers run per device from 1, and a refused frame uses none up.
        number = ++frameNumbers_[device.ref];
        ++framesDelivered_;
    }
    // A frame of no contacts still has its (empty) array; only nullTouches gives none.
    const TouchContact none;
    // The pointer refers to a local or to the caller's frame, so it is valid only during the
    // callback.
    const TouchContact* touches = frame.nullTouches        ? nullptr
                                  : frame.contacts.empty() ? &none
                                                           : frame.contacts.data();
    (*callback)(static_cast<std::int32_t>(device.ref), touches,
                static_cast<std::int32_t>(frame.contacts.size()), time ? *time : dispatch_.now(),
                number);
    return true;
}

void SimTrackpad::playFrames(TouchDevice device, std::vector<SimTouchFrame> frames,
                             double interval) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Each closure owns its frame. Whether the device is started is checked at delivery, so a
        // stop midway drops the remaining frames.
        auto deliver = [this, device, frame = std::move(frames[i])] {
            deliverFrame(device, frame);
        };
        if (i == 0) {
            deliver();
        } else {
            dispatch_.after(interval * static_cast<double>(i), std::move(deliver));
        }
    }
}

std::vector<SimTrackpad::TouchCall> SimTrackpad::touchCalls() const {
    std::lock_guard lock(touchMutex_);
    return touchCalls_;
}

bool SimTrackpad::started(TouchDevice device) const {
    std::lock_guard lock(touchMutex_);
    return started_.contains(device.ref);
}

std::size_t SimTrackpad::framesDelivered() const {
    std::lock_guard lock(touchMutex_);
    return framesDelivered_;
}

} // namespace vesk::sim
