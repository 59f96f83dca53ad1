// X11UiDesktop: the facts the Qt UI needs, read from the X desktop the backend follows.
#pragma once

#include "platform/linux/qt/ui_desktop.h"
#include "platform/linux/x11/desktop.h"

#include <optional>

namespace vesk {

/// The primary monitor as last read (read once when never read), the compositing manager's
/// selection `_NET_WM_CM_S0`, and the icons of the desktop's icon store.
class X11UiDesktop final : public qt::UiDesktop {
public:
    explicit X11UiDesktop(x11::Desktop& desktop);

    Rect primaryMonitor() override;
    bool composited() override;
    QImage icon(Image image) override;
    /// Read with GetImage from the root window; null unless the root's visual is 24-bit
    /// true colour in 32-bit pixels with the usual masks (then the bytes are RGB32's).
    QImage snapshot(const QRect& root) override;

private:
    bool trueColourIn32Bits(x11::Connection& c);

    x11::Desktop& desktop_;
    std::optional<xcb_atom_t> compositorSelection_;
    std::optional<bool> rgb32Root_;
};

} // namespace vesk
