// Monitor, compositor and icon facts for the Qt UI.
#include "platform/linux/x11_ui_desktop.h"

#include "platform/linux/desktop_entries.h"
#include "platform/linux/qt/theme_icon.h"

#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <xcb/composite.h>

namespace vesk {

namespace {

/// The pixels of a Z-pixmap GetImage reply of the given size in the root's layout (24 bits in
/// 32-bit pixels) as an opaque image; null when the reply is short.
QImage rgb32Of(const xcb_get_image_reply_t& reply, QSize size) {
    // Four bytes per pixel and no padding between rows: a 100x50 image has rows of 400 bytes and
    // needs 20000 in all. A longer reply is accepted and its tail ignored.
    const std::size_t row = std::size_t{4} * static_cast<std::size_t>(size.width());
    const std::size_t length = static_cast<std::size_t>(xcb_get_image_data_length(&reply));
    if (size.isEmpty() || length < row * static_cast<std::size_t>(size.height())) {
        return {};
    }
    const std::uint8_t* data = xcb_get_image_data(&reply);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::memcpy(line, data + row * static_cast<std::size_t>(y), row);
        for (int x = 0; x < size.width(); ++x) {
            line[x] |= 0xFF000000u; // the pad (or alpha) byte is undefined
        }
    }
    return image;
}

} // namespace

// Nothing is asked of the server here. The compositor's atom, the usability of the Composite
// extension and the root's pixel layout are each found at first need and then kept. Pictures of
// the screen come in two ways: snapshot() reads the root as it shows, while under() rebuilds it
// without given windows, which works only between watchUnder(true) and watchUnder(false).
X11UiDesktop::X11UiDesktop(x11::Session& session)
    : session_(session) {}

Rect X11UiDesktop::primaryMonitor() {
    // Every screens() read refreshes what is known, and the overlays read the screens right
    // before they place a panel.
    if (auto known = session_.root().known().primary) {
        return *known;
    }
    // Reached while no primary monitor is known yet; this read costs a round trip.
    return session_.root().read(x11::rootMonitors).primary();
}

// A compositing manager announces itself by owning the selection _NET_WM_CM_S0, the one for screen
// 0. The owner is asked for on each call, so a compositor that starts or stops is noticed; a
// failed read counts as no compositor.
bool X11UiDesktop::composited() {
    x11::Connection& c = session_.connection();
    if (c.isBroken()) {
        return false;
    }
    if (!compositorSelection_) {
        static constexpr const char* name = "_NET_WM_CM_S0";
        // The 0 for only_if_exists has the server create the atom if need be, so the atom is valid
        // to keep even when no compositor has run yet.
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
    // An icon is either a window class to look up in the icon theme or stored pixels; the class is
    // tried first.
    if (auto windowClass = session_.icons().themeClass(image)) {
        return qt::themedIcon(*windowClass, xdgDataDirectories());
    }
    auto pixels = session_.icons().image(image);
    // The copy below trusts width and height, so the buffer must hold at least that many words:
    // 2304 for a 48x48 icon.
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

// Polls until the window no longer shows, since hiding it reaches the server and the window
// manager with some delay. At least one read is made; the loop ends when the window is unmapped,
// when its attributes cannot be read (it may be destroyed), or after about 250 ms, so the caller
// goes on even if the window still shows.
void X11UiDesktop::awaitUnmapped(x11::Connection& c, xcb_window_t window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    for (;;) {
        auto reply = c.wait<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes(c.raw(), window), c.deadline());
        if (!reply.ok() || reply->map_state != XCB_MAP_STATE_VIEWABLE ||
            std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        // Keeps the polling from flooding the server with requests.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The result has the size of the requested rectangle, with black where that lies off the screen.
// It is null when the connection is broken, the rectangle is empty, the pixel layout is not the
// expected one or the read fails. A nonzero hidden names a window to wait for, so that it is not
// in the picture.
QImage X11UiDesktop::snapshot(const QRect& root, std::uint32_t hidden) {
    x11::Connection& c = session_.connection();
    if (c.isBroken() || root.isEmpty()) {
        return {};
    }
    if (hidden != 0) {
        awaitUnmapped(c, hidden);
    }
    const xcb_screen_t& screen = c.screen();
    // rgb32Of() copies pixels without converting them, so any other depth or layout must stop
    // here.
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
    const QImage pixels = rgb32Of(*reply.value, inside.size());
    if (pixels.isNull()) {
        return {};
    }
    // Shifts the part read to its place in the request: for a rectangle at x -10 and 100 wide,
    // inside starts at 0 and is 90 wide, and is drawn at x 10.
    QPainter(&result).drawImage(inside.topLeft() - root.topLeft(), pixels);
    return result;
}

// The extension requires a client to state its version before other requests, so this must run
// before the redirect in watchUnder(). The answer, yes or no, is found once and kept.
bool X11UiDesktop::compositeAvailable(x11::Connection& c) {
    if (!composite_) {
        bool usable = false;
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(c.raw(), &xcb_composite_id);
        if (extension != nullptr && extension->present) {
            // Naming a window's pixmap came with 0.2.
            auto reply = c.wait<xcb_composite_query_version_reply_t>(
                xcb_composite_query_version(c.raw(), 0, 2), c.deadline());
            usable = reply.ok() && (reply->major_version > 0 || reply->minor_version >= 2);
        }
        composite_ = usable;
    }
    return *composite_;
}

// Lists the root's viewable children with their outer rectangles, bottom first, as QueryTree
// returns them; under() relies on that order to paint upper windows over lower ones.
std::vector<X11UiDesktop::TopLevel> X11UiDesktop::topLevels(x11::Connection& c) {
    std::vector<TopLevel> result;
    auto tree =
        c.wait<xcb_query_tree_reply_t>(xcb_query_tree(c.raw(), c.screen().root), c.deadline());
    if (!tree.ok()) {
        return result;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.value.get());
    const int count = xcb_query_tree_children_length(tree.value.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    // All requests go out before the first wait, so 50 windows cost about one round trip instead
    // of 100.
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(c.raw(), children[i]));
        geometries.push_back(xcb_get_geometry(c.raw(), children[i]));
    }
    for (int i = 0; i < count; ++i) {
        auto attribute = c.wait<xcb_get_window_attributes_reply_t>(attributes[i], c.deadline());
        auto geometry = c.wait<xcb_get_geometry_reply_t>(geometries[i], c.deadline());
        // A window destroyed since the tree was read fails here and is skipped. Input-only windows
        // have no pixels.
        if (!attribute.ok() || !geometry.ok() || attribute->map_state != XCB_MAP_STATE_VIEWABLE ||
            attribute->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            continue;
        }
        // X gives the outer corner as position but leaves the border out of the size: a width of
        // 200 with a border of 2 spans 204.
        const int border = 2 * geometry->border_width;
        result.push_back(
            {children[i],
             QRect(geometry->x, geometry->y, geometry->width + border, geometry->height + border),
             geometry->depth});
    }
    return result;
}

// Redirection makes the server keep each top-level window's pixels in a pixmap of its own, also
// where others cover it, which is what under() reads. Calling it again with the same value does
// nothing.
void X11UiDesktop::watchUnder(bool watching) {
    x11::Connection& c = session_.connection();
    if (c.isBroken() || watching == watching_) {
        return;
    }
    const xcb_screen_t& screen = c.screen();
    if (!watching) {
        xcb_composite_unredirect_subwindows(c.raw(), screen.root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        // No reply is awaited here, so without the flush the request could stay in the output
        // buffer.
        c.flush();
        watching_ = false;
        base_ = {};
        baseShown_ = {};
        return;
    }
    if (screen.root_depth != 24 || !trueColourIn32Bits(c) || !compositeAvailable(c)) {
        return;
    }
    // Once redirected, the root's own pixels can no longer be read apart from the windows over
    // it: what shows of it now stands for it while the watch lasts.
    const QRect whole(0, 0, screen.width_in_pixels, screen.height_in_pixels);
    base_ = snapshot(whole, 0);
    baseShown_ = QRegion(whole);
    for (const TopLevel& window : topLevels(c)) {
        // Only the area that no window covers holds real root pixels in base_; the rest of that
        // picture shows windows and must not be painted by under().
        baseShown_ -= window.outer;
    }
    // Automatic mode leaves drawing the windows on the screen to the server, so they keep showing
    // as before. The checked form tells whether it took hold; if not, watching_ stays false and
    // under() returns null images.
    auto redirected = c.check(xcb_composite_redirect_subwindows_checked(
                                  c.raw(), screen.root, XCB_COMPOSITE_REDIRECT_AUTOMATIC),
                              c.deadline());
    watching_ = redirected.status == x11::WaitStatus::ok;
}

// Paints in layers: the background colour, the kept root pixels where they were uncovered, then
// each window from the bottom up except those in own. What no layer covers, such as the root
// behind a window that was there when the watch began and has since moved, keeps the background
// colour.
QImage X11UiDesktop::under(const QRect& root, const std::vector<std::uint32_t>& own,
                           const QColor& background) {
    x11::Connection& c = session_.connection();
    if (!watching_ || c.isBroken() || root.isEmpty()) {
        return {};
    }
    const xcb_screen_t& screen = c.screen();
    const QRect inside =
        root.intersected(QRect(0, 0, screen.width_in_pixels, screen.height_in_pixels));
    QImage result(root.size(), QImage::Format_RGB32);
    result.fill(background);
    QPainter painter(&result);
    // From here on the painter takes root coordinates, so base_, the clip region and the window
    // areas are used without conversion.
    painter.translate(-root.topLeft());
    painter.setClipRegion(baseShown_);
    painter.drawImage(QPoint(0, 0), base_);
    painter.setClipping(false);
    // Every window's pixels are asked for before any is waited on.
    struct Read {
        QRect area;
        xcb_pixmap_t pixmap;
        xcb_void_cookie_t named;
        xcb_get_image_cookie_t image;
    };
    std::vector<Read> reads;
    for (const TopLevel& window : topLevels(c)) {
        const QRect area = window.outer.intersected(inside);
        // Only 24- and 32-bit windows share the root's pixel layout.
        if (area.isEmpty() || (window.depth != 24 && window.depth != 32) ||
            std::find(own.begin(), own.end(), window.window) != own.end()) {
            continue;
        }
        const xcb_pixmap_t pixmap = xcb_generate_id(c.raw());
        // The pixmap's origin is the window's outer corner, border included: for a window at (100,
        // 50) and an area starting at (120, 50), reading begins at (20, 0).
        const QPoint at = area.topLeft() - window.outer.topLeft();
        // The server handles requests in order, so the image request can use the pixmap id before
        // the naming is confirmed.
        reads.push_back(
            {area, pixmap, xcb_composite_name_window_pixmap_checked(c.raw(), window.window, pixmap),
             xcb_get_image(c.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap,
                           static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()),
                           static_cast<std::uint16_t>(area.width()),
                           static_cast<std::uint16_t>(area.height()), ~0u)});
    }
    std::vector<xcb_void_cookie_t> namings;
    for (const Read& read : reads) {
        namings.push_back(read.named);
    }
    const auto named = c.checkAll(namings, c.deadline());
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const Read& read = reads[i];
        // A window unmapped meanwhile has no pixmap: its read fails and it is left out.
        const bool hasPixmap = named[i].status == x11::WaitStatus::ok;
        // The reply is taken even when the naming failed, so that each image request sent is also
        // collected.
        auto reply = c.wait<xcb_get_image_reply_t>(read.image, c.deadline());
        // A name that was never given cannot be freed; the server would answer with an error.
        // Freeing drops only this reference, not the window's own pixels.
        if (hasPixmap) {
            xcb_free_pixmap(c.raw(), read.pixmap);
        }
        if (!reply.ok()) {
            continue;
        }
        const QImage pixels = rgb32Of(*reply.value, read.area.size());
        if (!pixels.isNull()) {
            painter.drawImage(read.area.topLeft(), pixels);
        }
    }
    c.flush();
    return result;
}

// Checks that the root's pixels can be copied straight into Qt's RGB32: 24-bit depth stored in 32
// bits, red, green and blue in the masks 0xFF0000, 0xFF00 and 0xFF, and the lowest byte first. The
// pixel 0x112233 then arrives as the bytes 33 22 11 and a pad byte. The setup data is fixed for a
// connection, so the result is kept.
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
                // Depth alone does not tell the channel order, so the visual the root uses is
                // looked up for its masks.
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
