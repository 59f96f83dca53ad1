// The primary monitor as KWin last reported its outputs, and application icons by app id.
#include "platform/linux/plasma/kwin_ui_desktop.h"

#include "platform/linux/desktop_entries.h"
#include "platform/linux/qt/theme_icon.h"

namespace vesk::plasma {

Rect KWinUiDesktop::primaryMonitor() {
    const std::vector<kwin::ScriptScreen> screens = windows_.screens();
    return screens.empty() ? Rect() : screens.front().frame;
}

QImage KWinUiDesktop::icon(Image image) {
    // A Wayland app id is its desktop entry's name, which is how the entry is found.
    if (auto appId = workspace_.iconAppId(image)) {
        return qt::themedIcon(*appId, xdgDataDirectories());
    }
    return {};
}

} // namespace vesk::plasma
