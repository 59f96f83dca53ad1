// Key codes and modifier encodings: the stored, platform-independent numbers of keys and
// modifiers, and their X11 counterparts (keysyms and modifier masks).
#pragma once

#include "platform/input_codes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vesk::x11 {

/// A keysym (X's name of the symbol on a key), as in <X11/keysymdef.h>.
using Keysym = std::uint32_t;

/// The keysym a stored key code stands for (lower-case letters, unshifted US punctuation);
/// absent for codes no key of this table has.
std::optional<Keysym> keysymForKeyCode(KeyCode keyCode);
/// The stored key code of a keysym; upper-case letters and shifted US punctuation give the code
/// of their key. Absent for keysyms outside the table.
std::optional<KeyCode> keyCodeForKeysym(Keysym keysym);

/// The text a keysym types (UTF-8): Latin-1 keysyms and Unicode keysyms; empty for keys that
/// type nothing (arrows, function keys, modifiers). Return, tab, escape and delete give their
/// control characters, as a keyboard does.
std::string charactersOfKeysym(Keysym keysym);

/// Core modifier masks (the state bits of key and button events).
namespace mask {
inline constexpr std::uint16_t shift = 0x0001;
inline constexpr std::uint16_t lock = 0x0002;
inline constexpr std::uint16_t control = 0x0004;
inline constexpr std::uint16_t mod1 = 0x0008; // Alt
inline constexpr std::uint16_t mod4 = 0x0040; // Super
/// Every modifier bit a grab or an event state can carry.
inline constexpr std::uint16_t all = 0x00ff;
} // namespace mask

/// The core mask of stored shortcut modifiers: control → Control, option → Alt (Mod1), shift →
/// Shift, command → Super (Mod4). Other bits are ignored.
std::uint16_t maskOfHotKeyModifiers(HotKeyModifiers modifiers);

/// What the Super key means in a stream of events. X keyboards have no fn key, so Super plays
/// both fn and command: the scroll tap and key events of the program's own windows carry both
/// bits (the fn and command gestures work, and a recorded Super shortcut is a command
/// shortcut); the global key monitor, which serves the fn hold, reports Super as fn alone.
enum class SuperMeans : std::uint8_t { fnAndCommand, fn };

/// Event flags of a core state mask. Shift, Lock (caps lock), Control, Mod1 (option) and Mod4
/// (Super, see SuperMeans) count; NumLock and the others do not.
EventFlags flagsOfMask(std::uint16_t state, SuperMeans super);

} // namespace vesk::x11
