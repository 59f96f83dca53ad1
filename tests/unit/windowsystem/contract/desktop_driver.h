// DesktopDriver: a desktop driven the way its user and its applications would drive it, so that
// the same window-server expectations run on every backend.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "platform/platform.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace vesk::test {

/// A window opened by the driver and the application that owns it.
struct DriverWindow {
    ProcessId pid = 0;
    WindowNumber number = 0;
    friend bool operator==(const DriverWindow&, const DriverWindow&) = default;
};

/// What a backend provides to run the window-server contract: real applications and windows,
/// a way to read a window's frame outside the bridge, and a way to wait for the desktop.
/// Frames are top-left origin on the primary screen; the primary screen is the only one.
class DesktopDriver {
public:
    virtual ~DesktopDriver() = default;

    /// The platform the bridge under test runs on; it lives as long as the driver.
    virtual Platform platform() = 0;

    /// The primary screen's whole frame, top-left origin.
    virtual Rect primaryFrame() = 0;

    /// How far a frame the desktop shows may be from the one asked for, in points (window
    /// managers round to their own units).
    virtual double tolerance() const { return 0; }

    /// True where the desktop keeps part of every window on screen, however it is moved: a
    /// parked window then reads back where it was sent while it stays below the windows on
    /// screen.
    virtual bool keepsWindowsOnScreen() const { return false; }

    /// Starts a regular application showing one standard window titled title at frame.
    virtual DriverWindow openApplication(const std::string& title, const Rect& frame) = 0;

    /// Opens a dialog of the application owning parent, at frame.
    virtual DriverWindow openDialog(const DriverWindow& parent, const Rect& frame) = 0;

    /// The application's identifier as the bridge reports it in window keys.
    virtual std::string applicationIdentifier(ProcessId pid) = 0;

    /// The application closes the window.
    virtual void closeWindow(const DriverWindow& window) = 0;

    /// The user drags the window's edges to frame.
    virtual void userResize(const DriverWindow& window, const Rect& frame) = 0;

    /// The window's frame as the desktop shows it, read without the bridge; absent when the
    /// window is gone.
    virtual std::optional<Rect> actualFrame(const DriverWindow& window) = 0;

    /// Runs the main loop and the writer queue until both are idle and the desktop has applied
    /// every request made so far.
    virtual void settle() = 0;

    /// Lets seconds pass, running whatever falls due meanwhile.
    virtual void pass(double seconds) = 0;

    /// Settles until condition holds or the backend's patience ends; the condition's result.
    virtual bool settleUntil(const std::function<bool()>& condition) = 0;
};

/// A backend under the contract: a name for the test list and a way to make a fresh desktop.
struct ContractBackend {
    std::string name;
    std::function<std::unique_ptr<DesktopDriver>()> make;
};

/// Backends read as their name in test output.
inline void PrintTo(const ContractBackend& backend, std::ostream* out) {
    *out << backend.name;
}

} // namespace vesk::test
