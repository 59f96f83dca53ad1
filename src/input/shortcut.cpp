// Shortcut labels and recording a shortcut from a key press.
#include "input/shortcut.h"

#include "input/text_case.h"

#include <array>
#include <ostream>
#include <utility>

namespace vesk {
namespace {

// Glyph order of labels: control, option, shift, command.
constexpr std::array<std::pair<HotKeyModifiers, const char*>, 4> glyphs{{
    {hotkeymod::control, "⌃"},
    {hotkeymod::option, "⌥"},
    {hotkeymod::shift, "⇧"},
    {hotkeymod::command, "⌘"},
}};

// Translates event flags to hot-key bits, since a shortcut stores the latter. Flags outside the
// table, such as fn, are left out of a recorded shortcut.
constexpr std::array<std::pair<EventFlags, HotKeyModifiers>, 4> flagBits{{
    {eventflag::control, hotkeymod::control},
    {eventflag::option, hotkeymod::option},
    {eventflag::shift, hotkeymod::shift},
    {eventflag::command, hotkeymod::command},
}};

// Arrows are matched by key code first, so they need no characters from the event. For other keys
// the result is empty when the event carries no characters or upperCased cannot decode them.
std::optional<std::string> keyLabel(const MonitorEvent& event) {
    switch (event.keyCode) {
    case keycode::leftArrow:
        return "←";
    case keycode::rightArrow:
        return "→";
    case keycode::downArrow:
        return "↓";
    case keycode::upArrow:
        return "↑";
    default:
        break;
    }
    if (!event.charactersIgnoringModifiers) {
        return std::nullopt;
    }
    return upperCased(*event.charactersIgnoringModifiers);
}

} // namespace

std::string Shortcut::label() const {
    std::string text;
    for (const auto& [bit, glyph] : glyphs) {
        if ((modifiers & bit) != 0) {
            text += glyph;
        }
    }
    return text + key;
}

std::optional<Shortcut> Shortcut::fromEvent(const MonitorEvent& event) {
    // Shift is not in this mask but is still recorded below: shift with G gives nothing, control
    // and shift with G give ⌃⇧G.
    constexpr EventFlags required = eventflag::control | eventflag::option | eventflag::command;
    if ((event.modifierFlags & required) == 0) {
        return std::nullopt;
    }
    auto label = keyLabel(event);
    // The empty label needs its own test, because containsControlCharacter returns false for empty
    // text.
    if (!label || label->empty() || containsControlCharacter(*label)) {
        return std::nullopt;
    }
    Shortcut shortcut{event.keyCode, 0, std::move(*label)};
    for (const auto& [flag, bit] : flagBits) {
        if ((event.modifierFlags & flag) != 0) {
            shortcut.modifiers |= bit;
        }
    }
    return shortcut;
}

std::ostream& operator<<(std::ostream& out, const Shortcut& shortcut) {
    // std::hex stays set on a stream, so std::dec follows to keep the caller's later numbers
    // decimal.
    return out << shortcut.label() << " (key code " << shortcut.keyCode << ", modifiers 0x"
               << std::hex << shortcut.modifiers << std::dec << ")";
}

} // namespace vesk
