// Input codes shared by every backend: modifier flag bits, hot-key modifier bits, key codes.
//
// Stored shortcuts and every event the backends hand to the system use these numbers, so a
// preferences file means the same whatever desktop the program runs on; a backend translates
// its own key and modifier codes to and from them.
#pragma once

#include <cstdint>

namespace vesk {

/// Modifier bits of an event's flags, a 64-bit mask.
using EventFlags = std::uint64_t;

namespace eventflag {
inline constexpr EventFlags capsLock = 0x10000;
inline constexpr EventFlags shift = 0x20000;
inline constexpr EventFlags control = 0x40000;
inline constexpr EventFlags option = 0x80000;
inline constexpr EventFlags command = 0x100000;
inline constexpr EventFlags fn = 0x800000;
/// The device-independent part of the flags; the low 16 bits tell left from right keys.
inline constexpr EventFlags deviceIndependent = 0xFFFF0000;
} // namespace eventflag

/// Modifier mask in the hot-key service's encoding (what shortcuts store).
using HotKeyModifiers = std::uint32_t;

namespace hotkeymod {
inline constexpr HotKeyModifiers command = 0x100;
inline constexpr HotKeyModifiers shift = 0x200;
inline constexpr HotKeyModifiers option = 0x800;
inline constexpr HotKeyModifiers control = 0x1000;
} // namespace hotkeymod

/// A hardware-independent virtual key code: the key's position on a US keyboard.
using KeyCode = std::uint32_t;

namespace keycode {
inline constexpr KeyCode a = 0x00;
inline constexpr KeyCode s = 0x01;
inline constexpr KeyCode d = 0x02;
inline constexpr KeyCode f = 0x03;
inline constexpr KeyCode h = 0x04;
inline constexpr KeyCode g = 0x05;
inline constexpr KeyCode z = 0x06;
inline constexpr KeyCode x = 0x07;
inline constexpr KeyCode c = 0x08;
inline constexpr KeyCode v = 0x09;
inline constexpr KeyCode b = 0x0B;
inline constexpr KeyCode q = 0x0C;
inline constexpr KeyCode w = 0x0D;
inline constexpr KeyCode e = 0x0E;
inline constexpr KeyCode r = 0x0F;
inline constexpr KeyCode y = 0x10;
inline constexpr KeyCode t = 0x11;
inline constexpr KeyCode digit1 = 0x12;
inline constexpr KeyCode digit2 = 0x13;
inline constexpr KeyCode digit3 = 0x14;
inline constexpr KeyCode digit4 = 0x15;
inline constexpr KeyCode digit6 = 0x16;
inline constexpr KeyCode digit5 = 0x17;
inline constexpr KeyCode equal = 0x18;
inline constexpr KeyCode digit9 = 0x19;
inline constexpr KeyCode digit7 = 0x1A;
inline constexpr KeyCode minus = 0x1B;
inline constexpr KeyCode digit8 = 0x1C;
inline constexpr KeyCode digit0 = 0x1D;
inline constexpr KeyCode rightBracket = 0x1E;
inline constexpr KeyCode o = 0x1F;
inline constexpr KeyCode u = 0x20;
inline constexpr KeyCode leftBracket = 0x21;
inline constexpr KeyCode i = 0x22;
inline constexpr KeyCode p = 0x23;
inline constexpr KeyCode returnKey = 0x24;
inline constexpr KeyCode l = 0x25;
inline constexpr KeyCode j = 0x26;
inline constexpr KeyCode quote = 0x27;
inline constexpr KeyCode k = 0x28;
inline constexpr KeyCode semicolon = 0x29;
inline constexpr KeyCode backslash = 0x2A;
inline constexpr KeyCode comma = 0x2B;
inline constexpr KeyCode slash = 0x2C;
inline constexpr KeyCode n = 0x2D;
inline constexpr KeyCode m = 0x2E;
inline constexpr KeyCode period = 0x2F;
inline constexpr KeyCode tab = 0x30;
inline constexpr KeyCode space = 0x31;
inline constexpr KeyCode grave = 0x32;
inline constexpr KeyCode deleteKey = 0x33; ///< backspace
inline constexpr KeyCode escape = 0x35;
inline constexpr KeyCode f5 = 0x60;
inline constexpr KeyCode f6 = 0x61;
inline constexpr KeyCode f7 = 0x62;
inline constexpr KeyCode f3 = 0x63;
inline constexpr KeyCode f8 = 0x64;
inline constexpr KeyCode f9 = 0x65;
inline constexpr KeyCode f11 = 0x67;
inline constexpr KeyCode f10 = 0x6D;
inline constexpr KeyCode f12 = 0x6F;
inline constexpr KeyCode home = 0x73;
inline constexpr KeyCode pageUp = 0x74;
inline constexpr KeyCode forwardDelete = 0x75;
inline constexpr KeyCode f4 = 0x76;
inline constexpr KeyCode end = 0x77;
inline constexpr KeyCode f2 = 0x78;
inline constexpr KeyCode pageDown = 0x79;
inline constexpr KeyCode f1 = 0x7A;
inline constexpr KeyCode leftArrow = 0x7B;
inline constexpr KeyCode rightArrow = 0x7C;
inline constexpr KeyCode downArrow = 0x7D;
inline constexpr KeyCode upArrow = 0x7E;
} // namespace keycode

/// What an event handler asks of the event it was shown: let it reach its target, or drop it.
enum class EventVerdict : std::uint8_t { pass, drop };

} // namespace vesk
