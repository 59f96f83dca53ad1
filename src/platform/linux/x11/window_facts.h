// WindowFacts: what the backend knows about one client window, read in pipelined batches.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "platform/linux/x11/atoms.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/property.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::x11 {

/// _NET_WM_WINDOW_TYPE, reduced to what tells windows apart here.
enum class WindowType : std::uint8_t {
    normal,
    dialog,
    dock,
    desktop,
    utility,
    toolbar,
    menu,
    splash,
    notification,
    popup, ///< tooltips, pop-up and drop-down menus, combo boxes, drag icons
};

/// The _NET_WM_STATE flags that matter here.
struct WindowState {
    bool modal = false;
    bool above = false;
    bool fullscreen = false;
    bool hidden = false;
    bool sticky = false;
    bool maximizedVert = false;
    bool maximizedHorz = false;
    bool shaded = false;
    /// WM_STATE is IconicState: the window manager holds the window iconified (ICCCM).
    bool iconic = false;
    /// States in which the window manager keeps the window where it is: moves and resizes
    /// are ignored until they are cleared.
    bool pinsGeometry() const { return fullscreen || maximizedVert || maximizedHorz || shaded; }
    friend bool operator==(const WindowState&, const WindowState&) = default;
};

/// Which facts to read; reading fewer saves requests.
enum Fact : std::uint32_t {
    factAttributes = 1u << 0, ///< map state, override-redirect, input-only
    factGeometry = 1u << 1,   ///< client size, border width and root position
    factType = 1u << 2,       ///< window type and transient-for
    factState = 1u << 3,      ///< _NET_WM_STATE and WM_STATE
    factDesktop = 1u << 4,
    factExtents = 1u << 5,
    factOpacity = 1u << 6,
    factPid = 1u << 7,
    factClass = 1u << 8,
    factTitle = 1u << 9,
    factIcon = 1u << 10,  ///< _NET_WM_ICON and the WM_HINTS icon pixmap
    factFocus = 1u << 11, ///< the input hint of WM_HINTS and WM_PROTOCOLS
};

/// Facts of one window. `exists` is false when the window vanished (a reply said it is not a
/// window) or the server did not answer in time (`timedOut`); a fact that was not asked for, or
/// could not be read, stays empty.
struct WindowFacts {
    xcb_window_t id = XCB_WINDOW_NONE;
    bool exists = false;
    bool timedOut = false;
    bool viewable = false;
    /// Mapped by its client, viewable or not: a window manager may hold an iconified window
    /// mapped inside a frame it unmapped (marco and openbox taking over from another).
    bool mapped = false;
    bool overrideRedirect = false;
    bool inputOnly = false;
    /// The client area (inside its border) in root coordinates.
    std::optional<Rect> client;
    std::uint16_t borderWidth = 0;
    /// Absent when the property is missing; then the window counts as untyped.
    std::optional<WindowType> type;
    std::optional<xcb_window_t> transientFor;
    WindowState state;
    std::optional<std::uint32_t> desktop;
    std::optional<FrameExtents> extents;
    std::optional<std::uint32_t> opacity;
    std::optional<ProcessId> pid;
    std::optional<std::string> className;
    std::optional<std::string> title;
    std::optional<IconImage> icon;
    std::optional<IconHints> iconHints;
    /// False for a client that asks never to be given the input focus (its input hint is
    /// false and it does not take WM_TAKE_FOCUS): no window manager activates it.
    bool takesFocus = true;
};

struct FactCookies;

/// The requests of one facts read, sent and not yet collected.
class FactsRequest {
public:
    FactsRequest();
    FactsRequest(FactsRequest&&) noexcept;
    FactsRequest& operator=(FactsRequest&&) noexcept;
    ~FactsRequest();

    /// Whether it asks about no window.
    bool empty() const { return windows_.empty(); }
    /// The sequence number of its first request: an event sent before it (a lower sequence)
    /// is reflected in every answer, a later one may not be.
    unsigned int sentFrom() const { return sentFrom_; }

private:
    friend class FactsReader;
    std::vector<xcb_window_t> windows_;
    std::uint32_t facts_ = 0;
    unsigned int sentFrom_ = 0;
    std::vector<FactCookies> cookies_;
};

/// Reads facts of many windows with all requests in flight at once: one round trip for the
/// whole batch, bounded by the connection's deadline. `send` and `collect` let a caller put
/// other requests in flight between them; every sent request must be collected.
class FactsReader {
public:
    FactsReader(Connection& connection, const Atoms& atoms);

    /// Facts for each window, in the given order; by the deadline of a call already under way,
    /// or the connection's.
    std::vector<WindowFacts> read(const std::vector<xcb_window_t>& windows, std::uint32_t facts);
    std::vector<WindowFacts> read(const std::vector<xcb_window_t>& windows, std::uint32_t facts,
                                  Deadline deadline);

    /// The same for one window.
    WindowFacts read(xcb_window_t window, std::uint32_t facts);
    WindowFacts read(xcb_window_t window, std::uint32_t facts, Deadline deadline);

    FactsRequest send(const std::vector<xcb_window_t>& windows, std::uint32_t facts);
    std::vector<WindowFacts> collect(FactsRequest& request, Deadline deadline);

private:
    Connection& connection_;
    const Atoms& atoms_;
};

/// The window type named by the first known atom of _NET_WM_WINDOW_TYPE; absent when none is
/// known.
std::optional<WindowType> windowTypeFrom(const std::vector<std::uint32_t>& atoms,
                                         const Atoms& names);

/// The state flags of _NET_WM_STATE.
WindowState windowStateFrom(const std::vector<std::uint32_t>& atoms, const Atoms& names);

} // namespace vesk::x11
