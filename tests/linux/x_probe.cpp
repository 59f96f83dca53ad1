// Blocking xcb reads for test assertions.
#include "linux/x_probe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace vesk::test {

namespace {

// Asks the X server directly over a connection of its own, so assertions don't rest on the
// backend's view of the desktop. Queries send a request and block for its reply; a missing reply
// turns into an empty list, nullopt, false or a null atom. Most property reads go through
// cardinals(), and windowManagerRuns() decides whether window lists, frames and focus come from
// the window manager's properties or from the plain window tree. Calls that change something end
// with a round trip, so the server has processed the change when they return.
template <typename T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

// xcb replies are malloc'ed and belong to the caller, hence free as the deleter. A null reply is
// fine, since unique_ptr skips the deleter for it.
template <typename T>
Owned<T> own(T* p) {
    return Owned<T>(p, &std::free);
}

} // namespace

XProbe::XProbe(const std::string& display)
    : c_(xcb_connect(display.c_str(), nullptr)) {
    // xcb_connect returns a connection object even on failure, so the error has to be asked for,
    // and the destructor can disconnect in either case. root_ is set only on success.
    if (xcb_connection_has_error(c_) == 0) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
}

XProbe::~XProbe() {
    xcb_disconnect(c_);
}

xcb_atom_t XProbe::atom(const std::string& name) {
    auto r = own(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<std::uint32_t> XProbe::cardinals(xcb_window_t window, const std::string& property) {
    // Any type is accepted, so this also reads window lists, atoms, WM_STATE and WM_HINTS. The
    // limit of 4096 counts 32-bit units, so longer properties are cut there.
    auto r = own(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr));
    std::vector<std::uint32_t> values;
    if (r && r->format == 32) {
        auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(r.get()));
        // The value length is in bytes, so 16 bytes make four values.
        values.assign(data, data + xcb_get_property_value_length(r.get()) / 4);
    }
    return values;
}

std::optional<std::vector<std::uint32_t>> XProbe::values32(xcb_window_t window,
                                                           const std::string& property) {
    auto r = own(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr));
    // A type of none means the property doesn't exist. Unlike cardinals(), this keeps a missing
    // property (nullopt) apart from one that exists but is empty, which parkedPerList() relies on.
    if (!r || r->type == XCB_ATOM_NONE || r->format != 32) {
        return std::nullopt;
    }
    auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(r.get()));
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(r.get()) / 4);
}

bool XProbe::parkedPerList(xcb_window_t window) {
    if (cardinals(window, "_VESK_PARKED_FRAME").size() != 4) {
        return false;
    }
    auto listed = values32(root_, "_VESK_PARKED_WINDOWS");
    // Without a list on the root, the window's own four-value frame decides. With a list the
    // window must be in it, so an empty list means not parked.
    return !listed || std::find(listed->begin(), listed->end(), window) != listed->end();
}

std::optional<std::uint32_t> XProbe::cardinal(xcb_window_t window, const std::string& property) {
    auto values = cardinals(window, property);
    if (values.empty()) {
        return std::nullopt;
    }
    return values.front();
}

bool XProbe::windowManagerRuns() {
    if (xcb_connection_has_error(c_) != 0) {
        return false;
    }
    auto check = cardinal(root_, "_NET_SUPPORTING_WM_CHECK");
    // The root names a check window that must carry the same property pointing at itself. A value
    // left behind by a window manager that has gone fails this second read, because its window no
    // longer exists.
    if (check && cardinal(*check, "_NET_SUPPORTING_WM_CHECK") == check) {
        return true;
    }
    // mutter started with --replace now and then loses its check to the old one's exit: the
    // owner of WM_S0 that lists what it supports runs all the same.
    auto owner =
        own(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom("WM_S0")), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE && !cardinals(root_, "_NET_SUPPORTED").empty();
}

std::vector<xcb_window_t> XProbe::windowsOf(int pid) {
    // The window manager's clients (reparented as deep as it likes: icewm nests them two
    // levels down), or the root's children without one.
    std::vector<xcb_window_t> candidates;
    if (windowManagerRuns()) {
        for (std::uint32_t w : cardinals(root_, "_NET_CLIENT_LIST")) {
            candidates.push_back(w);
        }
    } else if (auto tree = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr))) {
        auto* children = xcb_query_tree_children(tree.get());
        candidates.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    std::vector<xcb_window_t> result;
    for (xcb_window_t w : candidates) {
        auto attributes =
            own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
        // The pid is the one the client wrote on its window, so a window without _NET_WM_PID is
        // never found. Matches keep the order of the candidates, and callers that take the first
        // one depend on that.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            cardinal(w, "_NET_WM_PID") == static_cast<std::uint32_t>(pid)) {
            result.push_back(w);
        }
    }
    return result;
}

bool XProbe::isManagedAndMapped(xcb_window_t window) {
    auto attributes =
        own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return false;
    }
    // Without a window manager nobody keeps a client list, so being viewable is enough.
    if (!windowManagerRuns()) {
        return true;
    }
    auto clients = cardinals(root_, "_NET_CLIENT_LIST");
    bool listed = false;
    for (auto w : clients) {
        listed |= w == window;
    }
    // Fluxbox lists a window once it has framed, placed and mapped it (WM_STATE says so).
    return listed && !cardinals(window, "WM_STATE").empty();
}

std::optional<Rect> XProbe::frame(xcb_window_t window) {
    // What the user sees: the client with the decoration the window manager says it drew.
    // Mutter, marco and muffin make their frame windows 8 to 10 px larger on each side, an
    // invisible resize border that no window manager counts in _NET_FRAME_EXTENTS.
    // A client may write absurd extents over the window manager's: the frame window then.
    const auto extents = cardinals(window, "_NET_FRAME_EXTENTS");
    const bool plausible =
        extents.size() == 4 && std::all_of(extents.begin(), extents.end(),
                                           [](std::uint32_t side) { return side <= 1000; });
    if (plausible && windowManagerRuns()) {
        auto g = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
        auto at = own(xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr));
        if (!g || !at) {
            return std::nullopt;
        }
        const double b = g->border_width;
        const auto side = [&](int i) {
            return static_cast<double>(static_cast<std::int32_t>(extents[i]));
        };
        // The translated point is the client's inner corner in root coordinates, so border and
        // decoration are subtracted. A 300x200 client at (105, 125) without border and with
        // extents 5, 5, 25, 5 gives Rect(100, 100, 310, 230).
        return Rect(at->dst_x - b - side(0), at->dst_y - b - side(2),
                    g->width + 2 * b + side(0) + side(1), g->height + 2 * b + side(2) + side(3));
    }
    // Otherwise climb to the ancestor directly below the root: the window manager's frame, or the
    // window itself if it was never reparented. The depth limit bounds the number of round trips.
    xcb_window_t w = window;
    for (int depth = 0; depth < 16; ++depth) {
        auto tree = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        if (!tree) {
            return std::nullopt;
        }
        if (tree->parent == root_) {
            break;
        }
        w = tree->parent;
    }
    auto g = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
    if (!g) {
        return std::nullopt;
    }
    double b = g->border_width;
    // X reports position at the border's outer corner but size without the border, so only the
    // size grows, by both sides.
    return Rect(g->x, g->y, g->width + 2 * b, g->height + 2 * b);
}

std::optional<xcb_window_t> XProbe::activeWindow() {
    if (windowManagerRuns()) {
        auto active = cardinal(root_, "_NET_ACTIVE_WINDOW");
        // The window manager writes 0 when no window is active.
        if (!active || *active == 0) {
            return std::nullopt;
        }
        return active;
    }
    auto focus = own(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    // The values 0 (none) and 1 (pointer root) are focus modes, not windows.
    if (!focus || focus->focus <= XCB_INPUT_FOCUS_POINTER_ROOT) {
        return std::nullopt;
    }
    return focus->focus;
}

std::vector<std::uint32_t> XProbe::frontToBack(const std::vector<std::uint32_t>& windows) {
    auto tree = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
    std::vector<xcb_window_t> stack;
    if (tree) {
        auto* children = xcb_query_tree_children(tree.get());
        stack.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    // The root's children are the windows' frames under a reparenting window manager, so each
    // window is traced up to its top-level ancestor before it is looked up in the stack.
    auto topLevel = [&](xcb_window_t w) {
        for (int depth = 0; depth < 16; ++depth) {
            auto t = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
            if (!t || t->parent == root_) {
                break;
            }
            w = t->parent;
        }
        return w;
    };
    std::vector<std::pair<long, std::uint32_t>> ranked;
    for (std::uint32_t w : windows) {
        auto at = std::find(stack.begin(), stack.end(), topLevel(w));
        // The server lists children bottom to top, so the negated index sorts the topmost first:
        // in a stack of A, B, C, window C gets -2 and A gets 0, giving C, B, A. Windows under the
        // same ancestor tie and are ordered by id.
        ranked.emplace_back(-(at - stack.begin()), w);
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::uint32_t> result;
    for (const auto& entry : ranked) {
        result.push_back(entry.second);
    }
    return result;
}

bool XProbe::iconic(xcb_window_t window) {
    constexpr std::uint32_t iconicState = 3;
    const auto state = cardinals(window, "WM_STATE");
    // The state is the first value of WM_STATE; a window without that property counts as not
    // iconic.
    return !state.empty() && state.front() == iconicState;
}

bool XProbe::acceptsFocus(xcb_window_t window) {
    auto hints = cardinals(window, "WM_HINTS");
    // The first value holds the flags, whose lowest bit says whether the second, the input hint,
    // is set. Only an explicit input hint of 0 counts as declining focus; missing or short hints
    // count as accepting it.
    return hints.size() < 2 || (hints[0] & 1) == 0 || hints[1] != 0;
}

xcb_window_t XProbe::createWindow(Rect frame, const std::string& title, const std::string& type) {
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    xcb_window_t w = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, static_cast<std::int16_t>(frame.x),
                      static_cast<std::int16_t>(frame.y), static_cast<std::uint16_t>(frame.width),
                      static_cast<std::uint16_t>(frame.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // WM_CLASS is two strings, instance and class, each ended by a null byte, so the size sent has
    // to include both terminators.
    std::string wmClass = std::string("vesk") + '\0' + "Vesk" + '\0';
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    // The window carries the test process's own pid, so windowsOf() finds it under getpid().
    auto pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    // Set before the window is mapped, since window managers read the type when they take a window
    // on. "DIALOG" becomes _NET_WM_WINDOW_TYPE_DIALOG.
    if (!type.empty()) {
        const xcb_atom_t typeAtom = atom("_NET_WM_WINDOW_TYPE_" + type);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &typeAtom);
    }
    xcb_map_window(c_, w);
    // The reply is thrown away; waiting for it flushes the requests and shows the server has
    // handled them, because it answers one client's requests in order. The window manager may
    // still have to react.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return w;
}

bool XProbe::overrideRedirect(xcb_window_t window) {
    auto a =
        own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    return a && a->override_redirect != 0;
}

bool XProbe::viewable(xcb_window_t window) {
    auto a =
        own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<xcb_window_t> XProbe::inputFocus() {
    auto focus = own(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    if (!focus || focus->focus <= XCB_INPUT_FOCUS_POINTER_ROOT) {
        return std::nullopt;
    }
    return focus->focus;
}

void XProbe::setInputFocus(xcb_window_t window) {
    // If the window later stops being viewable, focus reverts to the pointer root.
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

std::optional<std::uint32_t> XProbe::pixel(int x, int y) {
    auto image = own(xcb_get_image_reply(c_,
                                         xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                                       static_cast<std::int16_t>(x),
                                                       static_cast<std::int16_t>(y), 1, 1, ~0u),
                                         nullptr));
    // Four bytes are needed for the one pixel, so a screen with fewer than 32 bits per pixel
    // yields nullopt.
    if (!image || xcb_get_image_data_length(image.get()) < 4) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_image_data(image.get()), 4);
    // Drops the byte above the 24 colour bits, so 0xFF336699 and 0x00336699 compare equal.
    return value & 0xFFFFFF;
}

std::vector<std::uint32_t> XProbe::pixels(int x, int y, int width, int height) {
    auto image = own(xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr));
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A rectangle that reaches off the screen makes the server refuse the request, so the result
    // is empty, not cropped.
    if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < count * 4) {
        return {};
    }
    std::vector<std::uint32_t> result(count);
    // Rows follow each other without padding at 32 bits per pixel: in an image 10 wide, the pixel
    // at column 3 of row 2 is at index 23.
    std::memcpy(result.data(), xcb_get_image_data(image.get()), count * 4);
    for (auto& value : result) {
        value &= 0xFFFFFF;
    }
    return result;
}

bool XProbe::compositorRuns() {
    // A compositing manager for screen 0 owns this selection while it runs, so an owner is taken
    // as the sign of one.
    auto owner = own(xcb_get_selection_owner_reply(
        c_, xcb_get_selection_owner(c_, atom("_NET_WM_CM_S0")), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void XProbe::claimCompositor(bool claim) {
    // A selection is owned through a window, so an unmapped 1x1 one is made on first use and kept
    // for later calls. It goes away with the connection, and the ownership with it.
    if (selectionOwner_ == 0) {
        selectionOwner_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, selectionOwner_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    // Passing false leaves the selection without an owner, so compositorRuns() then reports false.
    xcb_set_selection_owner(c_, claim ? selectionOwner_ : xcb_window_t{XCB_WINDOW_NONE},
                            atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

} // namespace vesk::test
