// The stored shortcut table: defaults for what is missing, sparse writing, undecodable data.
#include "settings/shortcut_table.h"

#include <nlohmann/json.hpp>
#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using nlohmann::json;

// Checks how the shortcut table is read from and written to a stored preference value. One helper
// wraps JSON text as the data value the reader takes, and the other parses the data value the
// writer gives, so tests compare JSON by content and not by its text. Reading starts from the
// defaults and lays stored entries over them, while writing keeps only entries that differ, so the
// two must undo each other.
Value data(const std::string& text) {
    return Value(Value::Data(text.begin(), text.end()));
}

// A value that is not data fails the test and comes back as a null json, which keeps a wrong
// result from being dereferenced.
json stored(const Value& value) {
    const Value::Data* bytes = value.asData();
    EXPECT_NE(bytes, nullptr);
    return bytes ? json::parse(bytes->begin(), bytes->end()) : json();
}

// In stored form this is keyCode 40 and modifiers 768, the numbers the JSON literals below spell
// out.
const Shortcut custom{keycode::k, hotkeymod::command | hotkeymod::shift, "K"};

TEST(ShortcutTable, DefaultsForEveryCommand) {
    const ShortcutTable table = defaultShortcuts();
    ASSERT_EQ(table.size(), 5u);
    for (const CardCommand command : CardCommand::allCases()) {
        EXPECT_EQ(table.at(command), command.defaultShortcut()) << command;
    }
}

TEST(ShortcutTable, StoredObjectWithOnlyUpKeepsTheOtherDefaults) {
    const ShortcutTable table =
        readShortcuts(data(R"({"up":{"keyCode":40,"modifiers":768,"key":"K"}})"));
    ShortcutTable expected = defaultShortcuts();
    expected.insert_or_assign(CardCommand::up, custom);
    EXPECT_EQ(table, expected);
}

TEST(ShortcutTable, UnreadableStoredValuesGiveTheDefaults) {
    const Value cases[] = {
        Value(),
        Value("{}"), // a string, not data
        Value(std::int64_t{3}),
        data(""),
        data("not json"),
        data("[]"),
        data(R"({"up":{"keyCode":40,"modifiers":768}})"), // one bad entry spoils the table
        data(R"({"up":{"keyCode":40,"modifiers":768,"key":"K"},"down":7})"),
        data(R"({"other":{"keyCode":-4}})"),
    };
    for (const Value& value : cases) {
        EXPECT_EQ(readShortcuts(value), defaultShortcuts());
    }
}

TEST(ShortcutTable, UnknownCommandNamesAreIgnored) {
    const ShortcutTable table = readShortcuts(data(
        R"({"Up":{"keyCode":40,"modifiers":768,"key":"K"},"next":{"keyCode":1,"modifiers":0,"key":"S"}})"));
    EXPECT_EQ(table, defaultShortcuts());
}

TEST(ShortcutTable, WritingOnlyWhatDiffersFromTheDefault) {
    // A table equal to the defaults is stored as an empty object, not as an absent value; absence
    // is what an unencodable table gives.
    EXPECT_EQ(stored(storedShortcuts(defaultShortcuts())), json::object());

    ShortcutTable table = defaultShortcuts();
    table.insert_or_assign(CardCommand::merge, custom);
    // Same key and modifiers as the default but another label: not the default.
    table.insert_or_assign(CardCommand::down, Shortcut{125, 6144, "v"});
    EXPECT_EQ(stored(storedShortcuts(table)),
              json::parse(R"({"merge":{"keyCode":40,"modifiers":768,"key":"K"},
                             "down":{"keyCode":125,"modifiers":6144,"key":"v"}})"));
    EXPECT_EQ(readShortcuts(storedShortcuts(table)), table) << "what is written reads back";
}

TEST(ShortcutTable, UnencodableTableRemovesThePreference) {
    ShortcutTable table = defaultShortcuts();
    // The byte 0xFF never occurs in UTF-8, so this label has no JSON form. One such entry makes
    // the whole result absent, even though the other four could be written.
    table.insert_or_assign(CardCommand::split, Shortcut{1, 0x100, "\xFF"});
    EXPECT_TRUE(storedShortcuts(table).isAbsent());
}

} // namespace
} // namespace vesk
