// InputServices: the seam's input interfaces in one aggregate, handed to the input components.
#pragma once

#include "platform/event_monitors.h"
#include "platform/event_tap.h"
#include "platform/haptic_feedback.h"
#include "platform/hotkey_service.h"
#include "platform/multitouch.h"

namespace vesk {

/// References to the input services, beside `Platform`. The backend owns them and outlives
/// every component that holds this aggregate.
struct InputServices {
    EventTaps& eventTaps;
    EventMonitors& eventMonitors;
    HotKeyService& hotKeys;
    Multitouch& multitouch;
    Actuators& actuators;
    HapticPerformer& hapticPerformer;
};

} // namespace vesk
