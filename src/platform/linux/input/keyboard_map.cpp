// Reading and looking up the keyboard and modifier mapping.
#include "platform/linux/input/keyboard_map.h"

#include <algorithm>

namespace vesk::x11 {

namespace {

// Fetches the server's keysym and modifier tables once and answers lookups from its own copy, so
// nothing after read talks to the server. Keysym lookups go through at, which does the bounds
// checks, and numLockMask chains keycodesOf with modifierOf to get from a keysym to a mask bit.
// Zero stands for "nothing found", so a default-constructed map, whose tables are empty, answers
// with 0 or an empty list.
constexpr Keysym numLockKeysym = 0xff7f;

// Folds ASCII letters only: 'Q' (0x51) becomes 'q' (0x71), and other keysyms come back unchanged.
Keysym lowerLetter(Keysym keysym) {
    return keysym >= 'A' && keysym <= 'Z' ? keysym + ('a' - 'A') : keysym;
}

} // namespace

KeyboardMap::KeyboardMap(std::uint8_t firstKeycode, std::uint8_t keysymsPerKeycode,
                         std::vector<Keysym> keysyms, std::uint8_t keycodesPerModifier,
                         std::vector<std::uint8_t> modifierKeycodes)
    : first_(firstKeycode)
    , perKeycode_(keysymsPerKeycode)
    , keysyms_(std::move(keysyms))
    , perModifier_(keycodesPerModifier)
    , modifiers_(std::move(modifierKeycodes)) {}

std::optional<KeyboardMap> KeyboardMap::read(Connection& connection) {
    xcb_connection_t* c = connection.raw();
    const xcb_setup_t* setup = xcb_get_setup(c);
    std::uint8_t first = setup->min_keycode;
    auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    // Both requests go out before the first wait, so their answers overlap in time and one
    // deadline can cover the two.
    auto keyboardCookie = xcb_get_keyboard_mapping(c, first, count);
    auto modifierCookie = xcb_get_modifier_mapping(c);
    Deadline until = connection.deadline();
    auto keyboard = connection.wait<xcb_get_keyboard_mapping_reply_t>(keyboardCookie, until);
    auto modifiers = connection.wait<xcb_get_modifier_mapping_reply_t>(modifierCookie, until);
    if (!keyboard.ok() || !modifiers.ok()) {
        return std::nullopt;
    }
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(keyboard.value.get());
    int symbolCount = xcb_get_keyboard_mapping_keysyms_length(keyboard.value.get());
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.value.get());
    int codeCount = xcb_get_modifier_mapping_keycodes_length(modifiers.value.get());
    return KeyboardMap(first, keyboard->keysyms_per_keycode,
                       std::vector<Keysym>(symbols, symbols + std::max(symbolCount, 0)),
                       modifiers->keycodes_per_modifier,
                       std::vector<std::uint8_t>(codes, codes + std::max(codeCount, 0)));
}

Keysym KeyboardMap::at(std::uint8_t keycode, std::size_t column) const {
    if (keycode < first_ || column >= perKeycode_) {
        return 0;
    }
    // The table is flat, one row per keycode: with first_ 8 and 4 keysyms per keycode, keycode 10
    // column 1 is index 2 * 4 + 1 = 9.
    std::size_t index = static_cast<std::size_t>(keycode - first_) * perKeycode_ + column;
    return index < keysyms_.size() ? keysyms_[index] : 0;
}

std::vector<std::uint8_t> KeyboardMap::keycodesOf(Keysym keysym) const {
    std::vector<std::uint8_t> result;
    // Guards the division below.
    if (perKeycode_ == 0) {
        return result;
    }
    Keysym wanted = lowerLetter(keysym);
    std::size_t keycodes = keysyms_.size() / perKeycode_;
    // The 255 limit keeps the cast from wrapping round to low keycodes when the table is longer
    // than the keycode range.
    for (std::size_t i = 0; i < keycodes && first_ + i <= 255; ++i) {
        auto keycode = static_cast<std::uint8_t>(first_ + i);
        for (std::size_t column = 0; column < 2; ++column) {
            Keysym symbol = at(keycode, column);
            // Empty slots hold 0 and must not match, even when 0 is asked for. The break lists a
            // key once although 'a' and 'A' both match.
            if (symbol != 0 && lowerLetter(symbol) == wanted) {
                result.push_back(keycode);
                break;
            }
        }
    }
    return result;
}

Keysym KeyboardMap::keysymOf(std::uint8_t keycode) const {
    return lowerLetter(at(keycode, 0));
}

std::uint16_t KeyboardMap::modifierOf(std::uint8_t keycode) const {
    if (keycode == 0 || perModifier_ == 0) {
        return 0;
    }
    // The row number is the bit number: with 4 keycodes per modifier, index 9 is row 2, so the
    // result is 1 << 2 = 4. A keycode found in several rows gets the lowest one. Zero marks unused
    // slots, hence the check above.
    for (std::size_t i = 0; i < modifiers_.size(); ++i) {
        if (modifiers_[i] == keycode) {
            return static_cast<std::uint16_t>(1u << (i / perModifier_));
        }
    }
    return 0;
}

std::uint16_t KeyboardMap::numLockMask() const {
    for (std::uint8_t keycode : keycodesOf(numLockKeysym)) {
        if (std::uint16_t bit = modifierOf(keycode); bit != 0) {
            return bit;
        }
    }
    return 0;
}

} // namespace vesk::x11
