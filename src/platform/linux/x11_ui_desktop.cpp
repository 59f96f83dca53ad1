// Monitor, compositor and icon facts for the Qt UI.
#include "platform/linux/x11_ui_desktop.h"

#include "platform/linux/desktop_entries.h"
#include "platform/linux/qt/theme_icon.h"

#include <cstring>

namespace vesk {

X11UiDesktop::X11UiDesktop(x11::Desktop& desktop)
    : desktop_(desktop) {}

Rect X11UiDesktop::primaryMonitor() {
    // Every screens() read refreshes what is known, and the overlays read the screens right
    // before they place a panel.
    if (auto known = desktop_.root().known().primary) {
        return *known;
    }
    return desktop_.root().read(x11::rootMonitors).primary();
}

bool X11UiDesktop::composited() {
    x11::Connection& c = desktop_.connection();
    if (c.isBroken()) {
        return false;
    }
    if (!compositorSelection_) {
        static constexpr const char* name = "_NET_WM_CM_S0";
        auto cookie =
            xcb_intern_atom(c.raw(), 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        auto reply = c.wait<xcb_intern_atom_reply_t>(cookie, c.deadline());
        if (!reply.ok()) {
            return false;
        }
        compositorSelection_ = reply->atom;
    }
    auto reply = c.wait<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner(c.raw(), *compositorSelection_), c.deadline());
    return reply.ok() && reply->owner != XCB_WINDOW_NONE;
}

QImage X11UiDesktop::icon(Image image) {
    if (auto windowClass = desktop_.icons().themeClass(image)) {
        return qt::themedIcon(*windowClass, xdgDataDirectories());
    }
    auto pixels = desktop_.icons().image(image);
    if (!pixels || pixels->width == 0 || pixels->height == 0 ||
        pixels->pixels.size() < std::size_t{pixels->width} * pixels->height) {
        return {};
    }
    // _NET_WM_ICON holds 0xAARRGGBB words, not premultiplied: Qt's ARGB32 exactly.
    QImage result(static_cast<int>(pixels->width), static_cast<int>(pixels->height),
                  QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < pixels->height; ++y) {
        std::memcpy(result.scanLine(static_cast<int>(y)),
                    pixels->pixels.data() + std::size_t{y} * pixels->width,
                    std::size_t{pixels->width} * sizeof(std::uint32_t));
    }
    return result;
}

} // namespace vesk
