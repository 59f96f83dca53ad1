// SimTrackpad: the simulated trackpad — scroll events through the session's scroll tap, and raw
// contact frames of the multitouch devices.
#pragma once

#include "platform/event_tap.h"
#include "platform/multitouch.h"
#include "platform/sim/sim_dispatch.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace vesk::sim {

/// One scroll event as it happened: what the tap was shown (if it was) and whether the
/// application under the pointer received it.
struct SimScroll {
    ScrollEvent event;
    bool tapped = false;
    bool reachedApplication = true;

    friend bool operator==(const SimScroll&, const SimScroll&) = default;
};

/// A two-finger scroll as the trackpad reports it, in finger movement (positive: the fingers
/// move up the pad). Events follow each other every `interval` seconds: an optional may-begin,
/// began with the first finger delta, changed with the others, ended (or cancelled) without
/// movement, then for a flick the momentum events (begin, continue…, end without movement).
struct SimScrollScript {
    std::vector<double> fingerDeltas;
    std::vector<double> momentumDeltas;
    double interval = 1.0 / 60;
    EventFlags flags = 0;
    bool mayBegin = false;
    bool cancelled = false;
};

/// One contact frame of a scripted touch sequence.
struct SimTouchFrame {
    std::vector<TouchContact> contacts;
    /// A frame the framework delivers without a contact array.
    bool nullTouches = false;
};

/// Frames of a three-finger vertical swipe from fromY to toY over `frames` frames (three
/// touching contacts, spread apart by spread), followed by a frame with every finger lifted.
std::vector<SimTouchFrame> threeFingerSwipeFrames(float fromY, float toY, int frames,
                                                  float spread = 0.05f);

/// The contacts of one frame: fingers touching at the given vertical positions.
std::vector<TouchContact> touching(std::initializer_list<float> ys);

/// The scroll tap and multitouch framework of the simulated desktop.
///
/// Scroll events reach the tap's handler on the calling thread (the test's main thread, or the
/// main queue for scheduled scripts) while the tap lives and is enabled; the verdict decides
/// whether the application under the pointer receives the event. Contact frames reach the
/// registered callback of their device while it is started, on whatever thread delivers them
/// (the main queue for scheduled sequences, or a thread the test runs).
class SimTrackpad : public EventTaps, public Multitouch {
public:
    explicit SimTrackpad(SimDispatch& dispatch);
    ~SimTrackpad() override;

    std::unique_ptr<ScrollTap> createScrollTap(ScrollTapHandler handler) override;

    std::optional<std::vector<TouchDevice>> createDeviceList() override;
    void registerContactFrameCallback(TouchDevice device, ContactFrameCallback callback) override;
    void start(TouchDevice device, std::int32_t mode) override;
    void stop(TouchDevice device) override;

    // Test side: scroll scripting.

    /// The system refuses to create taps (no permission).
    void refuseTaps(bool refuse) { refuseTaps_ = refuse; }
    /// The device's scrolling direction: natural (inverted, the default) or not; `known` false
    /// makes the platform unable to tell.
    void setNaturalScrolling(bool natural, bool known = true);
    /// One scroll event now, stamped with the current time. fingerDelta is finger movement; the
    /// reported delta follows the scrolling direction. Returns true when the application
    /// received it.
    bool scroll(std::int64_t phase, std::int64_t momentum, double fingerDelta, EventFlags flags);
    /// A wheel notch of a mouse: no phases.
    bool wheel(double fingerDelta, EventFlags flags = 0) {
        return scroll(0, 0, fingerDelta, flags);
    }
    /// Plays script on virtual time, its first event now.
    void play(const SimScrollScript& script);
    /// The system disables the tap (timeout or user input) and tells its handler so.
    void disableTap(TapEventType reason);

    // Test side: touch scripting.

    /// The device list the framework gives (absent: it gives none).
    void setDevices(std::optional<std::vector<TouchDevice>> devices);
    /// Delivers one frame of device now (or at time when given) to its callback if the device is
    /// started. Returns true when a callback got it. Callable from any thread.
    bool deliverFrame(TouchDevice device, const SimTouchFrame& frame,
                      std::optional<double> time = {});
    /// Delivers frames of device on the main queue, one every interval seconds from now.
    void playFrames(TouchDevice device, std::vector<SimTouchFrame> frames,
                    double interval = 1.0 / 90);

    // Test side: what was asked.

    const std::vector<SimScroll>& scrolls() const { return scrolls_; }
    void clearScrolls() { scrolls_.clear(); }
    /// The events the application under the pointer received.
    std::vector<ScrollEvent> received() const;
    bool hasTap() const;
    bool tapEnabled() const;
    /// The gesture modifier the tap was last told (a new tap assumes fn).
    std::optional<EventFlags> tapGestureModifier() const { return gestureModifier_; }
    /// Every enable(true/false) the tap was asked for, in order.
    const std::vector<bool>& tapEnableCalls() const { return enableCalls_; }
    struct TouchCall {
        enum class Kind : std::uint8_t { registered, started, stopped };
        Kind kind;
        TouchDevice device;
        friend bool operator==(const TouchCall&, const TouchCall&) = default;
    };
    std::vector<TouchCall> touchCalls() const;
    bool started(TouchDevice device) const;
    std::size_t framesDelivered() const;

private:
    class Tap;
    friend class Tap;

    SimDispatch& dispatch_;
    bool refuseTaps_ = false;
    bool natural_ = true;
    bool directionKnown_ = true;
    Tap* tap_ = nullptr;
    std::vector<SimScroll> scrolls_;
    std::vector<bool> enableCalls_;
    std::optional<EventFlags> gestureModifier_ = eventflag::fn;

    mutable std::mutex touchMutex_;
    std::optional<std::vector<TouchDevice>> devices_;
    std::map<std::uint64_t, std::shared_ptr<ContactFrameCallback>> callbacks_;
    std::set<std::uint64_t> started_;
    std::map<std::uint64_t, std::int32_t> frameNumbers_;
    std::vector<TouchCall> touchCalls_;
    std::size_t framesDelivered_ = 0;
};

} // namespace vesk::sim
