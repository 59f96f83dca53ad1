// Fuzz input as X properties.
#include "x11_input.h"

#include <cstring>

namespace vesk::fuzz {

// Draws X properties from fuzz input and packs number lists into format-32 ones. One draw in
// sixteen gives no property. Otherwise type, format and length are drawn apart, so the byte count
// need not fit the format.
std::optional<x11::Property> consumeProperty(FuzzedDataProvider& in, std::size_t maxBytes) {
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
        return std::nullopt;
    }
    const xcb_atom_t types[] = {
        XCB_ATOM_STRING, utf8Atom,          XCB_ATOM_CARDINAL, XCB_ATOM_WINDOW,
        XCB_ATOM_ATOM,   XCB_ATOM_WM_HINTS, XCB_ATOM_INTEGER,  301};
    // 32 stands twice, so it is picked twice as often; 0 and 7 are not formats X allows.
    const std::uint8_t formats[] = {8, 32, 32, 16, 0, 7};
    x11::Property p;
    p.type = in.PickValueInArray(types);
    p.format = in.PickValueInArray(formats);
    std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, maxBytes);
    p.bytes = in.ConsumeBytes<std::uint8_t>(length);
    return p;
}

x11::Property cardinals(const std::vector<std::uint32_t>& items, xcb_atom_t type) {
    x11::Property p{type, 32, std::vector<std::uint8_t>(items.size() * 4)};
    // data() of an empty vector may be null, which memcpy must not be given.
    if (!items.empty()) {
        std::memcpy(p.bytes.data(), items.data(), p.bytes.size());
    }
    return p;
}

} // namespace vesk::fuzz
