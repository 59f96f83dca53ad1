// X11UiDesktop: the facts the Qt UI needs, read from the X desktop the backend follows.
#pragma once

#include "platform/linux/qt/ui_desktop.h"
#include "platform/linux/x11/session.h"

#include <QRegion>
#include <optional>
#include <vector>

namespace vesk {

/// The primary monitor as last read (read once when never read), the compositing manager's
/// selection `_NET_WM_CM_S0`, and the icons of the desktop's icon store (pixels, or the icon
/// theme's icon for a class).
class X11UiDesktop final : public qt::UiDesktop {
public:
    explicit X11UiDesktop(x11::Session& session);

    Rect primaryMonitor() override;
    bool composited() override;
    QImage icon(Image image) override;
    /// Read with GetImage from the root window; null unless the root's visual is 24-bit
    /// true colour in 32-bit pixels with the usual masks (then the bytes are RGB32's).
    QImage snapshot(const QRect& root, std::uint32_t hidden) override;
    /// Redirects the root's children automatically (the server still paints the screen
    /// itself; each window's contents are then kept in a pixmap of its own) after reading the
    /// root as it is, and undoes it when the watch ends. Without the Composite extension or an
    /// RGB32 root, does nothing and `under` stays null.
    void watchUnder(bool watching) override;
    QImage under(const QRect& root, const std::vector<std::uint32_t>& own,
                 const QColor& background) override;

private:
    /// A viewable top-level window: its id, its rectangle with the border and its depth.
    struct TopLevel {
        xcb_window_t window;
        QRect outer;
        std::uint8_t depth;
    };
    bool trueColourIn32Bits(x11::Connection& c);
    bool compositeAvailable(x11::Connection& c);
    /// The root's viewable InputOutput children, bottom first.
    std::vector<TopLevel> topLevels(x11::Connection& c);
    /// Waits (bounded) until window is no longer viewable: the toolkit's unmap goes over
    /// another connection, so the server may not have seen it yet.
    void awaitUnmapped(x11::Connection& c, xcb_window_t window);

    x11::Session& session_;
    std::optional<xcb_atom_t> compositorSelection_;
    std::optional<bool> rgb32Root_;
    std::optional<bool> composite_;
    bool watching_ = false;
    /// The root when the watch began, and where no window hid it then.
    QImage base_;
    QRegion baseShown_;
};

} // namespace vesk
