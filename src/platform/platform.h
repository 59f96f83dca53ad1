// Platform: every seam interface in one aggregate, handed to system components at construction.
#pragma once

#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/log.h"
#include "platform/screens.h"
#include "platform/spaces.h"
#include "platform/ui.h"
#include "platform/window_system.h"
#include "platform/workspace.h"

namespace vesk {

/// References to the platform services. The backend owns them and outlives every component
/// that holds this aggregate.
struct Platform {
    WindowSystem& windowSystem;
    Spaces& spaces;
    Workspace& workspace;
    Screens& screens;
    Dispatch& dispatch;
    Log& log;
    Defaults& defaults;
    UI& ui;
};

} // namespace vesk
