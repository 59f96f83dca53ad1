// KWinUiDesktop: the facts the Qt UI needs, in a KDE Plasma Wayland session.
#pragma once

#include "platform/kwin/kwin_window_system.h"
#include "platform/linux/qt/ui_desktop.h"

namespace vesk::plasma {

/// KWin always composites, so panels draw with their alpha and nothing of the screen is read;
/// the first output KWin reports is the primary monitor. KWin's windows carry no icon pixels
/// the program could read, so icons come from the icon theme.
class KWinUiDesktop final : public qt::UiDesktop {
public:
    explicit KWinUiDesktop(kwin::KWinWindowSystem& windows)
        : windows_(windows) {}

    Rect primaryMonitor() override;
    bool composited() override { return true; }
    QImage icon(Image) override { return {}; }
    QImage snapshot(const QRect&, std::uint32_t) override { return {}; }
    void watchUnder(bool) override {}
    QImage under(const QRect&, const std::vector<std::uint32_t>&, const QColor&) override {
        return {};
    }

private:
    kwin::KWinWindowSystem& windows_;
};

} // namespace vesk::plasma
