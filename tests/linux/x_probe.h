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

    bool windowManagerRuns();
    /// Mapped top-level client windows whose _NET_WM_PID is pid.
    std::vector<xcb_window_t> windowsOf(int pid);
    /// True when the window is viewable and, with a window manager, in its client list.
    bool isManagedAndMapped(xcb_window_t window);
    /// The outer frame in root coordinates: the window manager's frame window (the
    /// client's top-level ancestor), or the window itself.
    std::optional<Rect> frame(xcb_window_t window);
    std::optional<xcb_window_t> activeWindow();
    /// The given windows ordered front to back by where their frames stand in the root's
    /// stack.
    std::vector<std::uint32_t> frontToBack(const std::vector<std::uint32_t>& windows);
    /// False when the window's WM_HINTS say it takes no input focus.
    bool acceptsFocus(xcb_window_t window);
    std::optional<std::uint32_t> cardinal(xcb_window_t window, const std::string& property);
    std::vector<std::uint32_t> cardinals(xcb_window_t window, const std::string& property);

    /// A mapped window of this (the test's) process.
    xcb_window_t createWindow(Rect frame, const std::string& title);

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

} // namespace vesk::test
