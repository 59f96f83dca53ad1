// ThreeFingerSwipe: card switching by a vertical swipe of three fingers, read from raw contact
// frames.
#pragma once

#include "input/card_gesture.h"
#include "input/swipe_tracker.h"
#include "platform/input_services.h"
#include "platform/multitouch.h"
#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

/// A swipe begins when exactly three fingers touch with their heights close together; their
/// smoothed average height then goes through a `SwipeTracker` with hysteresis, and every change
/// of its step is reported. Lifting the fingers ends the swipe with a short fling.
///
/// `frame` runs on the multitouch framework's thread and owns the swipe state; the only state it
/// shares with the main thread is `trackingFlag`, under its lock. Every callback is sent to the
/// main queue in the order it arose (begin, steps, end). `start`, `stop` and the destructor are
/// for the main thread.
class ThreeFingerSwipe : public CardGesture {
public:
    /// The tracker of every swipe: the scroll template with hysteresis and an 80-unit warm-up.
    static constexpr SwipeTracker configuration = SwipeTracker::threeFinger();
    /// Largest height difference of the three fingers (exclusive) that begins a swipe.
    static constexpr float beginSpread = 0.2f;
    /// Weight of a new height in the smoothed one.
    static constexpr float smoothing = 0.35f;
    /// Units of a full pad height (30 steps at gain 1).
    static constexpr double padHeight = 1200;
    /// The fling: the smoothed velocity carried on this long, at this weight.
    static constexpr double flingTime = 0.15;
    static constexpr double flingWeight = 0.4;
    /// Frames in a row without three fingers that end a swipe.
    static constexpr int missedLimit = 8;

    ThreeFingerSwipe(const Platform& platform, const InputServices& input);
    ThreeFingerSwipe(const ThreeFingerSwipe&) = delete;
    ThreeFingerSwipe& operator=(const ThreeFingerSwipe&) = delete;
    /// Stops the devices; frames still arriving are ignored, queued callbacks never run.
    ~ThreeFingerSwipe() override;

    /// Starts frames from every device of the list; nothing when already started or when the
    /// framework lists no device (a later start tries again).
    void start();
    /// Stops the devices; a swipe in progress ends with onEnd and no fling.
    void stop();
    /// True while started.
    bool started() const { return devices_.has_value(); }

    /// A swipe is being tracked; read under its lock, callable from any thread.
    bool trackingFlag() const;

    /// One contact frame; called on the framework's thread (frames of a started device go here).
    void frame(const TouchContact* touches, std::int32_t count, double time);

private:
    struct Touch;

    Multitouch& multitouch_;
    Log& log_;
    std::shared_ptr<ThreeFingerSwipe*> self_;
    std::shared_ptr<Touch> touch_;
    std::optional<std::vector<TouchDevice>> devices_;
};

} // namespace vesk
