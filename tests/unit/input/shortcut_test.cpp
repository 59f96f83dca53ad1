// Shortcut labels, recording from key events, and the JSON form of one shortcut.
#include "input/shortcut.h"
#include "input/shortcut_json.h"
#include "input/text_case.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using nlohmann::json;

// Checks a shortcut along its whole path: built from a key-down event, shown as a label, and
// written to and read from JSON. Most checks are tables of inputs and expected values, where
// nullopt means the input must be refused and not repaired. Modifiers are one bit mask throughout:
// control 0x1000, option 0x800, shift 0x200 and command 0x100, together 0x1B00. The label adds
// glyphs in that order, whichever way the bits were combined, and then the key text.
TEST(ShortcutLabel, ModifierGlyphsInFixedOrderThenKey) {
    const struct {
        HotKeyModifiers modifiers;
        const char* label;
    } cases[] = {
        {0, "G"},
        {hotkeymod::control, "⌃G"},
        {hotkeymod::option | hotkeymod::control, "⌃⌥G"},
        {hotkeymod::command | hotkeymod::shift, "⇧⌘G"},
        {0x1B00, "⌃⌥⇧⌘G"},
        {0x1B00 | 0x00FF, "⌃⌥⇧⌘G"}, // bits outside the four are not shown
    };
    for (const auto& c : cases) {
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        EXPECT_EQ((Shortcut{keycode::g, c.modifiers, "G"}.label()), c.label) << c.modifiers;
    }
}

struct RecordCase {
    const char* name;
    KeyCode keyCode;
    EventFlags flags;
    // Absent and empty text are separate inputs: nullopt means the event carried no characters, ""
    // that it carried an empty string.
    std::optional<std::string> characters;
    std::optional<Shortcut> expected;
    // GoogleTest finds this friend by argument-dependent lookup and prints the case name for the
    // parameter.
    friend void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }
};

class ShortcutRecording : public testing::TestWithParam<RecordCase> {};

TEST_P(ShortcutRecording, FromKeyDown) {
    const RecordCase& c = GetParam();
    const MonitorEvent event{MonitorEventType::keyDown, c.keyCode, c.flags, c.characters};
    EXPECT_EQ(Shortcut::fromEvent(event), c.expected);
}

constexpr EventFlags controlOption = eventflag::control | eventflag::option;

// Control, option or command must be held; shift or fn alone is refused. Event flags are
// translated into the stored mask, so control with option gives 0x1000 + 0x800 = 0x1800, while
// caps lock, fn and the stray 0x1 bit are dropped. Arrow glyphs come from the key code, so those
// cases pass even without characters. Other keys need valid, printable text, and one bad character
// refuses the whole string, even after a good letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutRecording,
    testing::Values(
        RecordCase{"ShiftAloneIsNotEnough", keycode::a, eventflag::shift, "a", std::nullopt},
        RecordCase{"NoModifier", keycode::a, 0, "a", std::nullopt},
        RecordCase{"FnAloneIsNotEnough", keycode::a, eventflag::fn, "a", std::nullopt},
        RecordCase{"ControlOptionLeftArrow", keycode::leftArrow, controlOption, std::nullopt,
                   Shortcut{123, 0x1800, "←"}},
        RecordCase{"ArrowsUseGlyphsWhateverTheCharacters", keycode::upArrow, eventflag::command,
                   "\xEF\x9C\x80", Shortcut{126, 0x100, "↑"}},
        RecordCase{"RightArrow", keycode::rightArrow, eventflag::option, std::nullopt,
                   Shortcut{124, 0x800, "→"}},
        RecordCase{"DownArrow", keycode::downArrow, eventflag::control, std::nullopt,
                   Shortcut{125, 0x1000, "↓"}},
        RecordCase{"LetterIsUpperCased", keycode::a, controlOption, "a", Shortcut{0, 0x1800, "A"}},
        RecordCase{"AllFourModifiers", keycode::k,
                   controlOption | eventflag::shift | eventflag::command, "k",
                   Shortcut{keycode::k, 0x1B00, "K"}},
        RecordCase{"CapsLockAndFnAreNotStored", keycode::g,
                   eventflag::control | eventflag::capsLock | eventflag::fn | 0x1, "g",
                   Shortcut{keycode::g, 0x1000, "G"}},
        RecordCase{"DigitKeepsItsCharacter", keycode::digit7, eventflag::command, "7",
                   Shortcut{keycode::digit7, 0x100, "7"}},
        RecordCase{"NonAsciiLetterIsUpperCased", keycode::semicolon, eventflag::command, "ş",
                   Shortcut{keycode::semicolon, 0x100, "Ş"}},
        RecordCase{"NoCharacters", keycode::f5, eventflag::command, std::nullopt, std::nullopt},
        RecordCase{"EmptyCharacters", keycode::f5, eventflag::command, "", std::nullopt},
        RecordCase{"ReturnIsAControlCharacter", keycode::returnKey, eventflag::command, "\r",
                   std::nullopt},
        RecordCase{"TabIsAControlCharacter", keycode::tab, eventflag::option, "\t", std::nullopt},
        RecordCase{"DeleteIsAControlCharacter", keycode::deleteKey, eventflag::option, "\x7F",
                   std::nullopt},
        RecordCase{"FormatCharacter", keycode::a, eventflag::option, "a\xE2\x80\x8B", std::nullopt},
        RecordCase{"InvalidUtf8", keycode::a, eventflag::option, "\xFF", std::nullopt}));

// The result can be longer than the input, as ß becomes SS, and cannot be reversed, since both ı
// and i become I. Letters outside the Latin script, such as ж, stay as they are.
TEST(TextCase, UpperCasesLatinLettersAndKeepsOthers) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"abc", "ABC"}, {"ç ğ ı i ö ş ü", "Ç Ğ I I Ö Ş Ü"},
                 {"ß", "SS"},    {"éÿ", "ÉŸ"},
                 {"ĺž", "ĹŽ"},   {"1/;", "1/;"},
                 {"→ж", "→ж"}};
    for (const auto& c : cases) {
        EXPECT_EQ(upperCased(c.in), std::optional<std::string>(c.out)) << c.in;
    }
    // Two bytes spell U+0000 here, which UTF-8 allows only as a single byte.
    EXPECT_EQ(upperCased("\xC0\x80"), std::nullopt) << "overlong form";
    // These bytes would decode to U+D800, half of a UTF-16 pair and not a character by itself.
    EXPECT_EQ(upperCased("\xED\xA0\x80"), std::nullopt) << "surrogate";
}

TEST(ShortcutJson, EncodesTheThreeMembers) {
    // Comparing parsed values instead of text keeps member order and spacing out of the check.
    EXPECT_EQ(toJson(Shortcut{5, 6144, "G"}),
              json::parse(R"({"keyCode":5,"modifiers":6144,"key":"G"})"));
}

TEST(ShortcutJson, DecodesWhatItEncodes) {
    const Shortcut shortcut{126, 0x1B00, "↑"};
    // Going through dump and parse makes the arrow glyph and the numbers survive real JSON text,
    // not just the in-memory object.
    EXPECT_EQ(shortcutFromJson(json::parse(toJson(shortcut).dump())), shortcut);
}

// Numbers are judged by value: 5.0 passes as 5, but 5.5 does not. The key code must fit 32
// unsigned bits, so 4294967295 is the last one accepted; 4294967296 and -1 are refused instead of
// wrapping to 0 and 4294967295. All three members are required with the right type, while unknown
// ones are ignored.
TEST(ShortcutJson, DecodingIsStrict) {
    const struct {
        const char* text;
        std::optional<Shortcut> expected;
    } cases[] = {
        {R"({"keyCode":5,"modifiers":6144,"key":"G"})", Shortcut{5, 6144, "G"}},
        {R"({"key":"G","modifiers":6144,"keyCode":5,"extra":true})", Shortcut{5, 6144, "G"}},
        {R"({"keyCode":5.0,"modifiers":6144,"key":"G"})", Shortcut{5, 6144, "G"}},
        {R"({"keyCode":4294967295,"modifiers":0,"key":"G"})", Shortcut{4294967295u, 0, "G"}},
        {R"({"keyCode":4294967296,"modifiers":0,"key":"G"})", std::nullopt},
        {R"({"keyCode":-1,"modifiers":0,"key":"G"})", std::nullopt},
        {R"({"keyCode":5.5,"modifiers":0,"key":"G"})", std::nullopt},
        {R"({"keyCode":"5","modifiers":0,"key":"G"})", std::nullopt},
        {R"({"modifiers":6144,"key":"G"})", std::nullopt},
        {R"({"keyCode":5,"key":"G"})", std::nullopt},
        {R"({"keyCode":5,"modifiers":6144})", std::nullopt},
        {R"({"keyCode":5,"modifiers":6144,"key":null})", std::nullopt},
        {R"({"keyCode":5,"modifiers":6144,"key":7})", std::nullopt},
        {R"([5,6144,"G"])", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each text must be well-formed JSON, because parse throws otherwise and the decoder would
        // never see it.
        EXPECT_EQ(shortcutFromJson(json::parse(c.text)), c.expected) << c.text;
    }
}

} // namespace
} // namespace vesk
