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

class BackendTest : public ::testing::TestWithParam<XSession::WindowManager> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool managed() const { return GetParam() == XSession::WindowManager::fluxbox; }

    /// Starts a client and waits until its window is mapped (and managed, with fluxbox).
    XSession::Client client(const std::vector<std::string>& arguments);
    /// Starts a real application and returns its process and its first window.
    struct App {
        Child* process = nullptr;
        std::uint32_t window = 0;
    };
    App app(const std::vector<std::string>& command);

    std::unique_ptr<XSession> session;
    std::unique_ptr<XProbe> probe;
    std::unique_ptr<LinuxPlatform> backend;
    std::string defaultsPath;
};

/// "fluxbox" or "none", for test names.
std::string windowManagerName(const ::testing::TestParamInfo<XSession::WindowManager>& info);

} // namespace vesk::test
