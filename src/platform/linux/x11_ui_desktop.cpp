// Monitor, compositor and icon facts for the Qt UI.
#include "platform/linux/x11_ui_desktop.h"

#include "platform/linux/desktop_entries.h"
#include "platform/linux/qt/theme_icon.h"

#include <chrono>
#include <cstring>
#include <thread>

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

void X11UiDesktop::awaitUnmapped(x11::Connection& c, xcb_window_t window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    for (;;) {
        auto reply = c.wait<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes(c.raw(), window), c.deadline());
        if (!reply.ok() || reply->map_state != XCB_MAP_STATE_VIEWABLE ||
            std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QImage X11UiDesktop::snapshot(const QRect& root, std::uint32_t hidden) {
    x11::Connection& c = desktop_.connection();
    if (c.isBroken() || root.isEmpty()) {
        return {};
    }
    if (hidden != 0) {
        awaitUnmapped(c, hidden);
    }
    const xcb_screen_t& screen = c.screen();
    if (screen.root_depth != 24 || !trueColourIn32Bits(c)) {
        return {};
    }
    // GetImage fails for a rectangle that leaves the root.
    const QRect inside =
        root.intersected(QRect(0, 0, screen.width_in_pixels, screen.height_in_pixels));
    QImage result(root.size(), QImage::Format_RGB32);
    result.fill(Qt::black);
    if (inside.isEmpty()) {
        return result;
    }
    auto reply = c.wait<xcb_get_image_reply_t>(
        xcb_get_image(c.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root,
                      static_cast<std::int16_t>(inside.x()), static_cast<std::int16_t>(inside.y()),
                      static_cast<std::uint16_t>(inside.width()),
                      static_cast<std::uint16_t>(inside.height()), ~0u),
        c.deadline());
    if (!reply.ok()) {
        return {};
    }
    const std::size_t row = std::size_t{4} * static_cast<std::size_t>(inside.width());
    const std::size_t size = row * static_cast<std::size_t>(inside.height());
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply.value.get())) < size) {
        return {};
    }
    const std::uint8_t* data = xcb_get_image_data(reply.value.get());
    const QPoint at = inside.topLeft() - root.topLeft();
    for (int y = 0; y < inside.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(at.y() + y)) + at.x();
        std::memcpy(line, data + row * static_cast<std::size_t>(y), row);
        for (int x = 0; x < inside.width(); ++x) {
            line[x] |= 0xFF000000u; // the pad byte is undefined
        }
    }
    return result;
}

bool X11UiDesktop::trueColourIn32Bits(x11::Connection& c) {
    if (!rgb32Root_) {
        const xcb_setup_t* setup = xcb_get_setup(c.raw());
        bool pixels32 = false;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
            if (f.data->depth == 24) {
                pixels32 = f.data->bits_per_pixel == 32;
            }
        }
        bool masks = false;
        const xcb_screen_t& screen = c.screen();
        for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == screen.root_visual) {
                    masks = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                            v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                            v.data->blue_mask == 0xFF;
                }
            }
        }
        rgb32Root_ = pixels32 && masks && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    }
    return *rgb32Root_;
}

} // namespace vesk
