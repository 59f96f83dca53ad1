// Reading and writing the stored shortcut table; nothing here throws out.
#include "settings/shortcut_table.h"

#include "input/shortcut_json.h"

#include <nlohmann/json.hpp>

namespace vesk {

using nlohmann::json;

// Turns the stored preference into a full table and back. Reading starts from the defaults and
// lays the decoded entries over them, so each command in allCases has a shortcut whatever was
// stored. Writing keeps only entries that differ from the default, since reading fills in the
// rest.
ShortcutTable defaultShortcuts() {
    ShortcutTable table;
    for (const CardCommand command : CardCommand::allCases()) {
        table.emplace(command, command.defaultShortcut());
    }
    return table;
}

ShortcutTable readShortcuts(const Value& stored) {
    ShortcutTable table = defaultShortcuts();
    const Value::Data* data = stored.asData();
    if (data == nullptr) {
        return table;
    }
    // With exceptions switched off, malformed text gives a discarded value, which is no object and
    // so ends in the defaults below.
    const json document = json::parse(data->begin(), data->end(), nullptr, false);
    if (!document.is_object()) {
        return table;
    }
    // Collected apart from the defaults, so a bad entry late in the document cannot leave a
    // half-merged table.
    ShortcutTable read;
    for (const auto& [name, value] : document.items()) {
        const auto shortcut = shortcutFromJson(value);
        // Checked before the name, so an undecodable shortcut under an unknown name also brings
        // back the defaults.
        if (!shortcut) {
            return table;
        }
        if (const auto command = CardCommand::fromRawValue(name)) {
            read.insert_or_assign(*command, *shortcut);
        }
    }
    for (auto& [command, shortcut] : read) {
        table.insert_or_assign(command, std::move(shortcut));
    }
    return table;
}

Value storedShortcuts(const ShortcutTable& table) {
    json object = json::object();
    for (const auto& [command, shortcut] : table) {
        if (shortcut != command.defaultShortcut()) {
            object[std::string(command.rawValue())] = toJson(shortcut);
        }
    }
    // dump throws on a string that is not UTF-8; such a table cannot be stored.
    std::string text;
    try {
        text = object.dump();
    } catch (const json::exception&) {
        return Value();
    }
    return Value(Value::Data(text.begin(), text.end()));
}

} // namespace vesk
