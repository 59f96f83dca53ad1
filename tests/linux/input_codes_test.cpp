// Key codes ↔ keysyms, the keyboard mapping, modifier translations, made-up contact frames:
// the X-free parts of the X11 input backend.
#include "platform/linux/input/key_codes.h"
#include "platform/linux/input/keyboard_map.h"
#include "platform/linux/input/swipe_contacts.h"

#include <gtest/gtest.h>

namespace vesk::x11 {
namespace {

// Each row is checked in both directions, so a row may only pair a key with the keysym it gives
// without Shift. A pair such as g and 'G' would pass the lookup by keysym and fail the lookup by
// code.
TEST(KeyCodes, StoredCodesAndKeysymsRoundTrip) {
    struct Case {
        KeyCode code;
        Keysym keysym;
    };
    const Case cases[] = {
        {keycode::a, 'a'},
        {keycode::g, 'g'},
        {keycode::l, 'l'},
        {keycode::u, 'u'},
        {keycode::z, 'z'},
        {keycode::digit0, '0'},
        {keycode::digit5, '5'},
        {keycode::digit9, '9'},
        {keycode::minus, '-'},
        {keycode::equal, '='},
        {keycode::leftBracket, '['},
        {keycode::rightBracket, ']'},
        {keycode::backslash, '\\'},
        {keycode::semicolon, ';'},
        {keycode::quote, '\''},
        {keycode::comma, ','},
        {keycode::period, '.'},
        {keycode::slash, '/'},
        {keycode::grave, '`'},
        {keycode::space, ' '},
        {keycode::returnKey, 0xff0d},
        {keycode::tab, 0xff09},
        {keycode::escape, 0xff1b},
        {keycode::deleteKey, 0xff08},
        {keycode::forwardDelete, 0xffff},
        {keycode::leftArrow, 0xff51},
        {keycode::upArrow, 0xff52},
        {keycode::rightArrow, 0xff53},
        {keycode::downArrow, 0xff54},
        {keycode::f1, 0xffbe},
        {keycode::f2, 0xffbf},
        {keycode::f3, 0xffc0},
        {keycode::f4, 0xffc1},
        {keycode::f5, 0xffc2},
        {keycode::f10, 0xffc7},
        {keycode::f12, 0xffc9},
        {keycode::home, 0xff50},
        {keycode::end, 0xff57},
        {keycode::pageUp, 0xff55},
        {keycode::pageDown, 0xff56},
    };
    // Both lookups return an optional, so a missing table entry shows up as an unequal value for
    // that row and the loop goes on to the next one.
    for (const Case& c : cases) {
        EXPECT_EQ(keysymForKeyCode(c.code), c.keysym) << "code " << c.code;
        EXPECT_EQ(keyCodeForKeysym(c.keysym), c.code) << "keysym " << std::hex << c.keysym;
    }
}

// The lookup by keysym takes several keysyms to one key: 'G' and 'g' both give keycode::g. What
// has no entry comes back as nullopt, in either direction, so callers must test for it before
// using the value.
TEST(KeyCodes, ShiftedSymbolsAreTheirKeysAndOthersAreUnknown) {
    EXPECT_EQ(keyCodeForKeysym('G'), keycode::g);
    EXPECT_EQ(keyCodeForKeysym('?'), keycode::slash);
    EXPECT_EQ(keyCodeForKeysym('!'), keycode::digit1);
    EXPECT_EQ(keyCodeForKeysym('~'), keycode::grave);
    EXPECT_EQ(keyCodeForKeysym(0xffeb), std::nullopt); // Super_L
    EXPECT_EQ(keyCodeForKeysym(0xe9), std::nullopt);   // é: no key of a US layout
    EXPECT_EQ(keysymForKeyCode(0x0A), std::nullopt);   // the ISO key beside the left shift
    EXPECT_EQ(keysymForKeyCode(0xffff), std::nullopt);
}

// The result is UTF-8. A keysym in the Unicode range holds the code point above 0x01000000, so
// 0x010020ac is U+20AC and becomes the three bytes e2 82 ac, while Latin-1 keysyms equal their
// code point. Return and Escape give control characters, and keys that type nothing give an empty
// string.
TEST(KeyCodes, CharactersOfKeysyms) {
    EXPECT_EQ(charactersOfKeysym('g'), "g");
    EXPECT_EQ(charactersOfKeysym('/'), "/");
    EXPECT_EQ(charactersOfKeysym(0xe9), "\xc3\xa9");           // é, Latin-1
    EXPECT_EQ(charactersOfKeysym(0x010020ac), "\xe2\x82\xac"); // €, a Unicode keysym
    EXPECT_EQ(charactersOfKeysym(0xff0d), "\r");
    EXPECT_EQ(charactersOfKeysym(0xff1b), "\x1b");
    EXPECT_EQ(charactersOfKeysym(0xff52), ""); // Up types nothing
    EXPECT_EQ(charactersOfKeysym(0xffeb), "");
}

TEST(KeyCodes, HotKeyModifiersBecomeCoreMasks) {
    EXPECT_EQ(maskOfHotKeyModifiers(hotkeymod::control | hotkeymod::option),
              mask::control | mask::mod1);
    EXPECT_EQ(maskOfHotKeyModifiers(hotkeymod::shift), mask::shift);
    EXPECT_EQ(maskOfHotKeyModifiers(hotkeymod::command), mask::mod4);
    // 0x1B00 has the four bits 0x1000, 0x0800, 0x0200 and 0x0100 set, and each contributes its own
    // core mask.
    EXPECT_EQ(maskOfHotKeyModifiers(0x1B00), mask::control | mask::mod1 | mask::shift | mask::mod4);
    EXPECT_EQ(maskOfHotKeyModifiers(0x0001), 0); // not a modifier bit
}

TEST(KeyCodes, CoreStatesBecomeEventFlags) {
    struct Case {
        std::uint16_t state;
        // The same Mod4 bit is read in two ways: as fn alone, or as fn together with command. The
        // caller has to say which one it wants.
        SuperMeans super;
        EventFlags flags;
    };
    const std::uint16_t numLock = 0x10; // Mod2 counts for nothing
    const Case cases[] = {
        {0, SuperMeans::fn, 0},
        {mask::shift, SuperMeans::fn, eventflag::shift},
        {mask::lock, SuperMeans::fn, eventflag::capsLock},
        {mask::control | mask::mod1, SuperMeans::fn, eventflag::control | eventflag::option},
        {mask::mod4, SuperMeans::fn, eventflag::fn},
        {mask::mod4, SuperMeans::fnAndCommand, eventflag::fn | eventflag::command},
        {mask::mod4 | numLock, SuperMeans::fn, eventflag::fn},
        {static_cast<std::uint16_t>(mask::mod4 | mask::lock), SuperMeans::fn,
         eventflag::fn | eventflag::capsLock},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flagsOfMask(c.state, c.super), c.flags) << "state " << c.state;
    }
}

// A small keyboard: keycodes 10…15, two keysyms each; NumLock on Mod2, Super on Mod4.
KeyboardMap smallKeyboard(std::uint8_t numLockModifierRow) {
    // The table is stored row by row: the keysym of keycode k at level s is at (k - 10) * 2 + s,
    // with s 0 for plain and 1 for shifted. Keycode 15 shifted is therefore entry 11, the last
    // one. A 0 means no symbol.
    std::vector<Keysym> keysyms = {
        'g',    'G', // 10
        0xff7f, 0,   // 11 Num_Lock
        0xffeb, 0,   // 12 Super_L
        'G',    0,   // 13 a lone upper-case G
        '1',    '!', // 14
        0,      'g', // 15 g only when shifted
    };
    // X orders the eight modifier rows Shift, Lock, Control, Mod1 to Mod5, so row r stands for the
    // mask 1 << r. Each row has two slots here, and a slot of 0 is empty.
    std::vector<std::uint8_t> modifiers(8 * 2, 0);
    // Row 4 puts Num_Lock's keycode at index 8 and stands for 0x10; row 7 puts it at index 14 and
    // stands for 0x80.
    modifiers[numLockModifierRow * 2] = 11;
    modifiers[6 * 2] = 12; // Mod4
    return KeyboardMap(10, 2, keysyms, 2, modifiers);
}

TEST(KeyboardMapTest, FindsKeycodesKeysymsAndModifiers) {
    KeyboardMap map = smallKeyboard(4); // NumLock on Mod2
    // A key counts wherever the letter sits: keycode 10 has it plain, 13 has only the capital, and
    // 15 has it in the shifted column.
    EXPECT_EQ(map.keycodesOf('g'), (std::vector<std::uint8_t>{10, 13, 15}));
    EXPECT_EQ(map.keycodesOf('1'), (std::vector<std::uint8_t>{14}));
    EXPECT_TRUE(map.keycodesOf('x').empty());
    EXPECT_EQ(map.keysymOf(10), 'g');
    // Keycode 13 holds only 'G', yet the map reports the lower-case letter, the same answer as for
    // keycode 10.
    EXPECT_EQ(map.keysymOf(13), 'g');
    EXPECT_EQ(map.keysymOf(9), 0u);  // below the first keycode
    EXPECT_EQ(map.keysymOf(16), 0u); // past the table
    EXPECT_EQ(map.modifierOf(12), mask::mod4);
    EXPECT_EQ(map.modifierOf(10), 0);
    EXPECT_EQ(map.numLockMask(), 0x10);
}

TEST(KeyboardMapTest, NumLockFollowsTheModifierTable) {
    EXPECT_EQ(smallKeyboard(7).numLockMask(), 0x80); // Mod5
    // A keyboard without a Num_Lock key has no bit to ignore, so the mask is 0. A default-built
    // map is usable too and finds nothing.
    KeyboardMap none(10, 2, {'a', 'A'}, 2, std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(none.numLockMask(), 0);
    EXPECT_TRUE(KeyboardMap{}.keycodesOf('a').empty());
}

TEST(SwipeContactsTest, ThreeFingerTravelMovesThreeContactsAndTheEndIsEmpty) {
    SwipeContacts swipe;
    // An absent frame and an empty frame differ: absent means there is nothing to send, empty
    // means that no finger touches any more.
    auto first = swipe.begin(3);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 3u);
    for (const TouchContact& c : *first) {
        EXPECT_EQ(c.state, contactstate::touching);
        EXPECT_FLOAT_EQ(c.normalizedY, 0.5F);
    }
    // Upward travel (negative on the server) raises the contacts by the share of the pad.
    auto up = swipe.update(-SwipeContacts::padHeight / 10);
    ASSERT_TRUE(up);
    EXPECT_FLOAT_EQ(up->front().normalizedY, 0.6F);
    // Travel adds up from call to call: 0.5 + 0.1 gives 0.6, and a downward fifth of the pad then
    // gives 0.4. Measured from the start it would be 0.3.
    auto down = swipe.update(SwipeContacts::padHeight / 5);
    EXPECT_FLOAT_EQ(down->back().normalizedY, 0.4F);
    auto end = swipe.end();
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->empty());
    EXPECT_FALSE(swipe.update(10)); // after the end
    EXPECT_FALSE(swipe.end());
}

TEST(SwipeContactsTest, OtherFingerCountsGiveNoFrames) {
    // After a refused begin the later calls give no frame either, so a swipe with another finger
    // count stays silent to its end.
    for (int touches : {2, 4}) {
        SwipeContacts swipe;
        EXPECT_FALSE(swipe.begin(touches));
        EXPECT_FALSE(swipe.update(-100));
        EXPECT_FALSE(swipe.end());
    }
    // A new three-finger swipe starts from the middle again.
    SwipeContacts swipe;
    swipe.begin(3);
    swipe.update(-500);
    swipe.end();
    EXPECT_FLOAT_EQ(swipe.begin(3)->front().normalizedY, 0.5F);
}

} // namespace
} // namespace vesk::x11
