// The fn-hold state machine: idle, waiting 0.3 s, holding.
#include "input/fn_hold.h"

namespace vesk {

// Reports a hold once fn has been down alone for the whole delay. A key press, or a modifier
// change that leaves anything but fn alone, cancels the wait or ends the hold.
FnHold::FnHold(const Platform& platform, const InputServices& input)
    : dispatch_(platform.dispatch)
    , monitors_(input.eventMonitors) {}

FnHold::~FnHold() {
    pending_.cancel();
}

void FnHold::start() {
    if (monitor_.isActive()) {
        return;
    }
    monitor_ = monitors_.addGlobalMonitor(eventmask::flagsChanged | eventmask::keyDown,
                                          [this](const MonitorEvent& event) { handle(event); });
}

void FnHold::handle(const MonitorEvent& event) {
    const bool fnAlone = event.type == MonitorEventType::flagsChanged &&
                         (event.modifierFlags & eventflag::deviceIndependent) == eventflag::fn;
    if (fnAlone) {
        // Repeated fn-only events neither restart the delay nor begin a second hold.
        if (pending_.isValid() || holding_) {
            return;
        }
        pending_ = dispatch_.after(holdDelay, [this] {
            pending_ = WorkItem();
            holding_ = true;
            if (onBegin) {
                onBegin();
            }
        });
        return;
    }
    pending_.cancel();
    pending_ = WorkItem();
    // onEnd runs only after a hold has begun, so a short tap of fn triggers neither callback.
    if (holding_) {
        holding_ = false;
        if (onEnd) {
            onEnd();
        }
    }
}

} // namespace vesk
