// X11UiDesktop: the facts the Qt UI needs, read from the X desktop the backend follows.
#pragma once

#include "platform/linux/qt/ui_desktop.h"
#include "platform/linux/x11/desktop.h"

#include <optional>

namespace vesk {

/// The primary monitor as last read (read once when never read), the compositing manager's
/// selection `_NET_WM_CM_S0`, and the icons of the desktop's icon store (pixels, or the icon
/// theme's icon for a class).
class X11UiDesktop final : public qt::UiDesktop {
public:
    explicit X11UiDesktop(x11::Desktop& desktop);

    Rect primaryMonitor() override;
    bool composited() override;
    QImage icon(Image image) override;

private:
    x11::Desktop& desktop_;
    std::optional<xcb_atom_t> compositorSelection_;
};

} // namespace vesk
