// ShellPlatform: the services of the application shell, beside the engine's Platform.
#pragma once

#include "platform/application.h"
#include "platform/instances.h"
#include "platform/platform.h"
#include "platform/process_info.h"
#include "platform/service_manager.h"
#include "platform/settings_window.h"
#include "platform/signals.h"
#include "platform/status_bar.h"
#include "platform/url_events.h"
#include "platform/url_loader.h"

namespace vesk {

/// References to everything the application shell needs: the engine's platform and the
/// services of the process, the status bar, the settings window, URLs and the user's service
/// manager. The backend owns them and outlives the shell.
struct ShellPlatform {
    Platform platform;
    Application& application;
    StatusBar& statusBar;
    SettingsWindow& settingsWindow;
    UrlEvents& urlEvents;
    UrlLoader& urlLoader;
    ServiceManager& serviceManager;
    ProcessInfo& processInfo;
    Instances& instances;
    Signals& signals;
};

} // namespace vesk
