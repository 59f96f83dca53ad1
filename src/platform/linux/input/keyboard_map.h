// KeyboardMap: the server's current keyboard and modifier mapping, as a value.
#pragma once

#include "platform/linux/input/key_codes.h"
#include "platform/linux/x11/connection.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::x11 {

/// Keycodes ↔ keysyms and keycodes → modifier masks, as read at one moment. Read again after
/// a MappingNotify: keycodes change meaning when the user switches layouts or runs xmodmap.
class KeyboardMap {
public:
    KeyboardMap() = default;
    /// From the raw tables: keysymsPerKeycode keysyms for every keycode from firstKeycode on,
    /// and the modifier table (eight rows of keycodesPerModifier keycodes, Shift first).
    KeyboardMap(std::uint8_t firstKeycode, std::uint8_t keysymsPerKeycode,
                std::vector<Keysym> keysyms, std::uint8_t keycodesPerModifier,
                std::vector<std::uint8_t> modifierKeycodes);

    /// Reads both tables (two requests, one bounded wait); absent when the server does not
    /// answer in time.
    static std::optional<KeyboardMap> read(Connection& connection);

    /// Every keycode that types keysym in its first two columns (plain and shifted); letters
    /// match either case.
    std::vector<std::uint8_t> keycodesOf(Keysym keysym) const;
    /// The keysym of a keycode without modifiers (column 0; a lone upper-case letter is
    /// taken in lower case); 0 when there is none.
    Keysym keysymOf(std::uint8_t keycode) const;
    /// The modifier bit the keycode sets (0 for keys that set none).
    std::uint16_t modifierOf(std::uint8_t keycode) const;
    /// The modifier bit that NumLock sets; 0 when no modifier carries it.
    std::uint16_t numLockMask() const;

private:
    Keysym at(std::uint8_t keycode, std::size_t column) const;

    std::uint8_t first_ = 8;
    std::uint8_t perKeycode_ = 0;
    std::vector<Keysym> keysyms_;
    std::uint8_t perModifier_ = 0;
    std::vector<std::uint8_t> modifiers_;
};

} // namespace vesk::x11
