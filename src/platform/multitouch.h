// Multitouch: raw contact frames of the trackpads, delivered on the framework's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vesk {

/// Contact states; only touching contacts take part in gestures.
namespace contactstate {
inline constexpr std::int32_t touching = 4;
} // namespace contactstate

/// One contact of a frame.
struct TouchContact {
    std::int32_t state = 0;
    /// Position across the pad, 0 to 1 each; y grows upward (away from the user).
    float normalizedX = 0;
    float normalizedY = 0;

    friend bool operator==(const TouchContact&, const TouchContact&) = default;
};

/// A device of the list; a zero reference is a null entry of the list.
struct TouchDevice {
    std::uint64_t ref = 0;
    bool isNull() const { return ref == 0; }
    friend bool operator==(const TouchDevice&, const TouchDevice&) = default;
};

/// One contact frame: the device number, the contacts (null for a frame without a contact
/// array), their count, the frame's time in seconds on the `Dispatch` clock and its number.
/// Called on the framework's own thread, one frame after another; a receiver must not assume
/// any particular thread (the simulated desktop may deliver on the main queue).
using ContactFrameCallback =
    std::function<void(std::int32_t device, const TouchContact* touches, std::int32_t count,
                       double timestamp, std::int32_t frame)>;

/// The multitouch framework. `createDeviceList` is called on the main thread; so are the
/// others, which are safe to call while frames are being delivered.
class Multitouch {
public:
    virtual ~Multitouch() = default;

    /// The multitouch devices; absent when the framework is missing or lists nothing.
    virtual std::optional<std::vector<TouchDevice>> createDeviceList() = 0;

    /// Delivers the device's frames to callback from now on; registering again for the same
    /// device replaces the earlier callback. A registration outlives stop.
    virtual void registerContactFrameCallback(TouchDevice device,
                                              ContactFrameCallback callback) = 0;

    /// Starts delivering frames (mode 0: the usual one).
    virtual void start(TouchDevice device, std::int32_t mode) = 0;

    /// Stops delivering frames; a frame being delivered may still finish.
    virtual void stop(TouchDevice device) = 0;
};

} // namespace vesk
