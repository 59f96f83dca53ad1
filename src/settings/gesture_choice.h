// GestureChoice: the modifier key held for two-finger card switching, or none.
#pragma once

#include "platform/input_codes.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace vesk {

/// A value over a closed set of cases whose raw values ("fn", "control", ...) are stored in the
/// "gesture" preference.
class GestureChoice {
public:
    /// In declaration order.
    enum Case : std::uint8_t { fn, control, option, command, off };

    constexpr GestureChoice(Case value)
        : value_(value) {} // NOLINT: implicit on purpose
    constexpr operator Case() const { return value_; }

    static constexpr std::array<GestureChoice, 5> allCases() {
        return {fn, control, option, command, off};
    }

    /// The case whose raw value is exactly raw (case-sensitive); none for any other string.
    static std::optional<GestureChoice> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

    /// The key symbol of the settings view: "fn", "⌃", "⌥", "⌘", "–".
    std::string_view symbol() const;
    /// The caption under the symbol: "+ 2 parmak", or "kapalı" for off.
    std::string_view caption() const;
    /// The event flag that must be held for two-finger switching; none for off.
    std::optional<EventFlags> modifier() const;

private:
    Case value_;
};

std::ostream& operator<<(std::ostream& out, GestureChoice choice);
std::ostream& operator<<(std::ostream& out, GestureChoice::Case choice);

} // namespace vesk
