// Strict decoding of the JSON form of a shortcut; nothing here throws.
#include "input/shortcut_json.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vesk {
namespace {

using nlohmann::json;

// A whole number that fits 32 unsigned bits, written as an integer or as a float (5 or 5.0).
std::optional<std::uint32_t> unsigned32(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) {
        return std::nullopt;
    }
    constexpr auto high = std::numeric_limits<std::uint32_t>::max();
    // Tested before is_number_integer, which is also true for unsigned values; reading a large one
    // as signed could turn it negative.
    if (found->is_number_unsigned()) {
        const auto n = found->get<std::uint64_t>();
        return n <= high ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(n))
                         : std::nullopt;
    }
    if (found->is_number_integer()) {
        const auto n = found->get<std::int64_t>();
        // The limit widens to 64 signed bits in this comparison, so negative values are not
        // wrapped into range.
        return n >= 0 && n <= high ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(n))
                                   : std::nullopt;
    }
    if (found->is_number_float()) {
        const double n = found->get<double>();
        // The range is checked before the cast, since converting a double that does not fit is
        // undefined. 5.0 gives 5; 5.5, -1.0 and 4294967296.0 give none.
        if (std::isfinite(n) && std::trunc(n) == n && n >= 0 && n <= high) {
            return static_cast<std::uint32_t>(n);
        }
    }
    return std::nullopt;
}

} // namespace

json toJson(const Shortcut& shortcut) {
    // shortcutFromJson looks up these same member names, so both must change together.
    return {
        {"keyCode", shortcut.keyCode}, {"modifiers", shortcut.modifiers}, {"key", shortcut.key}};
}

std::optional<Shortcut> shortcutFromJson(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto keyCode = unsigned32(value, "keyCode");
    const auto modifiers = unsigned32(value, "modifiers");
    const auto key = value.find("key");
    // The end test must precede is_string, which dereferences the iterator; the type test keeps
    // get from throwing.
    if (!keyCode || !modifiers || key == value.end() || !key->is_string()) {
        return std::nullopt;
    }
    return Shortcut{*keyCode, *modifiers, key->get<std::string>()};
}

} // namespace vesk
