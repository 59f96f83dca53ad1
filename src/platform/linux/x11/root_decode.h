// Decoders of the root window's properties and of the RandR monitor list: reply data in, values
// out, no connection.
#pragma once

#include "model/geometry.h"
#include "platform/linux/x11/property.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::x11 {

/// A RandR monitor in root coordinates.
struct Monitor {
    xcb_atom_t name = XCB_ATOM_NONE;
    Rect rect;
    bool primary = false;
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

/// The windows of a WINDOW-typed list property; empty for any other type or format.
std::vector<xcb_window_t> windowsFrom(const std::optional<Property>& property);

/// A single window (_NET_SUPPORTING_WM_CHECK, _NET_ACTIVE_WINDOW); absent for None or a
/// property that is no WINDOW.
std::optional<xcb_window_t> windowFrom(const std::optional<Property>& property);

/// The managed clients, bottom to top: _NET_CLIENT_LIST_STACKING, else _NET_CLIENT_LIST.
std::vector<xcb_window_t> clientsFrom(const std::optional<Property>& stacking,
                                      const std::optional<Property>& list);

/// Desktops never number more than this; a larger count is taken as this many.
inline constexpr std::uint32_t maxDesktops = 1024;

/// The current desktop, how many there are and the current one's work area.
struct DesktopFacts {
    std::uint32_t current = 0;
    std::uint32_t count = 1;
    std::optional<Rect> workarea;
    friend bool operator==(const DesktopFacts&, const DesktopFacts&) = default;
};

/// From _NET_CURRENT_DESKTOP, _NET_NUMBER_OF_DESKTOPS and _NET_WORKAREA (four CARDINALs per
/// desktop): the count is between 1 and maxDesktops, a current desktop beyond it is the first,
/// and the work area is the current desktop's, else the first one's, else absent.
DesktopFacts desktopsFrom(const std::optional<Property>& current,
                          const std::optional<Property>& count,
                          const std::optional<Property>& workarea);

/// The monitors of a RandR GetMonitors reply (its whole bytes: the 32-byte header, then each
/// monitor with its outputs), as the server listed them; absent when the reply is shorter than
/// what it claims.
std::optional<std::vector<Monitor>> monitorsFrom(const std::uint8_t* reply, std::size_t size);

/// The monitors to use: those with an area, primary first (in their order otherwise); the
/// whole screen as the one primary monitor when none is left.
std::vector<Monitor> usableMonitors(std::vector<Monitor> monitors, std::uint16_t screenWidth,
                                    std::uint16_t screenHeight);

} // namespace vesk::x11
