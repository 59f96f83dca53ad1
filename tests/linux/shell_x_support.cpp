// Tree walks, selections, grabs and screenshots through the probe's connection.
#include "linux/shell_x_support.h"

#include <QDir>
#include <cstdlib>
#include <memory>

namespace vesk::test {
namespace {

// Synchronous X queries for the tests, each sent on the probe's own connection and awaited at
// once. Replies are malloc'ed by xcb, so this wrapper frees them on every return path; a failed
// request gives a null reply, which the callers turn into an empty result or false. The tray
// lookup is built from the tree walk, the property check and the parent query, while the rest
// stand alone.
template <typename T>
std::unique_ptr<T, decltype(&std::free)> own(T* reply) {
    return {reply, &std::free};
}

} // namespace

std::vector<xcb_window_t> windowsBelow(XProbe& probe, xcb_window_t top,
                                       const std::function<bool(xcb_window_t)>& matches) {
    std::vector<xcb_window_t> found;
    // A stack of windows still to be expanded. Matches are recorded when their parent is expanded,
    // so for top with children A and B, both are tested before B's children, and those before A's.
    // The top window itself is never tested.
    std::vector<xcb_window_t> pending{top};
    while (!pending.empty()) {
        const xcb_window_t w = pending.back();
        pending.pop_back();
        auto tree = own(xcb_query_tree_reply(probe.raw(), xcb_query_tree(probe.raw(), w), nullptr));
        // A window can be destroyed between being listed and being queried; its branch is skipped
        // and the walk goes on.
        if (!tree) {
            continue;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (matches(children[i])) {
                found.push_back(children[i]);
            }
            pending.push_back(children[i]);
        }
    }
    return found;
}

bool hasProperty(XProbe& probe, xcb_window_t window, const std::string& property) {
    auto r =
        own(xcb_get_property_reply(probe.raw(),
                                   xcb_get_property(probe.raw(), 0, window, probe.atom(property),
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 16),
                                   nullptr));
    // For a missing property the server still sends a reply, with type None, so a reply alone
    // proves nothing. A property that exists but is empty counts as present.
    return r && r->type != XCB_NONE;
}

std::optional<xcb_window_t> selectionOwner(XProbe& probe, const std::string& selection) {
    auto r = own(xcb_get_selection_owner_reply(
        probe.raw(), xcb_get_selection_owner(probe.raw(), probe.atom(selection)), nullptr));
    if (!r || r->owner == XCB_NONE) {
        return std::nullopt;
    }
    return r->owner;
}

std::optional<xcb_window_t> parentOf(XProbe& probe, xcb_window_t window) {
    auto tree =
        own(xcb_query_tree_reply(probe.raw(), xcb_query_tree(probe.raw(), window), nullptr));
    if (!tree) {
        return std::nullopt;
    }
    return tree->parent;
}

std::optional<xcb_window_t> embeddedTrayIcon(XProbe& probe) {
    const auto icons = windowsBelow(probe, probe.root(), [&](xcb_window_t w) {
        const auto parent = parentOf(probe, w);
        // The parent test leaves out a client that has set _XEMBED_INFO but is still a direct
        // child of the root, not yet taken in by a tray.
        return hasProperty(probe, w, "_XEMBED_INFO") && parent && *parent != probe.root();
    });
    if (icons.size() != 1) {
        return std::nullopt;
    }
    return icons.front();
}

std::optional<Rect> rootGeometry(XProbe& probe, xcb_window_t window) {
    auto g =
        own(xcb_get_geometry_reply(probe.raw(), xcb_get_geometry(probe.raw(), window), nullptr));
    // Geometry gives x and y relative to the parent, which may be a frame or a tray, so the
    // window's own origin (0, 0) is translated to the root instead. Width and height come from the
    // geometry.
    auto t = own(xcb_translate_coordinates_reply(
        probe.raw(), xcb_translate_coordinates(probe.raw(), window, probe.root(), 0, 0), nullptr));
    if (!g || !t) {
        return std::nullopt;
    }
    return Rect(t->dst_x, t->dst_y, g->width, g->height);
}

bool keyboardFree(XProbe& probe) {
    auto r = own(
        xcb_grab_keyboard_reply(probe.raw(),
                                xcb_grab_keyboard(probe.raw(), 0, probe.root(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr));
    const bool granted = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    if (granted) {
        xcb_ungrab_keyboard(probe.raw(), XCB_CURRENT_TIME);
        // The ungrab has no reply to wait for; without the flush it could stay in the output
        // buffer and this connection would keep the keyboard.
        xcb_flush(probe.raw());
    }
    return granted;
}

QImage screenshot(XProbe& probe) {
    auto g = own(
        xcb_get_geometry_reply(probe.raw(), xcb_get_geometry(probe.raw(), probe.root()), nullptr));
    if (!g) {
        return {};
    }
    auto image =
        own(xcb_get_image_reply(probe.raw(),
                                xcb_get_image(probe.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, probe.root(),
                                              0, 0, g->width, g->height, ~0U),
                                nullptr));
    // Format_RGB32 below takes four bytes a pixel, so any depth but 24 is refused.
    if (!image || image->depth != 24) {
        return {};
    }
    const auto* data = xcb_get_image_data(image.get());
    // The row length comes from the reply rather than from the width, so padding counts: 5,184,000
    // bytes over 900 rows is 5760 a row, 1440 pixels of four bytes.
    const int stride = xcb_get_image_data_length(image.get()) / g->height;
    QImage copy(data, g->width, g->height, stride, QImage::Format_RGB32);
    // The first QImage only borrows the reply's buffer, which is freed on return, so the result
    // must be a deep copy.
    return copy.copy();
}

QString writePng(const QImage& image, const QString& name) {
    const QString dir = QStringLiteral(VESK_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

} // namespace vesk::test
