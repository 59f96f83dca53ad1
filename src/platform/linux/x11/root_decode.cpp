// Root properties and RandR monitors from their reply bytes.
#include "platform/linux/x11/root_decode.h"

#include <algorithm>
#include <cstring>

namespace vesk::x11 {

// Turns property and RandR reply bytes into windows, desktop facts and monitors, with no state and
// no server access. Properties pass a type check for windows, then items32 or first32, which leave
// out any format but 32; missing or unfit input ends as an empty list, an absent value or a
// default. Monitors take two steps: monitorsFrom parses the reply strictly, and usableMonitors
// then filters and orders the list so that it has at least one entry.
std::vector<xcb_window_t> windowsFrom(const std::optional<Property>& property) {
    if (!property || property->type != XCB_ATOM_WINDOW) {
        return {};
    }
    return items32(*property);
}

std::optional<xcb_window_t> windowFrom(const std::optional<Property>& property) {
    if (!property || property->type != XCB_ATOM_WINDOW) {
        return std::nullopt;
    }
    auto w = first32(*property);
    if (!w || *w == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return w;
}

std::vector<xcb_window_t> clientsFrom(const std::optional<Property>& stacking,
                                      const std::optional<Property>& list) {
    auto stack = windowsFrom(stacking);
    // The fallback also covers a stacking property that is present but has another type or no
    // items.
    return stack.empty() ? windowsFrom(list) : stack;
}

DesktopFacts desktopsFrom(const std::optional<Property>& current,
                          const std::optional<Property>& count,
                          const std::optional<Property>& workarea) {
    DesktopFacts d;
    // A missing or zero count becomes 1, so desktop 0 exists whatever the server returned and the
    // check of current below has a valid fallback.
    d.count = std::clamp<std::uint32_t>(count ? first32(*count).value_or(1) : 1, 1, maxDesktops);
    d.current = current ? first32(*current).value_or(0) : 0;
    if (d.current >= d.count) {
        d.current = 0;
    }
    if (workarea) {
        auto items = items32(*workarea);
        // Desktop 2 starts at item 8 and needs 12 items. If only 4 are there, the offset goes back
        // to 0 and the first desktop's area is used.
        std::size_t at = std::size_t{d.current} * 4;
        if (items.size() < at + 4) {
            at = 0;
        }
        if (items.size() >= at + 4) {
            d.workarea =
                Rect(static_cast<std::int32_t>(items[at]), static_cast<std::int32_t>(items[at + 1]),
                     items[at + 2], items[at + 3]);
        }
    }
    return d;
}

namespace {

constexpr std::size_t replyHeader = 32;
constexpr std::size_t monitorHeader = 24;

template <typename T>
T at(const std::uint8_t* bytes, std::size_t offset) {
    // Copied rather than read through a cast pointer, since the offset may not be aligned for T.
    // Callers check the bounds first.
    T value{};
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

} // namespace

std::optional<std::vector<Monitor>> monitorsFrom(const std::uint8_t* reply, std::size_t size) {
    if (reply == nullptr || size < replyHeader) {
        return std::nullopt;
    }
    const auto count = at<std::uint32_t>(reply, 12);
    std::vector<Monitor> monitors;
    std::size_t offset = replyHeader;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (size - offset < monitorHeader) {
            return std::nullopt;
        }
        const auto outputs = at<std::uint16_t>(reply, offset + 6);
        // The entry length varies with its outputs: with 2 outputs it is 24 + 8 = 32 bytes, so an
        // entry at offset 32 is followed by one at 64. As offset never passes size, the
        // subtractions cannot wrap.
        const std::size_t length = monitorHeader + std::size_t{outputs} * 4;
        if (size - offset < length) {
            return std::nullopt;
        }
        Monitor m;
        m.name = at<std::uint32_t>(reply, offset);
        m.primary = reply[offset + 4] != 0;
        m.rect = Rect(at<std::int16_t>(reply, offset + 8), at<std::int16_t>(reply, offset + 10),
                      at<std::uint16_t>(reply, offset + 12), at<std::uint16_t>(reply, offset + 14));
        monitors.push_back(m);
        offset += length;
    }
    return monitors;
}

std::vector<Monitor> usableMonitors(std::vector<Monitor> monitors, std::uint16_t screenWidth,
                                    std::uint16_t screenHeight) {
    std::erase_if(monitors,
                  [](const Monitor& m) { return m.rect.width <= 0 || m.rect.height <= 0; });
    // The partition is stable, so A, B (primary), C becomes B, A, C.
    std::stable_partition(monitors.begin(), monitors.end(),
                          [](const Monitor& m) { return m.primary; });
    if (monitors.empty()) {
        monitors.push_back({XCB_ATOM_NONE, Rect(0, 0, screenWidth, screenHeight), true});
    }
    return monitors;
}

} // namespace vesk::x11
