// Space ids of (monitor, desktop) pairs and display identifiers from monitor names.
#include "platform/linux/x11/space_map.h"

#include <cstdio>

namespace vesk::x11 {

// Packs a monitor slot and a desktop number into one integer, unpacks it again, and hashes monitor
// names into identifiers. id() enters a new name in both maps under one lock, so place() can
// reverse the result; entries are never removed, which keeps size + 1 a fresh slot. Desktop 2 on
// the second monitor seen becomes (2 << 32) | 3.
SpaceId SpaceMap::id(const std::string& monitor, std::uint32_t desktop) {
    std::lock_guard lock(lock_);
    auto it = slots_.find(monitor);
    if (it == slots_.end()) {
        auto slot = static_cast<std::uint32_t>(slots_.size() + 1);
        it = slots_.emplace(monitor, slot).first;
        names_.emplace(slot, monitor);
    }
    return (SpaceId{it->second} << 32) | (SpaceId{desktop} + 1);
}

// A zero low half is refused because id() stores desktop + 1; otherwise low - 1 would wrap to
// 4294967295.
std::optional<SpaceMap::Place> SpaceMap::place(SpaceId space) const {
    std::lock_guard lock(lock_);
    auto slot = static_cast<std::uint32_t>(space >> 32);
    auto low = static_cast<std::uint32_t>(space & 0xffffffffu);
    auto it = names_.find(slot);
    if (it == names_.end() || low == 0) {
        return std::nullopt;
    }
    return Place{it->second, low - 1};
}

namespace {

std::uint64_t fnv1a(const std::string& text, std::uint64_t seed) {
    std::uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

} // namespace

std::string displayIdentifier(const std::string& monitorName) {
    std::uint64_t hi = fnv1a(monitorName, 0xcbf29ce484222325ULL);
    // Mixing hi into the seed gives the second pass a different start, so the halves are not the
    // same hash twice.
    std::uint64_t lo = fnv1a(monitorName, 0x84222325cbf29ce4ULL ^ hi);
    // 32 hex digits, 4 hyphens and the terminating null make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
                  static_cast<unsigned>(lo >> 48),
                  static_cast<unsigned long long>(lo & 0xffffffffffffULL));
    return text;
}

} // namespace vesk::x11
