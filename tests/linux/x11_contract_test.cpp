// The window-server contract on real X servers: under each window manager and with none.
#include "linux/x11_desktop_driver.h"
#include "unit/windowsystem/contract/window_server_contract.h"

namespace vesk::test {
namespace {

// Runs the shared window-server contract against a real X server, once for each listed window
// manager and once with none. Each suite parameter is a ContractBackend holding a name and a
// factory, and calling the factory builds a driver with its own session. A driver that isn't ready
// is recorded as a test failure and returned as null, so whoever calls the factory has to expect
// null.
std::unique_ptr<DesktopDriver> make(XSession::WindowManager wm) {
    auto driver = std::make_unique<X11DesktopDriver>(wm);
    if (!driver->ready()) {
        ADD_FAILURE() << driver->error();
        return nullptr;
    }
    return driver;
}

template <XSession::WindowManager wm>
ContractBackend backend() {
    // The window manager is a template argument, so the lambda captures nothing; no session starts
    // until it is called.
    return ContractBackend{nameOf(wm), [] { return make(wm); }};
}

INSTANTIATE_TEST_SUITE_P(X11, WindowServerContract,
                         testing::Values(backend<XSession::WindowManager::none>(),
                                         backend<XSession::WindowManager::fluxbox>(),
                                         backend<XSession::WindowManager::openbox>(),
                                         backend<XSession::WindowManager::icewm>(),
                                         backend<XSession::WindowManager::xfwm4>(),
                                         backend<XSession::WindowManager::kwin>(),
                                         backend<XSession::WindowManager::mutter>(),
                                         backend<XSession::WindowManager::marco>(),
                                         backend<XSession::WindowManager::muffin>()),
                         contractBackendName);

} // namespace
} // namespace vesk::test
