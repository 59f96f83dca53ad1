// SimPlatform: the simulated desktop with every seam service, handed out as one Platform.
#pragma once

#include "platform/platform.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_defaults.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dispatch.h"
#include "platform/sim/sim_log.h"
#include "platform/sim/sim_screens.h"
#include "platform/sim/sim_ui.h"
#include "platform/sim/sim_window_services.h"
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

    SimDesktop& desktop() { return desktop_; }
    SimDispatch& dispatch() { return dispatch_; }
    SimAccessibility& accessibility() { return accessibility_; }
    SimWindowServices& windowServices() { return windowServices_; }
    SimWorkspace& workspace() { return workspace_; }
    SimScreens& screens() { return screens_; }
    SimLog& log() { return log_; }
    SimDefaults& defaults() { return defaults_; }
    SimUI& ui() { return ui_; }

    // Time, as on SimDispatch.

    std::size_t runUntilIdle() { return dispatch_.runUntilIdle(); }
    std::size_t advance(double seconds) { return dispatch_.advance(seconds); }
    std::size_t drainQueues() { return dispatch_.drainQueues(); }
    std::size_t settle() { return dispatch_.settle(); }
    double now() { return dispatch_.now(); }

private:
    SimDispatch dispatch_;
    SimDesktop desktop_;
    SimAccessibility accessibility_;
    SimWindowServices windowServices_;
    SimWorkspace workspace_;
    SimScreens screens_;
    SimLog log_;
    SimDefaults defaults_;
    SimUI ui_;
};

} // namespace vesk::sim
