// Keeping the root window's XInput 2 selection the union of its listeners' wishes.
#include "platform/linux/input/root_selection.h"

#include <array>

#include <xcb/xinput.h>

namespace vesk::x11 {

RootSelection::RootSelection(Connection& connection)
    : connection_(connection) {}

RootSelection::~RootSelection() {
    if (types_ != 0) {
        types_ = 0;
        push();
    }
}

bool RootSelection::available() const {
    return connection_.xinputVersion() >= 200;
}

void RootSelection::select(std::initializer_list<int> eventTypes, bool on) {
    std::uint64_t before = types_;
    for (int type : eventTypes) {
        std::uint64_t bit = std::uint64_t{1} << type;
        types_ = on ? types_ | bit : types_ & ~bit;
    }
    if (types_ != before && available()) {
        push();
    }
}

void RootSelection::push() {
    // The mask words follow the header; gesture types (up to 32) need a second word.
    struct {
        xcb_input_event_mask_t header;
        std::array<std::uint32_t, 2> words;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 2},
           {static_cast<std::uint32_t>(types_), static_cast<std::uint32_t>(types_ >> 32)}};
    xcb_input_xi_select_events(connection_.raw(), connection_.root(), 1, &mask.header);
    connection_.flush();
}

} // namespace vesk::x11
