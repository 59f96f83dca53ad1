// XProbe: the tests' own view of the X server, independent of the backend under test.
#pragma once

#include "model/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace vesk::test {

/// A plain xcb connection with blocking calls: what the server says, read without any of the
/// backend's code. Its windows belong to the test process.
class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    xcb_connection_t* raw() const { return c_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const std::string& name);

    /// A window manager proves itself by _NET_SUPPORTING_WM_CHECK, or owns WM_S0 and lists
    /// _NET_SUPPORTED.
    bool windowManagerRuns();
    /// Mapped top-level client windows whose _NET_WM_PID is pid.
    std::vector<xcb_window_t> windowsOf(int pid);
    /// True when the window is viewable and, with a window manager, in its client list.
    bool isManagedAndMapped(xcb_window_t window);
    /// The outer frame in root coordinates as the user sees it: the client and the
    /// _NET_FRAME_EXTENTS the window manager set (not the frame window, which may hold
    /// invisible resize borders), or without plausible extents the client's top-level ancestor.
    std::optional<Rect> frame(xcb_window_t window);
    std::optional<xcb_window_t> activeWindow();
    /// The given windows ordered front to back by where their frames stand in the root's
    /// stack.
    std::vector<std::uint32_t> frontToBack(const std::vector<std::uint32_t>& windows);
    /// False when the window's WM_HINTS say it takes no input focus.
    bool acceptsFocus(xcb_window_t window);
    std::optional<std::uint32_t> cardinal(xcb_window_t window, const std::string& property);
    std::vector<std::uint32_t> cardinals(xcb_window_t window, const std::string& property);
    /// The 32-bit values of a property; absent when the window has no such property.
    std::optional<std::vector<std::uint32_t>> values32(xcb_window_t window,
                                                       const std::string& property);
    /// Whether Vesk's marks say the window is parked: it carries _VESK_PARKED_FRAME and is on
    /// the root's _VESK_PARKED_WINDOWS, or there is no such list (marks of an older version).
    bool parkedPerList(xcb_window_t window);

    /// Whether the window bypasses the window manager.
    bool overrideRedirect(xcb_window_t window);
    /// Whether the window is mapped and all its ancestors are (it can be seen).
    bool viewable(xcb_window_t window);
    /// Whether its WM_STATE says iconic: hidden, even where the window manager keeps it
    /// mapped (mutter and muffin do; their compositor paints nothing of it).
    bool iconic(xcb_window_t window);
    /// The window that holds the input focus; none for PointerRoot or none.
    std::optional<xcb_window_t> inputFocus();
    void setInputFocus(xcb_window_t window);
    /// The colour on screen at a root point, 0xRRGGBB.
    std::optional<std::uint32_t> pixel(int x, int y);
    /// The colours on screen in a root rectangle, row by row, 0xRRGGBB; empty when unreadable.
    std::vector<std::uint32_t> pixels(int x, int y, int width, int height);
    /// Whether a compositing manager holds its selection (_NET_WM_CM_S0).
    bool compositorRuns();
    /// Takes the compositing manager's selection (_NET_WM_CM_S0) with a window of its own, or
    /// lets go of it: clients then believe that a compositor runs.
    void claimCompositor(bool claim);

    /// A mapped window of this (the test's) process.
    /// type: a _NET_WM_WINDOW_TYPE_ suffix ("UTILITY"), set before the map; none when empty.
    xcb_window_t createWindow(Rect frame, const std::string& title, const std::string& type = {});

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_window_t selectionOwner_ = 0;
};

} // namespace vesk::test
