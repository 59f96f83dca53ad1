// The values a simulated desktop is made of: applications, windows, screens, spaces, the window
// manager's behaviour and the events the desktop raises.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "platform/window_system.h"
#include "platform/workspace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::sim {

/// A running (or terminated) application.
struct SimApp {
    /// An ordinary application: named after its application id, its icon numbered by its pid.
    static SimApp ordinary(const std::string& applicationId, ProcessId pid) {
        SimApp app;
        app.pid = pid;
        app.applicationId = applicationId;
        app.icon = Image{static_cast<std::uint64_t>(pid)};
        app.name = applicationId;
        return app;
    }

    ProcessId pid = 0;
    /// Also the application id of its windows (none when absent).
    std::optional<std::string> applicationId{};
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    std::optional<Image> icon{};
    std::string name{};
    bool terminated = false;
    /// The application answers nothing: a resize of its windows, which waits for its
    /// acknowledgement, is never confirmed, and it does not take the focus.
    bool hung = false;
    /// The window that has the focus among the application's (0: none); it has the keyboard
    /// focus while the application is active.
    WindowNumber focusedWindow = 0;

    friend bool operator==(const SimApp&, const SimApp&) = default;
};

/// A top-level window, with its outer frame in top-left-origin points.
struct SimWindow {
    /// The number the window system hands the system (unique for the run); 0 when added: the
    /// desktop gives the next free number.
    WindowNumber number = 0;
    /// The window system's own id (an X id); 0 when added: the number, or the id of a closed
    /// window where the window manager reuses ids.
    std::uint32_t serverId = 0;
    ProcessId owner = 0;
    std::string title{};
    Rect frame{};
    WindowKind kind = WindowKind::normal;
    WindowStates states{};
    double opacity = 1.0;
    /// False for a window that refuses the keyboard focus (xclock): focusing it only raises it.
    bool takesFocus = true;
    /// Mapped: false for a window its application has withdrawn, or that an iconify unmapped.
    bool onScreen = true;
    /// The space the window lives on; 0 when added: the current space of the screen holding
    /// most of it. It is shown only while that space is current on its display.
    SpaceId space = 0;
    /// The application keeps the window at least this large.
    Size minimumSize{};
    /// Sizes snap down to minimumSize + n × sizeIncrement (like xterm's character cells); 0 in a
    /// dimension means no snapping.
    Size sizeIncrement{};
    /// The window manager does not carry out moves or resizes of this window (a tiling window
    /// manager's): they are answered refused.
    bool refusesMove = false;
    bool refusesResize = false;
    /// The frame this program parked the window at, marked on the window so that the mark
    /// outlives the program; absent while the window is not parked.
    std::optional<Rect> parkedFrame{};

    friend bool operator==(const SimWindow&, const SimWindow&) = default;
};

/// A screen in bottom-left-origin points, with its display's identity.
struct SimScreen {
    Rect frame{};
    /// Empty when added: the frame without a 25-point menu bar on the primary screen, the whole
    /// frame on the others.
    Rect visibleFrame{};
    /// 0 when added: the next free display number. Absent from the seam's `Screen` when
    /// hasDisplayNumber is false.
    std::uint32_t displayNumber = 0;
    bool hasDisplayNumber = true;
    /// The display's lasting name (a monitor's output name); empty when added: "SIM-" and the
    /// display number.
    std::string displayId{};
    std::string name{};

    friend bool operator==(const SimScreen&, const SimScreen&) = default;
};

/// A desktop space of one display.
struct SimSpace {
    SpaceId id = 0;
    /// False for a space given to one full-screen window.
    bool desktop = true;

    friend bool operator==(const SimSpace&, const SimSpace&) = default;
};

/// The spaces of one display, in order, and the one it shows.
struct SimDisplaySpaces {
    std::uint32_t displayNumber = 0;
    std::vector<SimSpace> spaces{};
    SpaceId current = 0;

    friend bool operator==(const SimDisplaySpaces&, const SimDisplaySpaces&) = default;
};

/// How the desktop's window manager and server behave, as real ones were measured to. The
/// default lets a client put any window anywhere (fluxbox).
struct SimWindowManager {
    /// Where a window asked to stand (partly) off the screens ends up.
    enum class Confinement : std::uint8_t {
        none,     ///< where it was asked to
        tenth,    ///< a tenth of its width and height kept on the screen each way (openbox)
        workArea, ///< wholly inside the work area (icewm)
        titleBar, ///< its title bar kept in the work area (xfwm4)
    };
    Confinement confinement = Confinement::none;
    /// The title bar's height for `Confinement::titleBar`.
    double titleBarHeight = 24;
    /// What the window system does with a park the window manager kept on screen (more than a
    /// point of the window still on a screen): answers it refused (false), or hides the window
    /// by iconifying it and answers done (true), as the X11 backend does.
    bool iconifiesKeptParks = false;
    /// Iconified windows stay mapped (mutter, muffin): mapping one does not bring it back, only
    /// activating it does.
    bool keepsIconifiedMapped = false;
    /// How long a window coming back from iconified takes to stand at its frame (an animation),
    /// in seconds; its placement is confirmed only then.
    double returnDelay = 0;
    /// The server answers nothing (another client holds a grab): reads and writes give up after
    /// the timeout.
    bool stalled = false;
    /// A new window gets the server id of the window closed last (X reuses ids).
    bool reusesIds = false;
    /// False while the window manager is being replaced (`SimDesktop::replaceWindowManager`):
    /// it lists no window, though the window system still knows each one by its id.
    bool managing = true;
    /// A window manager taking the windows over puts windows parked in a corner back where
    /// part of them shows (kwin_x11 --replace left 100 x 100 points of each in the corner).
    bool pullsParksOnScreen = false;
    /// A placement leaves a minimized window minimized (mutter and muffin when a return only
    /// maps the window): it is confirmed at its frame but stays hidden and unlisted.
    bool keepsPlacedWindowsMinimized = false;

    friend bool operator==(const SimWindowManager&, const SimWindowManager&) = default;
};

/// Something the desktop reports: a window event or a workspace notification.
struct SimEvent {
    enum class Kind : std::uint8_t {
        window,
        activeSpaceChanged,
        applicationActivated,
        applicationTerminated,
        didWake,
    };
    Kind kind = Kind::window;
    /// Window events; `serverId` is the window system's id of the window.
    WindowEvent window{};
    std::uint32_t serverId = 0;
    /// Workspace application notifications: the application.
    RunningApplication application{};
};

} // namespace vesk::sim
