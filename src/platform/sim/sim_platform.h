// SimPlatform: the simulated desktop with every seam service, handed out as one Platform and
// one InputServices.
#pragma once

#include "platform/input_services.h"
#include "platform/platform.h"
#include "platform/sim/sim_defaults.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dispatch.h"
#include "platform/sim/sim_haptics.h"
#include "platform/sim/sim_keyboard.h"
#include "platform/sim/sim_log.h"
#include "platform/sim/sim_screens.h"
#include "platform/sim/sim_spaces.h"
#include "platform/sim/sim_trackpad.h"
#include "platform/sim/sim_ui.h"
#include "platform/sim/sim_window_system.h"
#include "platform/sim/sim_workspace.h"

namespace vesk::sim {

/// Owns a simulated desktop and its services. Tests script the desktop, hand `platform()` to
/// the components under test, turn virtual time and read what was recorded. Components must be
/// destroyed before the SimPlatform.
class SimPlatform {
public:
    SimPlatform();
    ~SimPlatform();
    SimPlatform(const SimPlatform&) = delete;
    SimPlatform& operator=(const SimPlatform&) = delete;

    Platform platform();
    /// The input services: keyboard (monitors, hot keys), trackpad (scroll tap, multitouch),
    /// haptics (actuator, performer).
    InputServices input();

    SimDesktop& desktop() { return desktop_; }
    SimDispatch& dispatch() { return dispatch_; }
    SimWindowSystem& windowSystem() { return windowSystem_; }
    SimSpaces& spaces() { return spaces_; }
    SimWorkspace& workspace() { return workspace_; }
    SimScreens& screens() { return screens_; }
    SimLog& log() { return log_; }
    SimDefaults& defaults() { return defaults_; }
    SimUI& ui() { return ui_; }
    SimKeyboard& keyboard() { return keyboard_; }
    SimTrackpad& trackpad() { return trackpad_; }
    SimHaptics& haptics() { return haptics_; }

    // Time, as on SimDispatch.

    std::size_t runUntilIdle() { return dispatch_.runUntilIdle(); }
    std::size_t advance(double seconds) { return dispatch_.advance(seconds); }
    std::size_t drainQueues() { return dispatch_.drainQueues(); }
    std::size_t settle() { return dispatch_.settle(); }
    double now() { return dispatch_.now(); }

private:
    SimDispatch dispatch_;
    SimDesktop desktop_;
    SimWindowSystem windowSystem_;
    SimSpaces spaces_;
    SimWorkspace workspace_;
    SimScreens screens_;
    SimLog log_;
    SimDefaults defaults_;
    SimUI ui_;
    SimKeyboard keyboard_;
    SimTrackpad trackpad_;
    SimHaptics haptics_;
};

} // namespace vesk::sim
