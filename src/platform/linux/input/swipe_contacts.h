// SwipeContacts: a swipe gesture of the server turned into the contact frames of a pad.
#pragma once

#include "platform/multitouch.h"

#include <optional>
#include <vector>

namespace vesk::x11 {

/// The server reports a swipe as a begin, updates with the travel since the last one and an
/// end; the system reads trackpad contacts. A three-finger swipe becomes three touching
/// contacts side by side whose height follows the vertical travel, measured against a nominal
/// pad height (upward travel raises them, as on a pad whose y grows away from the user), and
/// its end a frame without contacts. Swipes of another finger count give no frames.
class SwipeContacts {
public:
    /// Unaccelerated travel that crosses the whole nominal pad: the server's unaccelerated
    /// units are normalised to 1000 per inch, and a laptop pad is about 70 mm tall.
    static constexpr double padHeight = 2750;
    static constexpr int fingers = 3;

    /// The frame of a swipe's begin; none when the swipe has another finger count.
    std::optional<std::vector<TouchContact>> begin(int touches);
    /// The frame after travel (downward positive, as the server counts); none outside a
    /// three-finger swipe.
    std::optional<std::vector<TouchContact>> update(double deltaY);
    /// The empty frame that ends a three-finger swipe (cancelled ones too); none otherwise.
    std::optional<std::vector<TouchContact>> end();

    bool active() const { return active_; }

private:
    std::vector<TouchContact> contacts() const;

    bool active_ = false;
    double travel_ = 0;
};

} // namespace vesk::x11
