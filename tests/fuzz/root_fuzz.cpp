// The readers of the root's state: client lists, desktops and work area, and the RandR monitor
// reply. What is accepted is consistent and written back reads the same; a malformed monitor
// reply yields only the whole screen.
#include "fuzz_check.h"
#include "platform/linux/x11/root_decode.h"
#include "x11_input.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace vesk::x11;
using vesk::fuzz::cardinals;
using vesk::fuzz::require;

// Checks the choice between the two client lists against windowsFrom applied to each of them, then
// what the window readers accept from either property.
void checkClients(const std::optional<Property>& stacking, const std::optional<Property>& list) {
    const auto clients = clientsFrom(stacking, list);
    const auto stack = windowsFrom(stacking);
    // An absent stacking property and one that windowsFrom rejects both give an empty stack here,
    // so both must fall back to the other list.
    require(clients == (stack.empty() ? windowsFrom(list) : stack),
            "the stacking list wins unless it is empty");
    if (!clients.empty()) {
        require(windowsFrom(cardinals(clients, XCB_ATOM_WINDOW)) == clients,
                "a client list written back reads the same");
    }
    for (const auto& p : {stacking, list}) {
        // The type decides alone: a property of another type must yield nothing even if its bytes
        // would make plausible window ids.
        if (p && p->type != XCB_ATOM_WINDOW) {
            require(windowsFrom(p).empty() && !windowFrom(p), "only WINDOW lists hold windows");
        }
        if (auto w = windowFrom(p)) {
            require(*w != XCB_WINDOW_NONE, "None is no window");
        }
    }
}

// Recomputes the expected work area from the raw items, then writes the decoded facts back as
// three properties and decodes them again.
void checkDesktops(const std::optional<Property>& current, const std::optional<Property>& count,
                   const std::optional<Property>& area) {
    const DesktopFacts d = desktopsFrom(current, count, area);
    require(d.count >= 1 && d.count <= maxDesktops, "the desktop count is bounded");
    // Desktops are numbered from 0, so with a count of 1 the only valid current desktop is 0.
    require(d.current < d.count, "the current desktop exists");
    if (d.workarea) {
        const auto items = items32(*area);
        // Each desktop has four items. Desktop 2 uses items 8 to 11 and so needs at least 12; with
        // only 8 items the index falls back to 0, the first desktop's area.
        const std::size_t at = items.size() >= std::size_t{d.current} * 4 + 4 ? d.current * 4 : 0;
        // The origin is signed and the size is not: 0xFFFFFFFF means -1 as x but 4294967295 as a
        // width.
        const vesk::Rect expected(static_cast<std::int32_t>(items[at]),
                                  static_cast<std::int32_t>(items[at + 1]), items[at + 2],
                                  items[at + 3]);
        require(*d.workarea == expected, "the work area is the current desktop's, else the first");
    } else {
        // The reverse also holds: a work area may be missing only if there was no property or it
        // had fewer than four items.
        require(!area || items32(*area).size() < 4, "a work area of four items is read");
    }
    std::optional<Property> written;
    if (d.workarea) {
        // Zeros fill the places of the desktops before the current one, so its area lands where
        // the decoder looks: for desktop 2, eight zeros and then the four values.
        std::vector<std::uint32_t> items(std::size_t{d.current} * 4, 0);
        for (double v : {d.workarea->x, d.workarea->y, d.workarea->width, d.workarea->height}) {
            // Converting a negative double straight to an unsigned type is undefined. Going
            // through int64_t makes -1 wrap to 0xFFFFFFFF, while widths up to 4294967295 still
            // fit.
            items.push_back(static_cast<std::uint32_t>(static_cast<std::int64_t>(v)));
        }
        written = cardinals(items);
    }
    require(desktopsFrom(cardinals({d.current}), cardinals({d.count}), written) == d,
            "desktops written back read the same");
}

// Encodes monitors as a RandR reply in host byte order: a 32-byte header with the count at offset
// 12, then one 24-byte record each, so two monitors take 80 bytes. Bytes not set stay zero,
// including the output count, which is why no record is longer than 24 bytes.
std::vector<std::uint8_t> monitorReply(const std::vector<Monitor>& monitors) {
    std::vector<std::uint8_t> bytes(32, 0);
    const auto count = static_cast<std::uint32_t>(monitors.size());
    std::memcpy(bytes.data() + 12, &count, 4);
    for (const Monitor& m : monitors) {
        std::uint8_t record[24] = {};
        std::memcpy(record, &m.name, 4);
        record[4] = m.primary ? 1 : 0;
        const auto x = static_cast<std::int16_t>(m.rect.x);
        const auto y = static_cast<std::int16_t>(m.rect.y);
        const auto w = static_cast<std::uint16_t>(m.rect.width);
        const auto h = static_cast<std::uint16_t>(m.rect.height);
        std::memcpy(record + 8, &x, 2);
        std::memcpy(record + 10, &y, 2);
        std::memcpy(record + 12, &w, 2);
        std::memcpy(record + 14, &h, 2);
        bytes.insert(bytes.end(), record, record + 24);
    }
    return bytes;
}

// Decodes the reply and checks the usable monitors derived from it, both for a malformed reply and
// for a readable one.
void checkMonitors(const std::vector<std::uint8_t>& reply, std::uint16_t width,
                   std::uint16_t height) {
    const auto monitors = monitorsFrom(reply.data(), reply.size());
    // A malformed reply is passed on as an empty list, so usableMonitors has to supply the whole
    // screen itself.
    const auto usable = usableMonitors(monitors.value_or(std::vector<Monitor>{}), width, height);
    require(!usable.empty(), "there is always a monitor");
    const Monitor whole{XCB_ATOM_NONE, vesk::Rect(0, 0, width, height), true};
    if (!monitors) {
        require(usable == std::vector<Monitor>{whole}, "a malformed reply yields the screen only");
        return;
    }
    // The data and the size come from two separate temporaries. That works because monitorReply
    // gives equal bytes for equal monitors and both live until the full expression ends.
    require(monitorsFrom(monitorReply(*monitors).data(), monitorReply(*monitors).size()) ==
                monitors,
            "monitors written back read the same");
    bool seenOther = false;
    for (const Monitor& m : usable) {
        // Once a monitor that is not primary has been seen, no primary may follow: primary, other,
        // other passes, while other, primary fails.
        require(!(m.primary && seenOther), "primary monitors come first");
        seenOther |= !m.primary;
        // The whole screen is exempt because its width and height are drawn from the input and may
        // be 0.
        require(m == whole || (m.rect.width > 0 && m.rect.height > 0),
                "a listed monitor is used only with an area");
        require(m == whole || std::find(monitors->begin(), monitors->end(), m) != monitors->end(),
                "a usable monitor is one the server listed, or the screen");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto stacking = vesk::fuzz::consumeProperty(in, 64);
    const auto list = vesk::fuzz::consumeProperty(in, 64);
    checkClients(stacking, list);
    const auto current = vesk::fuzz::consumeProperty(in, 8);
    const auto count = vesk::fuzz::consumeProperty(in, 8);
    const auto area = vesk::fuzz::consumeProperty(in, 128);
    checkDesktops(current, count, area);
    const auto width = in.ConsumeIntegral<std::uint16_t>();
    const auto height = in.ConsumeIntegral<std::uint16_t>();
    // This takes all the bytes that are left, so it must remain the last draw from the input.
    checkMonitors(in.ConsumeRemainingBytes<std::uint8_t>(), width, height);
    return 0;
}
