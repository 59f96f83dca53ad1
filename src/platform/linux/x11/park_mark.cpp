// Writing, reading and decoding the park mark.
#include "platform/linux/x11/park_mark.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk::x11::parkmark {

namespace {

// Stores a parked window's frame as four 32-bit integers on that window, and the list of parked
// windows on the root. Reading takes two steps for both: ask sends the request and returns a
// cookie, read waits for that cookie and checks what came back. Because the steps are apart, a
// caller can send many asks before the first wait. countsAsParked then combines a mark with the
// list.
constexpr std::uint32_t markLength = 4;

} // namespace

std::optional<Rect> frameFrom(const std::optional<Property>& property) {
    if (!property || property->type != XCB_ATOM_INTEGER || property->format != 32) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> values = items32(*property);
    if (values.size() != markLength) {
        return std::nullopt;
    }
    // Copies the bits so that negative positions survive: 0xFFFFFFF6 becomes -10, where a plain
    // conversion to double would give 4294967286 and fail the range check below.
    auto signedValue = [](std::uint32_t v) {
        std::int32_t s;
        std::memcpy(&s, &v, sizeof s);
        return static_cast<double>(s);
    };
    Rect frame(signedValue(values[0]), signedValue(values[1]), signedValue(values[2]),
               signedValue(values[3]));
    // Positions may be negative but sides must be at least 1. An x of -32767 passes, while an x of
    // 32768 or a width of 0 makes the whole mark absent.
    bool sane = frame.width >= 1 && frame.height >= 1 && frame.width <= maxMarkedSide &&
                frame.height <= maxMarkedSide && std::fabs(frame.x) <= maxMarkedSide &&
                std::fabs(frame.y) <= maxMarkedSide;
    if (!sane) {
        return std::nullopt;
    }
    return frame;
}

std::vector<std::uint32_t> valuesOf(const Rect& frame) {
    std::vector<std::uint32_t> values;
    for (double v : {frame.x, frame.y, frame.width, frame.height}) {
        // The clamp comes before the cast because converting a double outside the integer's range
        // is undefined. -10.4 rounds to -10 and is stored as 0xFFFFFFF6; a width of 0.3 rounds to
        // 0, which frameFrom will refuse.
        auto s =
            static_cast<std::int32_t>(std::clamp(std::round(v), -maxMarkedSide, maxMarkedSide));
        std::uint32_t u;
        std::memcpy(&u, &s, sizeof u);
        values.push_back(u);
    }
    return values;
}

void set(Connection& connection, const Atoms& atoms, xcb_window_t window, const Rect& frame) {
    std::vector<std::uint32_t> values = valuesOf(frame);
    // One request replaces all four values, so a reader never meets half of an old frame and half
    // of a new one.
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, window, atoms.veskParkedFrame,
                        XCB_ATOM_INTEGER, 32, static_cast<std::uint32_t>(values.size()),
                        values.data());
}

void clear(Connection& connection, const Atoms& atoms, xcb_window_t window) {
    xcb_delete_property(connection.raw(), window, atoms.veskParkedFrame);
}

xcb_get_property_cookie_t ask(Connection& connection, const Atoms& atoms, xcb_window_t window) {
    // The length is counted in 32-bit units, so this asks for sixteen bytes.
    return xcb_get_property(connection.raw(), 0, window, atoms.veskParkedFrame, XCB_ATOM_INTEGER, 0,
                            markLength);
}

std::optional<Rect> read(Connection& connection, xcb_get_property_cookie_t cookie,
                         Deadline deadline) {
    auto reply = connection.wait<xcb_get_property_reply_t>(cookie, deadline);
    if (!reply.ok()) {
        return std::nullopt;
    }
    return frameFrom(Property::from(reply.value.get()));
}

} // namespace vesk::x11::parkmark

namespace vesk::x11::parkedlist {

namespace {

/// More than any desktop holds; a longer list is read in part.
constexpr std::uint32_t longestList = 65536;

} // namespace

// An empty vector writes an empty list and does not delete the property. The difference matters to
// countsAsParked: with an empty list no window counts, with an absent one every marked window
// does.
void set(Connection& connection, const Atoms& atoms, const std::vector<xcb_window_t>& windows) {
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, connection.screen().root,
                        atoms.veskParkedWindows, XCB_ATOM_WINDOW, 32,
                        static_cast<std::uint32_t>(windows.size()), windows.data());
}

xcb_get_property_cookie_t ask(Connection& connection, const Atoms& atoms) {
    return xcb_get_property(connection.raw(), 0, connection.screen().root, atoms.veskParkedWindows,
                            XCB_ATOM_WINDOW, 0, longestList);
}

std::optional<std::vector<xcb_window_t>> read(Connection& connection,
                                              xcb_get_property_cookie_t cookie, Deadline deadline) {
    auto reply = connection.wait<xcb_get_property_reply_t>(cookie, deadline);
    if (!reply.ok()) {
        return std::nullopt;
    }
    auto property = Property::from(reply.value.get());
    if (!property || property->type != XCB_ATOM_WINDOW || property->format != 32) {
        return std::nullopt;
    }
    return items32(*property);
}

} // namespace vesk::x11::parkedlist

namespace vesk::x11 {

bool countsAsParked(xcb_window_t window, const std::optional<Rect>& mark,
                    const std::optional<std::vector<xcb_window_t>>& listed) {
    // With a list holding only window 5, a marked window 7 does not count; without a list it does.
    // An unmarked window does not count even when listed.
    return mark && (!listed || std::find(listed->begin(), listed->end(), window) != listed->end());
}

Rect clampedInto(const Rect& frame, const Rect& area) {
    // The sides shrink first, which keeps the upper bounds of the clamps below from falling under
    // the lower ones. In an area from 0 to 1920, a frame at 1900 of width 800 moves to 1120; one
    // of width 2500 is cut to 1920 and can only sit at 0.
    double width = std::min(frame.width, area.width);
    double height = std::min(frame.height, area.height);
    double x = std::clamp(frame.x, area.x, area.maxX() - width);
    double y = std::clamp(frame.y, area.y, area.maxY() - height);
    return {x, y, width, height};
}

} // namespace vesk::x11
