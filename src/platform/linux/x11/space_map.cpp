// Space ids of (monitor, desktop) pairs.
#include "platform/linux/x11/space_map.h"

namespace vesk::x11 {

// Packs a monitor's slot, counted from 1, into the high half of an id and desktop + 1 into the low
// half; place undoes this. Desktop 2 on the second monitor seen gives (2 << 32) | 3.
SpaceId SpaceMap::id(const std::string& monitor, std::uint32_t desktop) {
    auto it = slots_.find(monitor);
    if (it == slots_.end()) {
        auto slot = static_cast<std::uint32_t>(slots_.size() + 1);
        it = slots_.emplace(monitor, slot).first;
        names_.emplace(slot, monitor);
    }
    return (SpaceId{it->second} << 32) | (SpaceId{desktop} + 1);
}

std::optional<SpaceMap::Place> SpaceMap::place(SpaceId space) const {
    auto slot = static_cast<std::uint32_t>(space >> 32);
    auto low = static_cast<std::uint32_t>(space & 0xffffffffu);
    auto it = names_.find(slot);
    if (it == names_.end() || low == 0) {
        return std::nullopt;
    }
    return Place{it->second, low - 1};
}

} // namespace vesk::x11
