// RootFacts: the desktop-wide state held on the root window and by RandR, read in one batch.
#pragma once

#include "model/geometry.h"
#include "platform/linux/x11/atoms.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/root_decode.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <xcb/randr.h>

namespace vesk::x11 {

/// Root-window state. Without an EWMH window manager (`wm` absent) the client list, desktops
/// and active window are empty and the root's children stand for the clients.
struct RootFacts {
    bool timedOut = false;
    /// The window manager's check window when it proves itself (_NET_SUPPORTING_WM_CHECK set on
    /// the root and on that window, pointing to itself).
    std::optional<xcb_window_t> wm;
    std::vector<xcb_atom_t> supported;
    /// Managed clients, bottom to top (_NET_CLIENT_LIST_STACKING, else _NET_CLIENT_LIST).
    std::vector<xcb_window_t> clients;
    /// The root's children, bottom to top (the clients when no window manager runs).
    std::vector<xcb_window_t> children;
    std::uint32_t currentDesktop = 0;
    std::uint32_t desktopCount = 1;
    std::optional<xcb_window_t> activeWindow;
    /// _NET_WORKAREA of the current desktop, in root coordinates.
    std::optional<Rect> workarea;
    /// Primary monitor first; never empty (the whole root when RandR gives nothing).
    std::vector<Monitor> monitors;

    bool supports(xcb_atom_t atom) const;
    /// The primary monitor's rectangle: its top-left corner is the origin of the platform's
    /// global coordinates.
    const Rect& primary() const { return monitors.front().rect; }
};

/// What to read besides the window-manager check.
enum RootFact : std::uint32_t {
    rootClients = 1u << 0,  ///< client list and root children
    rootDesktops = 1u << 1, ///< current desktop, desktop count, work area
    rootActive = 1u << 2,
    rootMonitors = 1u << 3,
    rootAll = 0xF,
};

/// What the last root read found out about the window manager and the monitors, for writes
/// that must not wait for a read of their own.
struct KnownRoot {
    bool managed = false;
    std::vector<xcb_atom_t> supported;
    std::optional<Rect> primary;

    bool supports(xcb_atom_t atom) const;
};

/// The requests of one root read, sent and not yet collected.
struct RootRequest {
    std::uint32_t facts = 0;
    xcb_window_t known = XCB_WINDOW_NONE;
    xcb_get_property_cookie_t check{}, knownCheck{}, stacking{}, list{}, current{}, count{},
        workarea{}, active{};
    xcb_query_tree_cookie_t tree{};
    xcb_randr_get_monitors_cookie_t monitors{};
};

/// Reads RootFacts; remembers the last window manager that proved itself so that the usual
/// read is one round trip. Thread-safe. `send` and `collect` let a caller put other requests
/// in flight between them.
class RootReader {
public:
    RootReader(Connection& connection, const Atoms& atoms);

    RootFacts read(std::uint32_t facts = rootAll);
    /// By the deadline of a call already under way.
    RootFacts read(std::uint32_t facts, Deadline deadline);
    RootRequest send(std::uint32_t facts = rootAll);
    RootFacts collect(const RootRequest& request, Deadline deadline);

    KnownRoot known() const;

private:
    Connection& connection_;
    const Atoms& atoms_;
    mutable std::mutex lock_;
    xcb_window_t knownWm_ = XCB_WINDOW_NONE;
    std::vector<xcb_atom_t> knownSupported_;
    std::optional<Rect> knownPrimary_;
};

} // namespace vesk::x11
