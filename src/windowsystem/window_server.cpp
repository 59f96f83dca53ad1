// WindowServer creation and the lookups of the main thread that need no platform walk.
#include "windowsystem/window_server.h"

namespace vesk {

WindowServer::WindowServer(const Platform& platform)
    : platform_(platform)
    , connection_(platform.windowServices.mainConnection())
    , latest_(std::make_shared<LatestFrames>())
    , writer_(platform.dispatch.serialQueue("com.halvorin.vesk.ax")) {
    std::vector<Screen> screens = platform_.screens.screens();
    display = screens.empty() ? Screen{} : screens.front();
    Accessibility& ax = platform_.accessibility;
    ax.setMessagingTimeout(ax.systemWide(), messagingTimeout);
}

WindowServer::~WindowServer() = default;

} // namespace vesk
