// The gesture and command vocabularies: raw values, ids, titles, symbols, defaults.
#include "settings/card_command.h"
#include "settings/gesture_choice.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Pins the fixed vocabularies of gestures and card commands, one row per case with everything that
// case should answer. Each row is checked in both directions, from the case to its raw value or id
// and back through the lookup, and its position must match the declared order. Strings outside the
// vocabulary must give no value. A change to a raw value, an id or the order therefore shows up
// here first.
TEST(GestureChoice, TableOfCases) {
    const struct {
        GestureChoice choice;
        const char* raw;
        const char* symbol;
        const char* caption;
        // Empty for off, which has no modifier key to hold; the other rows each name a different
        // single flag bit.
        std::optional<EventFlags> modifier;
    } cases[] = {
        {GestureChoice::fn, "fn", "fn", "+ 2 parmak", 0x800000},
        {GestureChoice::control, "control", "⌃", "+ 2 parmak", 0x40000},
        {GestureChoice::option, "option", "⌥", "+ 2 parmak", 0x80000},
        {GestureChoice::command, "command", "⌘", "+ 2 parmak", 0x100000},
        {GestureChoice::off, "off", "–", "kapalı", std::nullopt},
    };
    // The sizes must agree before the loop starts, since it uses one index for both lists. A case
    // added without a row here stops the test at this point.
    ASSERT_EQ(GestureChoice::allCases().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(GestureChoice::allCases()[i], c.choice) << "declaration order";
        EXPECT_EQ(c.choice.rawValue(), c.raw);
        EXPECT_EQ(GestureChoice::fromRawValue(c.raw), c.choice);
        EXPECT_EQ(c.choice.symbol(), c.symbol);
        EXPECT_EQ(c.choice.caption(), c.caption);
        EXPECT_EQ(c.choice.modifier(), c.modifier);
    }
}

TEST(GestureChoice, RawValuesAreExactAndCaseSensitive) {
    // Lookup neither trims nor folds case: " fn" fails for its leading space and "FN" for its
    // capitals.
    for (const char* raw : {"Control", "FN", " fn", "", "none", "shift"}) {
        EXPECT_EQ(GestureChoice::fromRawValue(raw), std::nullopt) << raw;
    }
}

TEST(CardCommand, TableOfCases) {
    const struct {
        CardCommand command;
        const char* raw;
        std::uint32_t id;
        const char* title;
        const char* symbol;
        Shortcut shortcut;
    } cases[] = {
        {CardCommand::merge,
         "merge",
         1,
         "Birleştir",
         "plus.rectangle.on.rectangle",
         {5, 6144, "G"}},
        {CardCommand::layout, "layout", 2, "Düzen", "rectangle.split.2x1", {37, 6144, "L"}},
        {CardCommand::split, "split", 3, "Ayır", "rectangle.on.rectangle.slash", {32, 6144, "U"}},
        {CardCommand::up, "up", 4, "Yukarı taşı", "arrow.up.square", {126, 6144, "↑"}},
        {CardCommand::down, "down", 5, "Aşağı taşı", "arrow.down.square", {125, 6144, "↓"}},
    };
    ASSERT_EQ(CardCommand::allCases().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Comparing by position means that swapping two rows fails even when each row is right in
        // itself.
        EXPECT_EQ(CardCommand::allCases()[i], c.command) << "declaration order";
        EXPECT_EQ(c.command.rawValue(), c.raw);
        EXPECT_EQ(CardCommand::fromRawValue(c.raw), c.command);
        EXPECT_EQ(c.command.id(), c.id);
        EXPECT_EQ(CardCommand::fromId(c.id), c.command);
        EXPECT_EQ(c.command.title(), c.title);
        EXPECT_EQ(c.command.symbol(), c.symbol);
        EXPECT_EQ(c.command.defaultShortcut(), c.shortcut);
    }
    // The label puts the modifier signs before the key text: 6144 is 4096 + 2048, shown as ⌃⌥, and
    // then comes G.
    EXPECT_EQ(CardCommand(CardCommand::merge).defaultShortcut().label(), "⌃⌥G");
    EXPECT_EQ(CardCommand(CardCommand::down).defaultShortcut().label(), "⌃⌥↓");
}

TEST(CardCommand, UnknownNamesAndIds) {
    EXPECT_EQ(CardCommand::fromRawValue("Merge"), std::nullopt);
    EXPECT_EQ(CardCommand::fromRawValue("next"), std::nullopt);
    // Ids run from 1 to 5, so 0 and 6 are the nearest values outside the range at either end.
    EXPECT_EQ(CardCommand::fromId(0), std::nullopt);
    EXPECT_EQ(CardCommand::fromId(6), std::nullopt);
}

} // namespace
} // namespace vesk
