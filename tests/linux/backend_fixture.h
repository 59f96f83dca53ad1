// BackendTest: a private X session (with fluxbox or with no window manager) and the Linux
// platform connected to it.
#pragma once

#include "linux/qt_loop.h"
#include "linux/x_probe.h"
#include "linux/x_session.h"
#include "platform/linux/linux_platform.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace vesk::test {

/// A real application started for a test: its process and its first window.
struct App {
    Child* process = nullptr;
    std::uint32_t window = 0;
};

class BackendTest : public ::testing::TestWithParam<XSession::WindowManager> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool managed() const { return GetParam() != XSession::WindowManager::none; }

    /// Starts a client and waits until its window is mapped (and managed, with fluxbox).
    XSession::Client client(const std::vector<std::string>& arguments);
    /// Starts a real application and waits for its first window.
    App app(const std::vector<std::string>& command);
    /// With a window manager, waits (briefly) until it has focused a newly mapped window, as
    /// fluxbox does on its own; later activations would otherwise race with it.
    void settleFocus(std::uint32_t window);

    WindowSystem& windowSystem() { return backend->windowSystem(); }
    /// The snapshot's entry of window; absent when it is not listed (or there is no snapshot).
    std::optional<WindowInfo> listed(std::uint32_t window);
    /// One write in a transaction of its own, and its answer.
    WriteResult place(std::uint32_t window, const Rect& frame, bool move = true,
                      bool resize = true);
    WriteResult park(std::uint32_t window, Point corner = {1439, 899});
    WriteResult focus(std::uint32_t window);

    std::unique_ptr<XSession> session;
    std::unique_ptr<XProbe> probe;
    std::unique_ptr<LinuxPlatform> backend;
    std::string defaultsPath;
};

/// Prints a write's answer in failure messages.
std::string describe(const WriteResult& result);

/// The window manager's name, for test names.
std::string windowManagerName(const ::testing::TestParamInfo<XSession::WindowManager>& info);

} // namespace vesk::test
