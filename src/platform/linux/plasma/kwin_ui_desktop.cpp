// The primary monitor as KWin last reported its outputs.
#include "platform/linux/plasma/kwin_ui_desktop.h"

namespace vesk::plasma {

Rect KWinUiDesktop::primaryMonitor() {
    const std::vector<kwin::ScriptScreen> screens = windows_.screens();
    return screens.empty() ? Rect() : screens.front().frame;
}

} // namespace vesk::plasma
