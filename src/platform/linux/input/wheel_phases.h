// WheelPhases: scroll phases made up for wheel clicks, which have none.
#pragma once

#include "platform/dispatch.h"
#include "platform/input_codes.h"
#include "platform/work_item.h"

#include <cstdint>
#include <functional>

namespace vesk::x11 {

/// A wheel gives separate clicks; the system expects a scroll gesture with a beginning, its
/// changes and an end. The first click after an idle begins, later clicks change, and an end
/// (without distance) follows once no click came for `idle` seconds. There is no momentum.
class WheelPhases {
public:
    /// The phases as the system numbers them.
    static constexpr std::int64_t began = 1;
    static constexpr std::int64_t changed = 2;
    static constexpr std::int64_t ended = 4;

    /// A click is worth this many points of scroll distance: one card step of the step tracker,
    /// which counts the first sample of a gesture (and slow scrolling) at half its distance.
    static constexpr double clickDistance = 80;
    /// Clicks closer than this belong to one gesture.
    static constexpr double idle = 0.25;

    /// One made-up scroll event: phase, distance in points (positive for wheel up) and flags.
    using Deliver = std::function<bool(std::int64_t phase, double delta, EventFlags flags)>;

    /// deliver gets every event and answers whether it passes (true) or is dropped; the
    /// answer of an end is ignored, there is nothing left to pass.
    WheelPhases(Dispatch& dispatch, Deliver deliver);
    ~WheelPhases();
    WheelPhases(const WheelPhases&) = delete;
    WheelPhases& operator=(const WheelPhases&) = delete;

    /// One click (+1 up, −1 down) with the flags held; returns deliver's answer.
    bool click(int direction, EventFlags flags);
    bool inGesture() const { return ending_.isPending(); }

private:
    Dispatch& dispatch_;
    Deliver deliver_;
    WorkItem ending_;
    EventFlags flags_ = 0;
};

} // namespace vesk::x11
