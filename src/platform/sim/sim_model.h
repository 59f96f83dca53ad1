// The values a simulated desktop is made of: applications, windows, screens, spaces, events.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "platform/ax_names.h"
#include "platform/element.h"
#include "platform/value.h"
#include "platform/workspace.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesk::sim {

/// A running (or terminated) application.
struct SimApp {
    /// An ordinary application: named after its bundle identifier, its icon numbered by its pid.
    static SimApp ordinary(const std::string& bundle, ProcessId pid) {
        SimApp app;
        app.pid = pid;
        app.bundleIdentifier = bundle;
        app.icon = Image{static_cast<std::uint64_t>(pid)};
        app.name = bundle;
        return app;
    }

    ProcessId pid = 0;
    std::optional<std::string> bundleIdentifier{};
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    std::optional<Image> icon{};
    /// The window list's "kCGWindowOwnerName".
    std::string name{};
    bool terminated = false;
    /// Every accessibility call to a hung application gives up after the messaging timeout
    /// with "cannot complete".
    bool hung = false;
    /// AXObserverCreate fails for this application.
    bool refusesObservers = false;
    /// Notification names the application refuses to register ("notification unsupported").
    std::set<std::string, std::less<>> refusedNotifications{};
    /// The window the application reports as "AXFocusedWindow" (0: none).
    WindowNumber focusedWindow = 0;
    /// Its windows take no focus (an X client with a false input hint and no WM_TAKE_FOCUS):
    /// making one main or the application frontmost succeeds and changes nothing, so the
    /// focus stays where it was.
    bool refusesFocus = false;

    friend bool operator==(const SimApp&, const SimApp&) = default;
};

/// A window, with its frame in top-left-origin points.
struct SimWindow {
    /// 0 when added: the desktop gives the next free number.
    WindowNumber number = 0;
    ProcessId owner = 0;
    /// "AXTitle"; absent makes the read fail with "no value".
    std::optional<std::string> title = std::string();
    /// "AXSubrole"; absent makes the read fail with "no value". Sheets ("AXSheet") and dialogs
    /// ("AXDialog") are windows with another subrole.
    std::optional<std::string> subrole = std::string(ax::standardWindow);
    Rect frame{};
    /// "kCGWindowLayer": 0 for ordinary windows, negative for desktop elements.
    std::int64_t layer = 0;
    /// "kCGWindowAlpha"; absent leaves the key out of the window list.
    std::optional<double> alpha = 1.0;
    /// Shown at all (false: ordered out or minimised).
    bool onScreen = true;
    /// The space the window lives on; 0 when added: the current space of the screen holding
    /// most of it. It is on screen only while that space is current on its display.
    SpaceId space = 0;
    /// The application keeps the window at least this large.
    Size minimumSize{};
    /// Sizes snap down to minimumSize + n × sizeIncrement (like xterm's character cells); 0 in a
    /// dimension means no snapping.
    Size sizeIncrement{};
    /// Position or size writes are refused: the window stays as it was and the write returns
    /// refusalStatus (set it to success for an application that silently ignores writes).
    bool refusesMove = false;
    bool refusesResize = false;
    AxStatus refusalStatus = ax::failure;
    /// Listed in its application's "AXWindows".
    bool inAccessibilityList = true;
    /// `windowNumber()` of its element succeeds.
    bool numberReadable = true;
    /// Entries merged into this window's window-list dictionary (an absent value removes the key),
    /// to script malformed entries.
    Value::Dictionary listOverrides{};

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
    /// The display's UUID string; empty when added: made from the display number. The
    /// "Display Identifier" of its spaces entry is this string unless spacesIdentifier is set.
    std::string uuid{};
    std::optional<std::string> spacesIdentifier{};
    std::string name{};

    friend bool operator==(const SimScreen&, const SimScreen&) = default;
};

/// A desktop space of one display.
struct SimSpace {
    SpaceId id = 0;
    /// 0 for an ordinary desktop; 4 for a full-screen application's space.
    std::int32_t type = 0;

    friend bool operator==(const SimSpace&, const SimSpace&) = default;
};

/// The spaces of one display, in order, and the one it shows.
struct SimDisplaySpaces {
    std::uint32_t displayNumber = 0;
    std::vector<SimSpace> spaces{};
    SpaceId current = 0;

    friend bool operator==(const SimDisplaySpaces&, const SimDisplaySpaces&) = default;
};

/// Something the desktop reports: an accessibility notification or a workspace notification.
struct SimEvent {
    enum class Kind : std::uint8_t {
        accessibility,
        activeSpaceChanged,
        applicationActivated,
        applicationTerminated,
        didWake,
    };
    Kind kind = Kind::accessibility;
    /// Accessibility: the element the notification is registered on, its name, and the element
    /// handed to the callback.
    Element target{};
    std::string name{};
    Element subject{};
    /// Workspace application notifications: the application.
    RunningApplication application{};
};

/// Elements of the simulated desktop.
inline Element applicationElement(ProcessId pid) {
    return {Element::Kind::application, pid, 0};
}
inline Element windowElement(ProcessId owner, WindowNumber number) {
    return {Element::Kind::window, owner, number};
}
inline Element systemWideElement() {
    return {Element::Kind::systemWide, 0, 0};
}

} // namespace vesk::sim
