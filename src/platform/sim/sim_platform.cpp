// Wiring of the simulated platform: desktop events go to the observers and subscribers.
#include "platform/sim/sim_platform.h"

namespace vesk::sim {

// Passes every desktop event to the window system first and the workspace second, and hands the
// services out in two bundles.
SimPlatform::SimPlatform()
    : windowSystem_(desktop_, dispatch_)
    , spaces_(desktop_)
    , workspace_(desktop_, dispatch_)
    , screens_(desktop_)
    , log_(dispatch_)
    , ui_(desktop_, dispatch_)
    , keyboard_(dispatch_)
    , trackpad_(dispatch_)
    , haptics_(dispatch_) {
    desktop_.setListener([this](const SimEvent& event) {
        windowSystem_.deliver(event);
        workspace_.deliver(event);
    });
}

SimPlatform::~SimPlatform() {
    // The listener captures this, and the services are destroyed before desktop_, so it is removed
    // while they still exist.
    desktop_.setListener(nullptr);
}

Platform SimPlatform::platform() {
    return {windowSystem_, spaces_, workspace_, screens_, dispatch_, log_, defaults_, ui_};
}

} // namespace vesk::sim

namespace vesk::sim {

// The keyboard, trackpad and haptics objects each fill two places, so both services share one
// object's state.
InputServices SimPlatform::input() {
    return {trackpad_, keyboard_, keyboard_, trackpad_, haptics_, haptics_};
}

} // namespace vesk::sim
