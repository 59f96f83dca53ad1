// The window-server contract: expectations of list(), place, park, focus and the application
// watcher that hold on every backend. A test program runs them on its backend with
//   INSTANTIATE_TEST_SUITE_P(Name, WindowServerContract, testing::Values(ContractBackend{...}),
//                            contractBackendName);
// and by linking window_server_contract.cpp.
#pragma once

#include "unit/windowsystem/contract/desktop_driver.h"
#include "windowsystem/app_watcher.h"
#include "windowsystem/window_server.h"

#include <memory>

#include <gtest/gtest.h>

namespace vesk::test {

class WindowServerContract : public testing::TestWithParam<ContractBackend> {
protected:
    void SetUp() override;
    void TearDown() override;

    /// True when the desktop shows window at frame, within the driver's tolerance.
    testing::AssertionResult shows(const DriverWindow& window, const Rect& frame);

    std::unique_ptr<DesktopDriver> driver;
    std::unique_ptr<WindowServer> server;
};

/// Names each instantiation after its backend.
std::string contractBackendName(const testing::TestParamInfo<ContractBackend>& info);

} // namespace vesk::test
