// ClientTracker: follows the desktop's client windows through root and client events and turns
// them into window and application changes.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "platform/linux/x11/atoms.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/root_facts.h"
#include "platform/linux/x11/signal.h"
#include "platform/linux/x11/window_facts.h"
#include "platform/linux/x11/window_numbers.h"

#include <map>
#include <optional>
#include <vector>

namespace vesk::x11 {

/// The desktop's clients as seen from events: with an EWMH window manager its client list and
/// active window; without one the mapped top-level windows and the input focus. Main thread
/// only.
class ClientTracker {
public:
    ClientTracker(Connection& connection, const Atoms& atoms, RootReader& root, FactsReader& facts,
                  WindowNumbers& numbers);

    /// The facts each tracked client is described by (class, title, type, state), read once
    /// and again only after the client changed one of them.
    static constexpr std::uint32_t describedFacts = factClass | factTitle | factType | factState;
    /// The facts read once, when a client is first tracked, besides the described ones.
    static constexpr std::uint32_t trackedFacts = factGeometry | factPid | factFocus;

    /// Selects the root's events and takes the first inventory (which reports nothing).
    void start();

    /// Handles one event read from the connection. Changes of the client list and of the
    /// active window are only noted: `drained()` reads them once for all the events of a drain.
    void handle(const xcb_generic_event_t* event);
    /// Reads the client list and the active window when events since the last call changed
    /// them, reporting what changed.
    void drained();

    /// True when a read for an event timed out (a loaded or grabbed server), so that a change
    /// it announced is not yet known; the owner calls `retry()` a little later, since no
    /// further event may come to repeat it.
    bool retryOwed() const { return rescanOwed_ || activeOwed_; }
    void retry();

    /// A client window came (a new entry of the client list, a top-level window mapped).
    Signal<xcb_window_t, ProcessId> windowAppeared;
    /// A client window went: destroyed (true), or withdrawn from the desktop (false).
    Signal<xcb_window_t, ProcessId, bool> windowGone;
    /// A client's size changed.
    Signal<xcb_window_t, ProcessId> windowResized;
    /// The active window changed; absent when no window is active.
    Signal<std::optional<xcb_window_t>, std::optional<ProcessId>> activeChanged;
    /// The current desktop or the number of desktops changed.
    Signal<> desktopChanged;
    /// The first client window of a process came (a process that had none), reported once the
    /// drain that found it has also read the active window.
    Signal<ProcessId> applicationAppeared;
    /// The last client window of a process went.
    Signal<ProcessId> applicationGone;
    /// A client's _NET_WM_ICON changed.
    Signal<xcb_window_t> iconChanged;
    /// A client's WM_HINTS changed (its icon pixmap, or only its other hints).
    Signal<xcb_window_t> iconHintsChanged;
    /// A child of the root (a top-level or frame window, any client's) was mapped, unmapped,
    /// moved or restacked, and may now stand over windows that were above it (or no longer
    /// hide the ones below).
    Signal<xcb_window_t> topLevelRestacked;
    /// A tracked client window was mapped (its own notification; a window manager maps a
    /// client again when it leaves the iconified state).
    Signal<xcb_window_t> clientMapped;
    /// Called when a window's own events are selected (true; its property changes come from
    /// then on) and when it is no longer tracked (false).
    std::function<void(xcb_window_t, bool)> onFollowed;
    /// Every configure notification of a client, with its client size and the sequence number
    /// of this program's last request the server had handled when it sent it.
    std::function<void(xcb_window_t, Size, unsigned int)> onClientSize;

    /// Processes with client windows, in the order they were first seen.
    std::vector<ProcessId> processes() const;
    std::optional<ProcessId> pidOf(xcb_window_t window) const;
    /// The client windows of pid, in the order they were first tracked.
    std::vector<xcb_window_t> windowsOf(ProcessId pid) const;
    /// The describedFacts of each tracked window (absent for a window not tracked), re-read in
    /// one batch for clients that changed them since.
    std::vector<std::optional<WindowFacts>> described(const std::vector<xcb_window_t>& windows);
    std::optional<xcb_window_t> activeWindow() const { return active_; }
    /// True when an EWMH window manager runs (its client list is followed).
    bool managed() const { return managed_; }
    std::optional<ProcessId> activePid() const;

    /// The top-level window that holds the input focus (focusedTopLevel).
    std::optional<xcb_window_t> focusedClient();

private:
    struct Client {
        ProcessId pid = 0;
        std::optional<Size> size;
        std::uint64_t order = 0;
        WindowFacts facts;
        /// A described fact changed since facts were read.
        bool stale = false;
    };

    void rescan(bool report);
    void refreshActive(bool report);
    void track(const WindowFacts& facts, bool report);
    /// Reports the processes whose first window came since the last call.
    void reportAppeared();
    void forget(xcb_window_t window, bool destroyed);
    void selectClientEvents(xcb_window_t window);
    bool describes(xcb_atom_t atom) const;

    Connection& connection_;
    const Atoms& atoms_;
    RootReader& root_;
    FactsReader& facts_;
    WindowNumbers& numbers_;
    bool managed_ = false;
    bool clientsChanged_ = false;
    bool activeMayHaveChanged_ = false;
    bool rescanOwed_ = false;
    bool activeOwed_ = false;
    std::map<xcb_window_t, Client> clients_;
    /// The clients of each process, in the order they were first tracked.
    std::map<ProcessId, std::vector<xcb_window_t>> byProcess_;
    std::map<ProcessId, std::uint64_t> firstSeen_;
    std::vector<ProcessId> appeared_;
    std::uint64_t order_ = 0;
    std::optional<xcb_window_t> active_;
};

} // namespace vesk::x11
