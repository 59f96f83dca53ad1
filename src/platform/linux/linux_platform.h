// LinuxPlatform: every seam service on an X11 desktop with Qt's event loop, in one owner.
#pragma once

#include "platform/input_services.h"
#include "platform/linux/input/x11_input.h"
#include "platform/linux/json_defaults.h"
#include "platform/linux/qt/event_pump.h"
#include "platform/linux/qt/qt_dispatch.h"
#include "platform/linux/qt/qt_ui.h"
#include "platform/linux/stderr_log.h"
#include "platform/linux/x11/session.h"
#include "platform/linux/x11/x11_screens.h"
#include "platform/linux/x11/x11_spaces.h"
#include "platform/linux/x11/x11_window_system.h"
#include "platform/linux/x11/x11_workspace.h"
#include "platform/linux/x11_ui_desktop.h"
#include "platform/platform.h"
#include "platform/subscription.h"
#include "platform/work_item.h"

#include <memory>
#include <string>

namespace vesk {

/// The backend of the real product. Made on the main thread after the QGuiApplication (or
/// QApplication), which must run Qt's xcb platform plugin on the same X display (set
/// QT_QPA_PLATFORM=xcb and DISPLAY, or pass "-platform xcb -display NAME", before making it);
/// with another plugin (offscreen) the panels work but never reach the X display. Qt's high-DPI
/// scaling is best left off (QT_ENABLE_HIGHDPI_SCALING=0): the platform's points are X pixels,
/// and panels divide them by Qt's device pixel ratio. Components that hold its `platform()`
/// (their panels and writer queues) must be gone before it.
class LinuxPlatform {
public:
    struct Options {
        /// The X display; the environment's DISPLAY when empty.
        std::string display;
        /// The preferences file; JsonDefaults::standardPath() when empty.
        std::string defaultsPath;
    };

    /// Connects and starts following the desktop; null when no X server answers or no
    /// QGuiApplication exists.
    static std::unique_ptr<LinuxPlatform> open(const Options& options);
    ~LinuxPlatform();

    Platform platform();
    x11::X11WindowSystem& windowSystem() { return windowSystem_; }
    /// The input services: hot keys, the scroll tap, event monitors, multitouch, haptics.
    InputServices input() { return input_.services(); }

    x11::Session& session() { return *session_; }
    qt::QtDispatch& dispatch() { return dispatch_; }
    qt::QtUi& ui() { return ui_; }
    x11::X11Input& x11Input() { return input_; }

private:
    LinuxPlatform(std::unique_ptr<x11::Session> session, const std::string& defaultsPath);
    void handle(const void* event);
    static bool pointerOverOwnWindow();
    void retryTracker();

    std::unique_ptr<x11::Session> session_;
    qt::QtDispatch dispatch_;
    StderrLog log_;
    JsonDefaults defaults_;
    X11UiDesktop uiDesktop_;
    qt::QtUi ui_;
    x11::X11WindowSystem windowSystem_;
    x11::X11Spaces spaces_;
    x11::X11Workspace workspace_;
    x11::X11Screens screens_;
    x11::X11Input input_;
    qt::EventPump pump_;
    Subscription restacked_;
    /// A tracker read that timed out is repeated after this long, until it is answered.
    static constexpr double trackerRetryDelay = 0.05;
    WorkItem trackerRetry_;
};

} // namespace vesk
