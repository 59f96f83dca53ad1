// The stored key codes (a US layout's key positions) and their Qt keys.
#include "platform/kwin/key_sequences.h"

#include <Qt>
#include <array>

namespace vesk::kwin {

namespace {

// Translates between stored key codes, Qt keys and the characters they type, using two constant
// tables. The first table pairs each code with its Qt key and unshifted text, and is searched in
// both directions; the second only leads from shifted punctuation back to a code. Modifiers are
// converted bit by bit, separately from the keys, and qtKeyOf joins the two into one number. The
// functions keep no state.
struct Key {
    KeyCode code;
    Qt::Key key;
    /// Typed without modifiers; empty for keys that type nothing.
    const char* text = "";
};

// Codes and Qt keys each appear once, so the order of entries does not affect a search. Codes
// follow no alphabetical order, so they cannot be computed from the letter. Entries without a
// third value keep the empty text.
constexpr std::array keys{
    Key{0x00, Qt::Key_A, "a"},
    Key{0x0B, Qt::Key_B, "b"},
    Key{0x08, Qt::Key_C, "c"},
    Key{0x02, Qt::Key_D, "d"},
    Key{0x0E, Qt::Key_E, "e"},
    Key{0x03, Qt::Key_F, "f"},
    Key{0x05, Qt::Key_G, "g"},
    Key{0x04, Qt::Key_H, "h"},
    Key{0x22, Qt::Key_I, "i"},
    Key{0x26, Qt::Key_J, "j"},
    Key{0x28, Qt::Key_K, "k"},
    Key{0x25, Qt::Key_L, "l"},
    Key{0x2E, Qt::Key_M, "m"},
    Key{0x2D, Qt::Key_N, "n"},
    Key{0x1F, Qt::Key_O, "o"},
    Key{0x23, Qt::Key_P, "p"},
    Key{0x0C, Qt::Key_Q, "q"},
    Key{0x0F, Qt::Key_R, "r"},
    Key{0x01, Qt::Key_S, "s"},
    Key{0x11, Qt::Key_T, "t"},
    Key{0x20, Qt::Key_U, "u"},
    Key{0x09, Qt::Key_V, "v"},
    Key{0x0D, Qt::Key_W, "w"},
    Key{0x07, Qt::Key_X, "x"},
    Key{0x10, Qt::Key_Y, "y"},
    Key{0x06, Qt::Key_Z, "z"},
    Key{0x1D, Qt::Key_0, "0"},
    Key{0x12, Qt::Key_1, "1"},
    Key{0x13, Qt::Key_2, "2"},
    Key{0x14, Qt::Key_3, "3"},
    Key{0x15, Qt::Key_4, "4"},
    Key{0x17, Qt::Key_5, "5"},
    Key{0x16, Qt::Key_6, "6"},
    Key{0x1A, Qt::Key_7, "7"},
    Key{0x1C, Qt::Key_8, "8"},
    Key{0x19, Qt::Key_9, "9"},
    Key{0x1B, Qt::Key_Minus, "-"},
    Key{0x18, Qt::Key_Equal, "="},
    Key{0x21, Qt::Key_BracketLeft, "["},
    Key{0x1E, Qt::Key_BracketRight, "]"},
    Key{0x2A, Qt::Key_Backslash, "\\"},
    Key{0x29, Qt::Key_Semicolon, ";"},
    Key{0x27, Qt::Key_Apostrophe, "'"},
    Key{0x2B, Qt::Key_Comma, ","},
    Key{0x2F, Qt::Key_Period, "."},
    Key{0x2C, Qt::Key_Slash, "/"},
    Key{0x32, Qt::Key_QuoteLeft, "`"},
    Key{0x24, Qt::Key_Return, "\r"},
    Key{0x30, Qt::Key_Tab, "\t"},
    Key{0x31, Qt::Key_Space, " "},
    Key{0x33, Qt::Key_Backspace, "\x7f"},
    Key{0x35, Qt::Key_Escape, "\x1b"},
    Key{0x75, Qt::Key_Delete},
    Key{0x73, Qt::Key_Home},
    Key{0x77, Qt::Key_End},
    Key{0x74, Qt::Key_PageUp},
    Key{0x79, Qt::Key_PageDown},
    Key{0x7B, Qt::Key_Left},
    Key{0x7C, Qt::Key_Right},
    Key{0x7D, Qt::Key_Down},
    Key{0x7E, Qt::Key_Up},
    Key{0x7A, Qt::Key_F1},
    Key{0x78, Qt::Key_F2},
    Key{0x63, Qt::Key_F3},
    Key{0x76, Qt::Key_F4},
    Key{0x60, Qt::Key_F5},
    Key{0x61, Qt::Key_F6},
    Key{0x62, Qt::Key_F7},
    Key{0x64, Qt::Key_F8},
    Key{0x65, Qt::Key_F9},
    Key{0x6D, Qt::Key_F10},
    Key{0x67, Qt::Key_F11},
    Key{0x6F, Qt::Key_F12},
};

/// Shifted US punctuation and the key that types it.
struct Shifted {
    // A plain character works here because Qt numbers printable ASCII keys by their character
    // code: '!' equals Qt::Key_Exclam.
    int key;
    KeyCode code;
};

// Each code repeats one from the table above: '!' has 0x12, the code of the 1 key. Kept apart so
// that a search by code finds only the unshifted key.
constexpr std::array shifted{
    Shifted{'!', 0x12}, Shifted{'@', 0x13}, Shifted{'#', 0x14}, Shifted{'$', 0x15},
    Shifted{'%', 0x17}, Shifted{'^', 0x16}, Shifted{'&', 0x1A}, Shifted{'*', 0x1C},
    Shifted{'(', 0x19}, Shifted{')', 0x1D}, Shifted{'_', 0x1B}, Shifted{'+', 0x18},
    Shifted{'{', 0x21}, Shifted{'}', 0x1E}, Shifted{'|', 0x2A}, Shifted{':', 0x29},
    Shifted{'"', 0x27}, Shifted{'<', 0x2B}, Shifted{'>', 0x2F}, Shifted{'?', 0x2C},
    Shifted{'~', 0x32},
};

} // namespace

// Looks for the key itself first, then for shifted punctuation: Qt::Key_1 and Qt::Key_Exclam both
// give 0x12. Modifier bits left in qtKey would prevent any match. Absence needs the optional,
// since 0x00 is a real code, that of A.
std::optional<KeyCode> keyCodeOfQtKey(int qtKey) {
    for (const Key& key : keys) {
        if (key.key == qtKey) {
            return key.code;
        }
    }
    for (const Shifted& key : shifted) {
        if (key.key == qtKey) {
            return key.code;
        }
    }
    return std::nullopt;
}

// An unknown code also gives an empty string, the same answer as for a key that types nothing.
std::string charactersOfKeyCode(KeyCode keyCode) {
    for (const Key& key : keys) {
        if (key.code == keyCode) {
            return key.text;
        }
    }
    return {};
}

// Each bit is tested on its own, so combinations add up, and other Qt modifiers such as the keypad
// one are ignored.
EventFlags flagsOfQtModifiers(int qtModifiers) {
    EventFlags flags = 0;
    flags |= (qtModifiers & Qt::ControlModifier) != 0 ? eventflag::control : 0;
    flags |= (qtModifiers & Qt::AltModifier) != 0 ? eventflag::option : 0;
    flags |= (qtModifiers & Qt::ShiftModifier) != 0 ? eventflag::shift : 0;
    // One Qt bit sets two flags: Ctrl with Meta gives control, command and fn.
    flags |= (qtModifiers & Qt::MetaModifier) != 0 ? eventflag::command | eventflag::fn : 0;
    return flags;
}

// The result uses the unshifted key even with shift: 0x12 with shift gives Qt::Key_1 plus the
// Shift bit, not Qt::Key_Exclam.
std::optional<int> qtKeyOf(KeyCode keyCode, HotKeyModifiers modifiers) {
    for (const Key& key : keys) {
        if (key.code != keyCode) {
            continue;
        }
        int result = key.key;
        // Qt's modifier bits lie above all its key values, so OR cannot alter the key. Code 0x00
        // with control and shift gives 0x41 | 0x04000000 | 0x02000000 = 0x06000041.
        result |= (modifiers & hotkeymod::control) != 0 ? int(Qt::ControlModifier) : 0;
        result |= (modifiers & hotkeymod::option) != 0 ? int(Qt::AltModifier) : 0;
        result |= (modifiers & hotkeymod::shift) != 0 ? int(Qt::ShiftModifier) : 0;
        result |= (modifiers & hotkeymod::command) != 0 ? int(Qt::MetaModifier) : 0;
        return result;
    }
    return std::nullopt;
}

} // namespace vesk::kwin
