// The command vocabulary's raw values, titles, symbols and default shortcuts.
#include "settings/card_command.h"

#include <ostream>

namespace vesk {
namespace {

// Keeps the fixed data of each command in one table row and answers lookups from it. A command
// finds its row by enum value, a raw string by a scan for an equal name, and an id by its position
// in allCases(). The strings are views of literals, so returned views stay valid for the whole
// program.
struct Entry {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    KeyCode keyCode;
    std::string_view key;
};

constexpr HotKeyModifiers defaultModifiers = hotkeymod::control | hotkeymod::option;

// Rows must follow the order of Case, because entry() indexes by its value: up is 3, so it is the
// fourth row.
constexpr std::array<Entry, 5> entries{{
    {"merge", "Birleştir", "plus.rectangle.on.rectangle", keycode::g, "G"},
    {"layout", "Düzen", "rectangle.split.2x1", keycode::l, "L"},
    {"split", "Ayır", "rectangle.on.rectangle.slash", keycode::u, "U"},
    {"up", "Yukarı taşı", "arrow.up.square", keycode::upArrow, "↑"},
    {"down", "Aşağı taşı", "arrow.down.square", keycode::downArrow, "↓"},
}};

const Entry& entry(CardCommand command) {
    return entries[static_cast<CardCommand::Case>(command)];
}

} // namespace

std::optional<CardCommand> CardCommand::fromRawValue(std::string_view raw) {
    for (const CardCommand command : allCases()) {
        if (entry(command).raw == raw) {
            return command;
        }
    }
    return std::nullopt;
}

std::string_view CardCommand::rawValue() const {
    return entry(*this).raw;
}

std::optional<CardCommand> CardCommand::fromId(std::uint32_t id) {
    // Refusing 0 keeps id - 1 from wrapping around; id 3 passes and gives index 2, split.
    if (id < 1 || id > allCases().size()) {
        return std::nullopt;
    }
    return allCases()[id - 1];
}

std::string_view CardCommand::title() const {
    return entry(*this).title;
}

std::string_view CardCommand::symbol() const {
    return entry(*this).symbol;
}

Shortcut CardCommand::defaultShortcut() const {
    const Entry& e = entry(*this);
    return Shortcut{e.keyCode, defaultModifiers, std::string(e.key)};
}

std::ostream& operator<<(std::ostream& out, CardCommand command) {
    return out << command.rawValue();
}

// A bare case would otherwise match the stream's built-in overloads and not print its name; the
// explicit conversion keeps this operator from calling itself.
std::ostream& operator<<(std::ostream& out, CardCommand::Case command) {
    return out << CardCommand(command);
}

} // namespace vesk
