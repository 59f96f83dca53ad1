// WindowServer creation.
#include "windowsystem/window_server.h"

namespace vesk {

WindowServer::WindowServer(const Platform& platform)
    : platform_(platform)
    , latest_(std::make_shared<LatestFrames>())
    , writer_(platform.dispatch.serialQueue("com.halvorin.vesk.ax")) {
    platform_.windowSystem.setTimeout(timeout);
    std::vector<Screen> screens = platform_.screens.screens();
    // This is only the starting value: nothing here follows later screen changes, so the owner
    // must assign display again, for instance from managed().
    display = screens.empty() ? Screen{} : screens.front();
}

WindowServer::~WindowServer() = default;

} // namespace vesk
