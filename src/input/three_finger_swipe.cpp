// The three-finger swipe: frame analysis on the touch thread, callbacks on the main queue.
#include "input/three_finger_swipe.h"

#include "platform/formatted.h"

#include <atomic>
#include <mutex>

namespace vesk {

// The state the touch thread owns. Shared with the registered frame callbacks, which hold it
// weakly, so a frame arriving after the gesture is gone finds nothing.
struct ThreeFingerSwipe::Touch {
    Touch(Dispatch& dispatch, Log& log, std::weak_ptr<ThreeFingerSwipe*> owner)
        : dispatch(dispatch)
        , log(log)
        , owner(std::move(owner)) {}

    Dispatch& dispatch;
    Log& log;
    std::weak_ptr<ThreeFingerSwipe*> owner;

    // Touch thread's copy; stop() on the main thread clears it too, so it is atomic and the one
    // that clears it sends the end.
    std::atomic<bool> tracking = false;
    mutable std::mutex lock;
    // A second copy of the tracking state, guarded by the mutex, for readers on other threads; the
    // frame logic itself goes by the atomic.
    bool trackingFlag = false;
    std::atomic<bool> sawFrame = false;

    float lastY = 0;
    double lastTime = 0;
    double velocity = 0;
    SwipeTracker tracker = configuration;
    // The tracker's step total as last reported, kept so that callbacks can carry differences
    // instead of totals.
    std::int64_t steps = 0;
    int missed = 0;

    void setFlag(bool on) {
        std::lock_guard guard(lock);
        trackingFlag = on;
    }

    enum class Callback { begin, step, end };

    // Queues one owner callback; it runs only if the owner still exists then.
    void send(Callback callback, std::int64_t n = 0) {
        // The block copies the weak pointer and the arguments instead of capturing this, so it
        // does not need the Touch to exist when it finally runs.
        dispatch.async([owner = owner, callback, n] {
            const auto alive = owner.lock();
            if (!alive) {
                return;
            }
            ThreeFingerSwipe& gesture = **alive;
            if (callback == Callback::begin && gesture.onBegin) {
                gesture.onBegin();
            } else if (callback == Callback::step && gesture.onStep) {
                gesture.onStep(n);
            } else if (callback == Callback::end && gesture.onEnd) {
                gesture.onEnd();
            }
        });
    }

    // Turns the tracker's running total into a signed change for onStep. With steps at 2, a total
    // of 5 sends 3, and a following total of 4 sends -1; an unchanged total sends nothing.
    void advance(std::int64_t s) {
        if (s == steps) {
            return;
        }
        const std::int64_t change = s - steps;
        steps = s;
        send(Callback::step, change);
    }

    void log3(const std::string& message) {
        log.log(logSubsystem, logcategory::threeFinger, LogLevel::notice, message);
    }

    // Resets everything a previous swipe left behind. Taking the current average as lastY makes
    // the first move measure from where the fingers landed.
    void begin(float average, double time) {
        tracking = true;
        setFlag(true);
        lastY = average;
        lastTime = time;
        velocity = 0;
        tracker = configuration;
        steps = 0;
        missed = 0;
        log3("three-finger began");
        send(Callback::begin);
    }

    void move(float average, double time) {
        // Only 35% of the height change is followed per frame. From 0.5 towards 0.6 the smoothed
        // height becomes 0.535, and d is 0.035 * 1200 = 42 units.
        const float y = lastY + (average - lastY) * smoothing;
        const double d = static_cast<double>(y - lastY) * padHeight;
        // Frames with an equal or earlier time keep the old velocity, which avoids dividing by
        // zero or by a negative interval.
        if (time > lastTime) {
            velocity = 0.4 * d / (time - lastTime) + 0.6 * velocity;
        }
        lastY = y;
        lastTime = time;
        advance(tracker.add(d, time));
    }

    void end() {
        // The exchange lets only one of this method and stop() see true, so a single end callback
        // is sent for the swipe.
        if (!tracking.exchange(false)) {
            return; // stop() ended it meanwhile
        }
        setFlag(false);
        // The fling feeds the tracker one last distance, stamped flingTime after the last frame: a
        // velocity of 1000 units per second adds 1000 * 0.15 * 0.4 = 60 units. It must come before
        // the end callback so that its steps still belong to the swipe.
        advance(tracker.add(velocity * flingTime * flingWeight, lastTime + flingTime));
        send(Callback::end);
    }

    void frame(const TouchContact* touches, std::int32_t count, double time) {
        // Logs one frame per start, since start() clears the flag again.
        if (!sawFrame.exchange(true)) {
            log3(formatted("three-finger first frame, contacts=%ld", static_cast<long>(count)));
        }
        int n = 0;
        float sum = 0;
        // The extremes start at the opposite ends of the 0 to 1 range, so the first touching
        // contact replaces both.
        float highest = 0;
        float lowest = 1;
        for (std::int32_t i = 0; i < count; ++i) {
            const TouchContact& contact = touches[i];
            if (contact.state != contactstate::touching) {
                continue;
            }
            ++n;
            sum += contact.normalizedY;
            highest = contact.normalizedY > highest ? contact.normalizedY : highest;
            lowest = contact.normalizedY < lowest ? contact.normalizedY : lowest;
        }
        const bool isTracking = tracking.load(std::memory_order_relaxed);
        if (n == 3) {
            const float average = sum / 3;
            if (!isTracking) {
                // The spread matters only for beginning; once tracking, the three fingers may
                // drift apart without ending the swipe.
                if (highest - lowest < beginSpread) {
                    begin(average, time);
                }
            } else if (missed >= 1) {
                // Resume from the new position without a jump.
                missed = 0;
                // Velocity, tracker and step total are left alone, so the swipe continues with the
                // progress it had before the gap.
                lastY = average;
                lastTime = time;
            } else {
                move(average, time);
            }
            return;
        }
        if (!isTracking) {
            return;
        }
        ++missed;
        // With some other number of fingers still touching, seven frames in a row are tolerated
        // and the eighth ends the swipe. With no finger touching, the first such frame ends it.
        if (n != 0 && missed < missedLimit) {
            return;
        }
        end();
    }
};

// self_ is a shared cell holding this object's address, and Touch gets a weak pointer to it. self_
// has to stay declared before touch_, because members are initialized in declaration order and
// touch_ is built from it.
ThreeFingerSwipe::ThreeFingerSwipe(const Platform& platform, const InputServices& input)
    : multitouch_(input.multitouch)
    , log_(platform.log)
    , self_(std::make_shared<ThreeFingerSwipe*>(this))
    , touch_(std::make_shared<Touch>(platform.dispatch, platform.log,
                                     std::weak_ptr<ThreeFingerSwipe*>(self_))) {}

ThreeFingerSwipe::~ThreeFingerSwipe() {
    // Dropping the cell first makes callbacks already queued find no owner when they run. No end
    // callback is sent from here.
    self_.reset();
    if (devices_) {
        for (const TouchDevice device : *devices_) {
            if (!device.isNull()) {
                multitouch_.stop(device);
            }
        }
    }
}

void ThreeFingerSwipe::start() {
    if (devices_) {
        return;
    }
    auto list = multitouch_.createDeviceList();
    if (!list || list->empty()) {
        return;
    }
    devices_ = std::move(list);
    touch_->sawFrame = false;
    log_.log(logSubsystem, logcategory::threeFinger, LogLevel::notice,
             formatted("three-finger started, devices=%ld", static_cast<long>(devices_->size())));
    for (const TouchDevice device : *devices_) {
        if (device.isNull()) {
            continue;
        }
        // The callback is registered before the device starts, so the first frame already has a
        // receiver.
        multitouch_.registerContactFrameCallback(
            device,
            [weak = std::weak_ptr<Touch>(touch_)](std::int32_t, const TouchContact* touches,
                                                  std::int32_t count, double time, std::int32_t) {
                if (touches == nullptr) {
                    return;
                }
                // The locked pointer keeps the Touch alive until this frame is finished, even if
                // the gesture is destroyed meanwhile.
                if (const auto touch = weak.lock()) {
                    touch->frame(touches, count, time);
                }
            });
        multitouch_.start(device, 0);
    }
}

void ThreeFingerSwipe::stop() {
    if (!devices_) {
        return;
    }
    for (const TouchDevice device : *devices_) {
        if (!device.isNull()) {
            multitouch_.stop(device);
        }
    }
    devices_.reset();
    // Touch::end() makes the same exchange, so when the touch thread has already ended the swipe
    // nothing more is sent here.
    if (touch_->tracking.exchange(false)) {
        touch_->setFlag(false);
        touch_->send(Touch::Callback::end);
    }
}

bool ThreeFingerSwipe::trackingFlag() const {
    std::lock_guard guard(touch_->lock);
    return touch_->trackingFlag;
}

void ThreeFingerSwipe::frame(const TouchContact* touches, std::int32_t count, double time) {
    if (touches == nullptr) {
        return;
    }
    touch_->frame(touches, count, time);
}

} // namespace vesk
