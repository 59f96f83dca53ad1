// Began, changed and ended for wheel clicks, timed on the Dispatch clock.
#include "platform/linux/input/wheel_phases.h"

namespace vesk::x11 {

WheelPhases::WheelPhases(Dispatch& dispatch, Deliver deliver)
    : dispatch_(dispatch)
    , deliver_(std::move(deliver)) {}

WheelPhases::~WheelPhases() {
    ending_.cancel();
}

bool WheelPhases::click(int direction, EventFlags flags) {
    std::int64_t phase = ending_.isPending() ? changed : began;
    ending_.cancel();
    flags_ = flags;
    ending_ = dispatch_.after(idle, [this] { deliver_(ended, 0, flags_); });
    return deliver_(phase, direction * clickDistance, flags);
}

} // namespace vesk::x11
