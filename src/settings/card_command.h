// CardCommand: the five card commands that have global shortcuts and URL words.
#pragma once

#include "input/shortcut.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace vesk {

/// A value over a closed set of cases whose raw values ("merge", "layout", ...) name the
/// commands in the stored shortcut table and in URL commands.
class CardCommand {
public:
    /// In declaration order; the order gives the ids.
    enum Case : std::uint8_t { merge, layout, split, up, down };

    constexpr CardCommand(Case value)
        : value_(value) {} // NOLINT: implicit on purpose
    constexpr operator Case() const { return value_; }

    static constexpr std::array<CardCommand, 5> allCases() {
        return {merge, layout, split, up, down};
    }

    /// The case whose raw value is exactly raw; none for any other string.
    static std::optional<CardCommand> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

    /// The hot-key id: position in declaration order plus one (1 … 5).
    constexpr std::uint32_t id() const { return static_cast<std::uint32_t>(value_) + 1; }
    /// The command whose id is id; none for any other number.
    static std::optional<CardCommand> fromId(std::uint32_t id);

    /// The title shown on the command's tile ("Birleştir").
    std::string_view title() const;
    /// The system symbol name of the tile ("plus.rectangle.on.rectangle").
    std::string_view symbol() const;
    /// Control + option with G, L, U, ↑ or ↓.
    Shortcut defaultShortcut() const;

private:
    Case value_;
};

std::ostream& operator<<(std::ostream& out, CardCommand command);
std::ostream& operator<<(std::ostream& out, CardCommand::Case command);

} // namespace vesk
