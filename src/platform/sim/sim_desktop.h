// SimDesktop: the scripted model of a desktop that the simulated platform services read and
// change.
#pragma once

#include "platform/sim/sim_model.h"
#include "platform/spaces.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace vesk::sim {

/// The desktop's state. Only reachable under the desktop's lock (`SimDesktop::edit`/`read`);
/// its helpers queue the notifications a change raises in `events`.
struct SimDesktopState {
    std::vector<SimApp> apps; ///< in launch order, terminated ones kept
    std::map<WindowNumber, SimWindow> windows;
    std::vector<WindowNumber> stacking; ///< front to back
    std::vector<SimScreen> screens;     ///< primary first
    std::vector<SimDisplaySpaces> displays;
    std::uint32_t activeDisplay = 0; ///< display whose current space is the active space
    std::optional<ProcessId> activeApp;
    Point pointer;
    ProcessId ownPid = 99;
    bool trusted = true;
    int trustPrompts = 0;
    /// The active space when no display has spaces.
    SpaceId fallbackSpace = 1;
    SimWindowManager windowManager;
    /// Replaces the displays' spaces as the window system reports them, while set.
    std::optional<std::optional<std::vector<DisplaySpaces>>> spacesOverride;
    std::vector<std::string> openedURLs;
    bool openURLResult = true;
    WindowNumber nextWindowNumber = 100;
    std::uint32_t nextDisplayNumber = 1;
    SpaceId nextSpaceId = 1;
    /// Server ids of closed windows, the latest last, for a window manager that reuses them.
    std::vector<std::uint32_t> freedServerIds;

    SimApp* app(ProcessId pid);
    /// A running application under pid, or null.
    SimApp* runningApp(ProcessId pid);
    SimWindow* window(WindowNumber number);
    /// The live window with this server id, or null.
    SimWindow* windowByServerId(std::uint32_t serverId);
    SimDisplaySpaces* display(std::uint32_t displayNumber);
    /// The top-left-origin form of a bottom-left-origin screen rectangle.
    Rect topLeft(const Rect& screenRect) const;
    /// True while the window's space is the current space of its display (or of any display).
    bool spaceShown(SpaceId space) const;
    /// Mapped, not iconified and on a shown space.
    bool visible(const SimWindow& w) const;
    /// What the window system lists while its window manager manages windows: visible windows,
    /// and the windows parked by this program on a shown space (an iconified park included).
    bool listed(const SimWindow& w) const;
    /// The window with the keyboard focus: the active application's focused window; 0 when
    /// none has it.
    WindowNumber activeWindow() const;
    /// The current space of the display under most of a top-left-origin frame (the active
    /// display's when none).
    SpaceId spaceFor(const Rect& frame) const;
    SpaceId activeSpace() const;

    /// Where the window manager lets a window of size `size` asked to stand at `requested`
    /// stand.
    Point confined(Size size, Point requested) const;
    /// The area of frame that lies on the screens.
    double areaOnScreens(const Rect& frame) const;

    void raise(WindowNumber number);
    /// Moves a window where the window manager lets it stand; raises "moved" when it changed.
    void move(SimWindow& w, Point requested, std::vector<SimEvent>& events);
    /// Sets a window's size the way an application does (minimum size, increments); raises
    /// "resized" when it changed. The top-left corner stays.
    void resize(SimWindow& w, Size requested, std::vector<SimEvent>& events);
    /// Makes pid the active application; raises "application activated" when it changed.
    void activate(ProcessId pid, std::vector<SimEvent>& events);
    /// Sets the application's focused window.
    void setFocused(SimApp& app, WindowNumber number, std::vector<SimEvent>& events);
    /// Changes a window's states; raises "states changed" when they changed.
    void setStates(SimWindow& w, WindowStates states, std::vector<SimEvent>& events);
    /// The window manager's iconify: unmapped, unless it keeps iconified windows mapped.
    void iconify(SimWindow& w, std::vector<SimEvent>& events);
    /// A map request: brings an iconified window back unless the window manager keeps
    /// iconified windows mapped. True when the window is shown afterwards.
    bool map(SimWindow& w, std::vector<SimEvent>& events);
    /// An activation request (a pager's): the window comes back, to the front and, when it
    /// takes it, gets the focus with its application active.
    void activateWindow(SimWindow& w, std::vector<SimEvent>& events);
    /// Raises "activated" when the active window is no longer `before`.
    void noteActive(WindowNumber before, std::vector<SimEvent>& events) const;
    /// Queues a window event.
    void notify(WindowEvent::Kind kind, const SimWindow& w, std::vector<SimEvent>& events) const;
};

/// RunningApplication snapshot of a simulated application.
RunningApplication runningApplication(const SimApp& app);

/// The simulated desktop: applications, windows, screens, spaces, pointer and active
/// application. Thread-safe: every access takes the desktop's lock; the notifications a change
/// raises go to the listener after the lock is released.
class SimDesktop {
public:
    using Listener = std::function<void(const SimEvent&)>;

    /// Receives every notification the desktop raises (set once by `SimPlatform`).
    void setListener(Listener listener);

    /// Runs f(state, events) under the lock, then reports the events. For sim services and
    /// scripting beyond the helpers below.
    template <typename F>
    decltype(auto) edit(F&& f) {
        std::vector<SimEvent> events;
        struct Emit {
            SimDesktop& desktop;
            std::vector<SimEvent>& events;
            ~Emit() { desktop.emit(events); }
        } emit{*this, events};
        std::lock_guard lock(mutex_);
        return f(state_, events);
    }

    /// Runs f(state) under the lock; nothing changes.
    template <typename F>
    decltype(auto) read(F&& f) const {
        std::lock_guard lock(mutex_);
        return f(static_cast<const SimDesktopState&>(state_));
    }

    // Applications.

    /// Adds (or relaunches) an application. Returns its pid.
    ProcessId addApp(SimApp app);
    /// Quits an application: its windows disappear and "application terminated" is raised.
    void terminate(ProcessId pid);
    /// Makes an application hang (see `SimApp::hung`) or answer again.
    void setHung(ProcessId pid, bool hung);
    void editApp(ProcessId pid, const std::function<void(SimApp&)>& change);
    std::optional<SimApp> app(ProcessId pid) const;
    /// Makes pid the active application ("application activated" when it changed).
    void activate(ProcessId pid);
    std::optional<ProcessId> activeApplication() const;
    ProcessId ownPid() const;

    // Windows.

    /// Adds a window in front of all others and raises "appeared". Returns its number.
    WindowNumber addWindow(SimWindow window);
    /// Closes a window: "closed"; its application focuses its next window.
    void closeWindow(WindowNumber number);
    /// Changes a window directly; raises nothing.
    void editWindow(WindowNumber number, const std::function<void(SimWindow&)>& change);
    std::optional<SimWindow> window(WindowNumber number) const;
    /// The window's frame (top-left origin); empty when there is no such window.
    Rect frame(WindowNumber number) const;
    /// Window numbers front to back.
    std::vector<WindowNumber> stacking() const;
    /// The user drags the window to frame: minimum size and increments apply; "moved" and
    /// "resized" when the origin or the size changed.
    void userResize(WindowNumber number, const Rect& frame);
    void raise(WindowNumber number);
    /// The user clicks the window: raised and, when it takes the focus, focused in its
    /// application with the application active.
    void focus(WindowNumber number);

    // Screens and spaces.

    /// Adds a screen (the first one is the primary) with one desktop space; returns its display
    /// number. Screen changes raise "screens changed".
    std::uint32_t addScreen(SimScreen screen);
    void removeScreen(std::uint32_t displayNumber);
    void editScreen(std::uint32_t displayNumber, const std::function<void(SimScreen&)>& change);
    std::vector<SimScreen> screens() const;
    /// Adds a space after the display's others (a full-screen window's space when desktop is
    /// false); returns its id.
    SpaceId addSpace(std::uint32_t displayNumber, bool desktop = true);
    /// Shows a space on its display, makes that display active and raises "active space
    /// changed".
    void switchSpace(std::uint32_t displayNumber, SpaceId space);
    SpaceId currentSpace(std::uint32_t displayNumber) const;
    /// The spaces of a display, in order.
    std::vector<SimSpace> spacesOf(std::uint32_t displayNumber) const;
    /// The space the window system reports as active.
    SpaceId activeSpace() const;
    void setPointer(Point bottomLeft);

    // Platform-wide behaviour.

    void setTrusted(bool trusted);
    /// How many times the permission prompt was shown.
    int trustPrompts() const;
    void wake();
    /// The window manager goes away (`managing` false): no window is listed until
    /// `windowManagerBack`; every window keeps its id.
    void replaceWindowManager();
    /// The new window manager takes every window over with the same ids: each raises "states
    /// changed", and a corner park is pulled on screen where `pullsParksOnScreen` says so.
    void windowManagerBack();
    /// The display takes another lasting name and its spaces new ids, their windows along (as
    /// X11 names a monitor's desktops after the monitor: a split or removal renames it).
    void renameDisplay(std::uint32_t displayNumber, const std::string& displayId);
    /// The application moves its own window (no user involved); "moved" when it changed.
    void clientMove(WindowNumber number, Point origin);

    /// The window manager's behaviour, changed in place.
    void editWindowManager(const std::function<void(SimWindowManager&)>& change);
    SimWindowManager windowManager() const;
    /// Replaces the displays' spaces the window system reports (absent: it does not answer);
    /// `clearSpacesOverride` goes back to the model's.
    void overrideSpaces(std::optional<std::vector<DisplaySpaces>> displays);
    void clearSpacesOverride();

private:
    void emit(const std::vector<SimEvent>& events);

    mutable std::mutex mutex_;
    SimDesktopState state_;
    std::mutex listenerMutex_;
    Listener listener_;
};

} // namespace vesk::sim
