// SimDesktop: the scripted model of a desktop that the simulated platform services read and
// change.
#pragma once

#include "platform/sim/sim_model.h"
#include "platform/window_services.h"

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
    std::optional<ProcessId> frontmost;
    Point pointer;
    ProcessId ownPid = 99;
    Connection connection = 0x5eed;
    bool trusted = true;
    int trustPrompts = 0;
    /// The active space when no display has spaces.
    SpaceId fallbackSpace = 1;
    std::optional<Value> windowListOverride;
    std::optional<Value> spacesOverride;
    /// Turns a requested top-left position into the one the window gets (a window manager that
    /// clamps windows on screen); none keeps the request.
    std::function<Point(const SimWindow&, Point)> movePolicy;
    std::vector<std::string> openedURLs;
    bool openURLResult = true;
    WindowNumber nextWindowNumber = 100;
    std::uint32_t nextDisplayNumber = 1;
    SpaceId nextSpaceId = 1;

    SimApp* app(ProcessId pid);
    /// A running application under pid, or null.
    SimApp* runningApp(ProcessId pid);
    SimWindow* window(WindowNumber number);
    SimDisplaySpaces* display(std::uint32_t displayNumber);
    /// The top-left-origin form of a bottom-left-origin screen rectangle.
    Rect topLeft(const Rect& screenRect) const;
    /// True while the window's space is the current space of its display (or of any display).
    bool spaceShown(SpaceId space) const;
    /// Shown at all and on a shown space.
    bool visible(const SimWindow& w) const;
    /// The current space of the display under most of a top-left-origin frame (the active
    /// display's when none).
    SpaceId spaceFor(const Rect& frame) const;
    SpaceId activeSpace() const;

    void raise(WindowNumber number);
    /// Sets a window's size the way an application does (minimum size, increments); raises
    /// "AXResized" when it changed. The top-left corner stays.
    void resize(SimWindow& w, Size requested, std::vector<SimEvent>& events);
    /// Makes pid frontmost; raises "application activated" when it changed.
    void activate(ProcessId pid, std::vector<SimEvent>& events);
    /// Sets the application's focused window; raises "AXFocusedWindowChanged" when it changed.
    void setFocused(SimApp& app, WindowNumber number, std::vector<SimEvent>& events);
    void notify(const Element& target, std::string_view name, const Element& subject,
                std::vector<SimEvent>& events);
};

/// RunningApplication snapshot of a simulated application.
RunningApplication runningApplication(const SimApp& app);

/// The simulated desktop: applications, windows, screens, spaces, pointer and frontmost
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
    /// Makes an application hang (every accessibility call to it times out) or answer again.
    void setHung(ProcessId pid, bool hung);
    void editApp(ProcessId pid, const std::function<void(SimApp&)>& change);
    std::optional<SimApp> app(ProcessId pid) const;
    /// Makes pid the frontmost application ("application activated" when it changed).
    void activate(ProcessId pid);
    std::optional<ProcessId> frontmost() const;
    ProcessId ownPid() const;

    // Windows.

    /// Adds a window in front of all others and raises "AXWindowCreated" on its application.
    /// Returns its number.
    WindowNumber addWindow(SimWindow window);
    /// Closes a window: "AXUIElementDestroyed" on it; its application focuses its next window.
    void closeWindow(WindowNumber number);
    /// Changes a window directly; raises nothing.
    void editWindow(WindowNumber number, const std::function<void(SimWindow&)>& change);
    std::optional<SimWindow> window(WindowNumber number) const;
    /// The window's frame (top-left origin); empty when there is no such window.
    Rect frame(WindowNumber number) const;
    /// Window numbers front to back.
    std::vector<WindowNumber> stacking() const;
    /// The user drags the window to frame: minimum size and increments apply, "AXResized" when
    /// the size changed.
    void userResize(WindowNumber number, const Rect& frame);
    void raise(WindowNumber number);
    /// The user clicks the window: raised, focused in its application, application frontmost.
    void focus(WindowNumber number);

    // Screens and spaces.

    /// Adds a screen (the first one is the primary) with one desktop space; returns its display
    /// number.
    std::uint32_t addScreen(SimScreen screen);
    void removeScreen(std::uint32_t displayNumber);
    void editScreen(std::uint32_t displayNumber, const std::function<void(SimScreen&)>& change);
    std::vector<SimScreen> screens() const;
    /// Adds a space after the display's others; returns its id.
    SpaceId addSpace(std::uint32_t displayNumber, std::int32_t type = spaces::desktopType);
    /// Shows a space on its display, makes that display active and raises "active space
    /// changed".
    void switchSpace(std::uint32_t displayNumber, SpaceId space);
    SpaceId currentSpace(std::uint32_t displayNumber) const;
    /// The spaces of a display, in order.
    std::vector<SimSpace> spacesOf(std::uint32_t displayNumber) const;
    /// The space the window server reports as active.
    SpaceId activeSpace() const;
    void setPointer(Point bottomLeft);

    // Platform-wide behaviour.

    void setTrusted(bool trusted);
    /// How many times the permission prompt was shown.
    int trustPrompts() const;
    void wake();
    /// Replaces the whole window list (absent or malformed values included); none restores it.
    void setWindowListOverride(std::optional<Value> list);
    void setSpacesOverride(std::optional<Value> spaces);
    void setMovePolicy(std::function<Point(const SimWindow&, Point)> policy);

private:
    void emit(const std::vector<SimEvent>& events);

    mutable std::mutex mutex_;
    SimDesktopState state_;
    std::mutex listenerMutex_;
    Listener listener_;
};

} // namespace vesk::sim
