// SimShell: the application shell's services of the simulated desktop, beside a SimPlatform.
#pragma once

#include "platform/shell_platform.h"
#include "platform/sim/sim_application.h"
#include "platform/sim/sim_journal.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_process.h"
#include "platform/sim/sim_settings_window.h"
#include "platform/sim/sim_status_bar.h"
#include "platform/sim/sim_url_loader.h"

namespace vesk::sim {

/// Owns the shell's simulated services over a SimPlatform's desktop and clock. Must be destroyed
/// before that SimPlatform, and after the components it serves.
class SimShell {
public:
    explicit SimShell(SimPlatform& sim);
    SimShell(const SimShell&) = delete;
    SimShell& operator=(const SimShell&) = delete;

    ShellPlatform platform();

    SimApplication& application() { return application_; }
    SimStatusBar& statusBar() { return statusBar_; }
    SimSettingsWindow& settingsWindow() { return settingsWindow_; }
    SimUrlEvents& urlEvents() { return urlEvents_; }
    SimUrlLoader& urlLoader() { return urlLoader_; }
    SimServiceManager& serviceManager() { return serviceManager_; }
    SimProcessInfo& processInfo() { return processInfo_; }
    SimInstances& instances() { return instances_; }
    SimSignals& signals() { return signals_; }
    /// What the application, status bar, URL events and loader and signals were asked, in order.
    SimJournal& journal() { return journal_; }

private:
    SimPlatform& sim_;
    SimJournal journal_;
    SimApplication application_;
    SimStatusBar statusBar_;
    SimSettingsWindow settingsWindow_;
    SimUrlEvents urlEvents_;
    SimUrlLoader urlLoader_;
    SimServiceManager serviceManager_;
    SimProcessInfo processInfo_;
    SimInstances instances_;
    SimSignals signals_;
};

} // namespace vesk::sim
