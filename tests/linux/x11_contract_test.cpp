// The window-server contract on real X servers: with fluxbox and with no window manager.
#include "linux/x11_desktop_driver.h"
#include "unit/windowsystem/contract/window_server_contract.h"

namespace vesk::test {
namespace {

std::unique_ptr<DesktopDriver> make(XSession::WindowManager wm) {
    auto driver = std::make_unique<X11DesktopDriver>(wm);
    if (!driver->ready()) {
        ADD_FAILURE() << driver->error();
        return nullptr;
    }
    return driver;
}

INSTANTIATE_TEST_SUITE_P(
    X11, WindowServerContract,
    testing::Values(ContractBackend{"fluxbox",
                                    [] { return make(XSession::WindowManager::fluxbox); }},
                    ContractBackend{"none", [] { return make(XSession::WindowManager::none); }}),
    contractBackendName);

} // namespace
} // namespace vesk::test
