// X11DesktopDriver: a private X session (fluxbox or no window manager) with the Linux backend,
// driven like the window-server contract's desktop.
#pragma once

#include "linux/x_probe.h"
#include "linux/x_session.h"
#include "platform/linux/linux_platform.h"
#include "unit/windowsystem/contract/desktop_driver.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vesk::test {

/// The backend's dispatch, with every serial queue it makes kept in view so that the driver
/// can wait for them.
class TrackingDispatch final : public Dispatch {
public:
    explicit TrackingDispatch(Dispatch& inner);

    void async(std::function<void()> work) override { inner_.async(std::move(work)); }
    WorkItem after(double delay, std::function<void()> work) override {
        return inner_.after(delay, std::move(work));
    }
    WorkItem every(double interval, std::function<void()> work) override {
        return inner_.every(interval, std::move(work));
    }
    std::unique_ptr<SerialQueue> serialQueue(std::string label) override;
    double now() override { return inner_.now(); }
    double date() override { return inner_.date(); }

    /// Returns once every live queue has run what it was given.
    void drainQueues();

private:
    class Queue;
    Dispatch& inner_;
    std::shared_ptr<std::mutex> lock_;
    std::shared_ptr<std::set<SerialQueue*>> queues_;
};

/// The backend's log, with every line kept for the test.
class RecordingLog final : public Log {
public:
    void log(std::string_view subsystem, std::string_view category, LogLevel level,
             std::string_view message) override;
    std::vector<std::string> lines() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

class X11DesktopDriver final : public DesktopDriver {
public:
    explicit X11DesktopDriver(XSession::WindowManager wm);

    /// False (with the reason in error()) when the session or the backend did not start.
    bool ready() const { return backend_ != nullptr; }
    const std::string& error() const { return error_; }

    Platform platform() override;
    Rect primaryFrame() override { return {0, 0, 1440, 900}; }
    /// openbox keeps a tenth of every window on screen, icewm all of it, xfwm4 the title bar.
    bool keepsWindowsOnScreen() const override;
    DriverWindow openApplication(const std::string& title, const Rect& frame) override;
    DriverWindow openDialog(const DriverWindow& parent, const Rect& frame) override;
    std::string applicationIdentifier(ProcessId pid) override;
    void closeWindow(const DriverWindow& window) override;
    void userResize(const DriverWindow& window, const Rect& frame) override;
    std::optional<Rect> actualFrame(const DriverWindow& window) override;
    void settle() override;
    void pass(double seconds) override;
    bool settleUntil(const std::function<bool()>& condition) override;

    /// Opens a test client with extra arguments, at frame (outer frame, window manager
    /// decoration included), and waits until the window manager has focused it.
    DriverWindow openClient(const std::vector<std::string>& arguments, const Rect& frame);
    /// Starts a real application and waits for its first window.
    DriverWindow openProgram(const std::vector<std::string>& command);
    /// The test client process behind a window opened with openClient.
    Child* process(ProcessId pid);

    XSession& session() { return *session_; }
    XProbe& probe() { return *probe_; }
    LinuxPlatform& backend() { return *backend_; }
    RecordingLog& log() { return log_; }

private:
    /// Makes the window's outer frame frame, the way its own client would.
    void shape(const DriverWindow& window, const Rect& frame);
    void settleFocus(std::uint32_t window);

    std::unique_ptr<XSession> session_;
    std::unique_ptr<XProbe> probe_;
    std::unique_ptr<LinuxPlatform> backend_;
    std::unique_ptr<TrackingDispatch> dispatch_;
    RecordingLog log_;
    std::string defaultsPath_;
    std::string error_;
    std::map<ProcessId, Child*> processes_;
};

} // namespace vesk::test
