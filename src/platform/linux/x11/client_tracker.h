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
#include "platform/linux/x11/window_records.h"
#include "platform/window_system.h"

#include <optional>
#include <set>
#include <vector>

namespace vesk::x11 {

/// The events of client windows this program follows: the tracker selects them, and a
/// transaction that waits for a client's state selects them too (the same mask, so that
/// neither undoes the other) when the tracker has not taken the window on yet.
inline constexpr std::uint32_t clientEventMask =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;

/// The desktop's clients as seen from events: with an EWMH window manager its client list and
/// active window; without one the mapped top-level windows and the input focus. What it keeps
/// of each client lives in the client's WindowRecords record (TrackedClient): the description
/// (class, title, type, state, whether it takes the focus), read once and again only after its
/// property events said it changed (marked there as the event comes off the connection), its
/// frame (the root's child it lies in) and that frame's outer rectangle as last reported, from
/// the root's configure notifications. Main thread only.
class ClientTracker {
public:
    ClientTracker(Connection& connection, const Atoms& atoms, RootReader& root, FactsReader& facts,
                  WindowNumbers& numbers, WindowRecords& records);

    /// The facts each tracked client is described by, read once and again only after the
    /// client changed one of them (a change of its states reads the states alone).
    static constexpr std::uint32_t describedFacts =
        factClass | factTitle | factType | factState | factFocus;
    /// The facts read once, when a client is first tracked, besides the described ones.
    static constexpr std::uint32_t trackedFacts = factGeometry | factPid;

    /// Selects the root's events and takes the first inventory (which reports nothing).
    void start();

    /// Handles one event read from the connection. Changes of the client list, the active
    /// window, frames and states are only noted: `drained()` reads them once for all the events
    /// of a drain.
    void handle(const xcb_generic_event_t* event);
    /// Reads what events since the last call changed, reporting it.
    void drained();

    /// True when a read for an event timed out (a loaded or grabbed server), so that a change
    /// it announced is not yet known; the owner calls `retry()` a little later, since no
    /// further event may come to repeat it.
    bool retryOwed() const { return rescanOwed_ || activeOwed_; }
    void retry();

    /// A client window came (a new entry of the client list, a top-level window mapped); pid 0
    /// when unknown.
    Signal<xcb_window_t, ProcessId> windowAppeared;
    /// A client window went: destroyed (true), or withdrawn from the desktop (false).
    Signal<xcb_window_t, ProcessId, bool> windowGone;
    /// A client's frame moved (first flag) or changed its size (second), whoever asked.
    Signal<xcb_window_t, ProcessId, bool, bool> frameChanged;
    /// A client's title property changed.
    Signal<xcb_window_t, ProcessId> titleChanged;
    /// A client's minimized, maximized, full-screen or shaded state changed.
    Signal<xcb_window_t, ProcessId> statesChanged;
    /// The active window changed; absent when no window is active.
    Signal<std::optional<xcb_window_t>, std::optional<ProcessId>> activeChanged;
    /// The current desktop or the number of desktops changed.
    Signal<> desktopChanged;
    /// The monitors (RandR) or the work area changed.
    Signal<> screensChanged;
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
    /// A park this program hid had its states change and, read afresh, is not iconified
    /// (WM_STATE, _NET_WM_STATE_HIDDEN), by a read sent when replies had been read up to the
    /// number given (Connection::answeredUpTo). Told by states rather than maps, since some
    /// window managers (mutter, muffin, icewm) keep an iconified client mapped and only hide
    /// its frame, and by a fresh read rather than the change, since an iconify and a restore
    /// may come in one burst of events.
    Signal<xcb_window_t, unsigned int> clientRestored;

    /// Processes with client windows, in the order they were first seen.
    std::vector<ProcessId> processes() const;
    std::optional<ProcessId> pidOf(xcb_window_t window) const;
    /// Whether the window is a tracked client.
    bool tracks(xcb_window_t window) const { return records_.tracks(window); }
    /// The client windows of pid, in the order they were first tracked.
    std::vector<xcb_window_t> windowsOf(ProcessId pid) const {
        return pid != 0 ? records_.trackedClients(pid) : std::vector<xcb_window_t>{};
    }
    /// The described facts of each tracked window (absent for a window not tracked), with its
    /// pid, re-read in one batch for clients that changed them since.
    std::vector<std::optional<WindowFacts>> described(const std::vector<xcb_window_t>& windows);
    /// The root's child a tracked client lies in, as last known; absent when unknown.
    std::optional<xcb_window_t> frameOf(xcb_window_t window) const {
        return records_.frameOf(window);
    }
    std::optional<xcb_window_t> activeWindow() const { return active_; }
    /// True when an EWMH window manager runs (its client list is followed).
    bool managed() const { return managed_; }
    std::optional<ProcessId> activePid() const;

    /// The top-level window that holds the input focus (focusedTopLevel).
    std::optional<xcb_window_t> focusedClient();

private:
    void rescan(bool report);
    void refreshActive(bool report);
    void track(const WindowFacts& facts, bool report);
    /// Whether a tracked client of pid is there.
    bool hasWindows(ProcessId pid) const { return !windowsOf(pid).empty(); }
    /// Finds the frames of windows and their rectangles; reports moves and resizes when report.
    void findFrames(const std::vector<xcb_window_t>& windows, bool report);
    /// Takes a frame's new rectangle, reporting what changed.
    void frameConfigured(xcb_window_t client, const Rect& rect, bool report);
    /// Reports the clients whose states changed since last reported.
    void checkStates();
    /// Reports the processes whose first window came since the last call.
    void reportAppeared();
    void forget(xcb_window_t window, bool destroyed);
    void selectClientEvents(xcb_window_t window);

    Connection& connection_;
    const Atoms& atoms_;
    RootReader& root_;
    FactsReader& facts_;
    WindowNumbers& numbers_;
    WindowRecords& records_;
    bool managed_ = false;
    bool clientsChanged_ = false;
    bool activeMayHaveChanged_ = false;
    bool rescanOwed_ = false;
    bool activeOwed_ = false;
    std::vector<ProcessId> appeared_;
    /// Clients whose frame is to be found again (reparented), or whose states may have changed.
    std::set<xcb_window_t> framesOwed_;
    std::set<xcb_window_t> statesOwed_;
    std::uint64_t order_ = 0;
    std::optional<xcb_window_t> active_;
};

} // namespace vesk::x11
