// WindowWriter: moves, resizes, raises and activates other clients' windows.
#pragma once

#include "model/geometry.h"
#include "platform/linux/x11/atoms.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/frames.h"
#include "platform/linux/x11/root_facts.h"
#include "platform/linux/x11/wm_sync.h"

#include <optional>

namespace vesk::x11 {

/// How the desktop is run at the moment of a write.
struct WriteContext {
    /// An EWMH window manager runs: requests go through it.
    bool managed = false;
    /// The proven window manager's check window (none without one).
    xcb_window_t manager = XCB_WINDOW_NONE;
    bool supportsMoveResize = false;
    bool supportsRestack = false;
    bool supportsActivate = false;
    /// The window manager takes requests for its undecorated state (openbox): it animates the
    /// iconify and the return only of a window with a title bar.
    bool supportsUndecorated = false;
    /// The primary monitor, whose corner is the origin of global coordinates.
    Rect primary;
};

/// Sends the requests that change a window. Nothing here waits for a reply or flushes: the
/// caller flushes once after the requests of all the windows it changes, so that they reach
/// the server (and the window manager) in one write, and WmSync makes the next read wait until
/// the window manager has carried them out.
class WindowWriter {
public:
    WindowWriter(Connection& connection, const Atoms& atoms, WmSync& sync, RootReader& root);

    /// Puts the outer frame's top-left corner at origin (global coordinates). client is the
    /// window's present client size: fluxbox resizes a window whose move request leaves the
    /// size out, so the size always goes with it.
    void move(xcb_window_t window, Point origin, Size client, const WriteContext& context);

    /// Gives the window the client size for an outer size, keeping its top-left corner.
    void resize(xcb_window_t window, Size outer, const Decoration& decoration,
                const WriteContext& context);

    /// Both in one request: the outer frame to frame (global coordinates).
    void moveResize(xcb_window_t window, const Rect& frame, const Decoration& decoration,
                    const WriteContext& context);

    /// Brings the window to the top of the stack.
    void raise(xcb_window_t window, const WriteContext& context);

    /// Puts the window at the bottom of the stack (of its layer, with a window manager).
    void lower(xcb_window_t window, const WriteContext& context);

    /// The sequence number of the last request sent.
    unsigned int lastSequence() const { return lastSequence_; }

    /// move, then lower: one configure request where both go to the server as such (without a
    /// window manager).
    void moveToBottom(xcb_window_t window, Point origin, Size client, const WriteContext& context);

    /// Asks the window manager to iconify the window (ICCCM WM_CHANGE_STATE, IconicState): it
    /// unmaps the window and its frame but keeps it in its client list. For window managers that
    /// keep part of every window on screen whatever position it is given. Where the window
    /// manager animates only windows with a title bar (supportsUndecorated), a window whose
    /// state is known to have one is undecorated around the request and at once decorated
    /// again, so it vanishes without the animation and keeps its decoration while hidden.
    void iconify(xcb_window_t window, const std::optional<WindowState>& state,
                 const WriteContext& context);
    /// Asks the window manager to put the window on another desktop (_NET_WM_DESKTOP).
    void toDesktop(xcb_window_t window, std::uint32_t desktop);
    /// Maps the window: a window manager takes the request for one it iconified as a return to
    /// the normal state; without one the window is simply mapped. Undecorated around the map
    /// as for iconify.
    void reveal(xcb_window_t window, const std::optional<WindowState>& state,
                const WriteContext& context);

    /// Asks the window manager to drop the states in which it keeps a window's frame where it
    /// is (maximized, full screen, shaded), so that a move or resize that follows is carried
    /// out. Nothing without a window manager or when the window has none of them.
    void clearPinningStates(xcb_window_t window, const WindowState& state,
                            const WriteContext& context);

    /// Makes the window the active one: the window manager focuses (and usually raises) it;
    /// without one the input focus moves to it. time is a fresh server time stamp
    /// (WmSync::serverTime), which window managers weigh against the user's last input.
    void activate(xcb_window_t window, const WriteContext& context, xcb_timestamp_t time);

    /// Takes the keyboard focus off the window that has it: to `to` (whatever its input hint
    /// asks), or to none.
    void unfocus(std::optional<xcb_window_t> to);

private:
    /// Whether an iconify or a return of a window in that state goes without its decoration.
    static bool withoutDecoration(const std::optional<WindowState>& state,
                                  const WriteContext& context);
    /// The request's sequence number.
    unsigned int setUndecorated(xcb_window_t window, bool undecorated);
    void restack(xcb_window_t window, std::uint32_t mode, const WriteContext& context);
    unsigned int sendToRoot(xcb_window_t window, xcb_atom_t type, std::uint32_t d0,
                            std::uint32_t d1, std::uint32_t d2, std::uint32_t d3, std::uint32_t d4);

    /// Notes a request sent with that sequence number: the window manager's barrier waits for
    /// it, and the root's kept stacking and active window stand again once its events came.
    void sent(unsigned int sequence);

    Connection& connection_;
    const Atoms& atoms_;
    WmSync& sync_;
    RootReader& root_;
    unsigned int lastSequence_ = 0;
};

} // namespace vesk::x11
