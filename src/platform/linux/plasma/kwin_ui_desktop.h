// KWinUiDesktop: the facts the Qt UI needs, in a KDE Plasma Wayland session.
#pragma once

#include "platform/kwin/kwin_window_system.h"
#include "platform/kwin/kwin_workspace.h"
#include "platform/linux/qt/ui_desktop.h"

namespace vesk::plasma {

/// KWin always composites, so panels draw with their alpha and nothing of the screen is read;
/// the first output KWin reports is the primary monitor. KWin's windows carry no icon pixels
/// the program could read: an application's icon is its desktop entry's in the icon theme.
class KWinUiDesktop final : public qt::UiDesktop {
public:
    KWinUiDesktop(kwin::KWinWindowSystem& windows, kwin::KWinWorkspace& workspace)
        : windows_(windows)
        , workspace_(workspace) {}

    Rect primaryMonitor() override;
    bool composited() override { return true; }
    QImage icon(Image image) override;
    QImage snapshot(const QRect&, std::uint32_t) override { return {}; }
    void watchUnder(bool) override {}
    QImage under(const QRect&, const std::vector<std::uint32_t>&, const QColor&) override {
        return {};
    }

private:
    kwin::KWinWindowSystem& windows_;
    kwin::KWinWorkspace& workspace_;
};

} // namespace vesk::plasma
