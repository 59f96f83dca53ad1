// The table of stored key codes and their keysyms, and the modifier translations.
#include "platform/linux/input/key_codes.h"

#include <array>
#include <utility>

namespace vesk::x11 {

namespace {

struct Key {
    KeyCode code;
    Keysym keysym;
};

// The stored codes are the hardware-independent key numbers of the platform the preferences
// format comes from (a US layout); X keyboards reach them through keysyms, whatever the layout.
constexpr std::array keys{
    // Letters (lower-case keysyms; upper case is the same key).
    Key{0x00, 'a'},
    Key{0x0B, 'b'},
    Key{0x08, 'c'},
    Key{0x02, 'd'},
    Key{0x0E, 'e'},
    Key{0x03, 'f'},
    Key{0x05, 'g'},
    Key{0x04, 'h'},
    Key{0x22, 'i'},
    Key{0x26, 'j'},
    Key{0x28, 'k'},
    Key{0x25, 'l'},
    Key{0x2E, 'm'},
    Key{0x2D, 'n'},
    Key{0x1F, 'o'},
    Key{0x23, 'p'},
    Key{0x0C, 'q'},
    Key{0x0F, 'r'},
    Key{0x01, 's'},
    Key{0x11, 't'},
    Key{0x20, 'u'},
    Key{0x09, 'v'},
    Key{0x0D, 'w'},
    Key{0x07, 'x'},
    Key{0x10, 'y'},
    Key{0x06, 'z'},
    // Digits of the main block.
    Key{0x1D, '0'},
    Key{0x12, '1'},
    Key{0x13, '2'},
    Key{0x14, '3'},
    Key{0x15, '4'},
    Key{0x17, '5'},
    Key{0x16, '6'},
    Key{0x1A, '7'},
    Key{0x1C, '8'},
    Key{0x19, '9'},
    // US punctuation, unshifted.
    Key{0x1B, '-'},
    Key{0x18, '='},
    Key{0x21, '['},
    Key{0x1E, ']'},
    Key{0x2A, '\\'},
    Key{0x29, ';'},
    Key{0x27, '\''},
    Key{0x2B, ','},
    Key{0x2F, '.'},
    Key{0x2C, '/'},
    Key{0x32, '`'},
    // Editing and navigation. The stored "delete" key is the one X calls BackSpace; forward
    // delete is X's Delete.
    Key{0x24, 0xff0d}, // Return
    Key{0x30, 0xff09}, // Tab
    Key{0x31, ' '},    // space
    Key{0x33, 0xff08}, // BackSpace
    Key{0x35, 0xff1b}, // Escape
    Key{0x75, 0xffff}, // Delete (forward)
    Key{0x73, 0xff50}, // Home
    Key{0x77, 0xff57}, // End
    Key{0x74, 0xff55}, // Prior (page up)
    Key{0x79, 0xff56}, // Next (page down)
    // Arrows.
    Key{0x7B, 0xff51},
    Key{0x7E, 0xff52},
    Key{0x7C, 0xff53},
    Key{0x7D, 0xff54},
    // F1 … F20 (X's F1 is 0xffbe, the rest follow in order).
    Key{0x7A, 0xffbe},
    Key{0x78, 0xffbf},
    Key{0x63, 0xffc0},
    Key{0x76, 0xffc1},
    Key{0x60, 0xffc2},
    Key{0x61, 0xffc3},
    Key{0x62, 0xffc4},
    Key{0x64, 0xffc5},
    Key{0x65, 0xffc6},
    Key{0x6D, 0xffc7},
    Key{0x67, 0xffc8},
    Key{0x6F, 0xffc9},
    Key{0x69, 0xffca},
    Key{0x6B, 0xffcb},
    Key{0x71, 0xffcc},
    Key{0x6A, 0xffcd},
    Key{0x40, 0xffce},
    Key{0x4F, 0xffcf},
    Key{0x50, 0xffd0},
    Key{0x5A, 0xffd1},
};

// Shifted US symbols and the unshifted keysym of their key.
constexpr std::array<std::pair<Keysym, Keysym>, 21> shifted{{
    {'!', '1'},  {'@', '2'}, {'#', '3'},  {'$', '4'}, {'%', '5'}, {'^', '6'}, {'&', '7'},
    {'*', '8'},  {'(', '9'}, {')', '0'},  {'_', '-'}, {'+', '='}, {'{', '['}, {'}', ']'},
    {'|', '\\'}, {':', ';'}, {'"', '\''}, {'<', ','}, {'>', '.'}, {'?', '/'}, {'~', '`'},
}};

void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::optional<Keysym> keysymForKeyCode(KeyCode keyCode) {
    for (const Key& key : keys) {
        if (key.code == keyCode) {
            return key.keysym;
        }
    }
    return std::nullopt;
}

std::optional<KeyCode> keyCodeForKeysym(Keysym keysym) {
    if (keysym >= 'A' && keysym <= 'Z') {
        keysym += 'a' - 'A';
    }
    for (const auto& [symbol, base] : shifted) {
        if (symbol == keysym) {
            keysym = base;
            break;
        }
    }
    for (const Key& key : keys) {
        if (key.keysym == keysym) {
            return key.code;
        }
    }
    return std::nullopt;
}

std::string charactersOfKeysym(Keysym keysym) {
    std::uint32_t c = 0;
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
        c = keysym; // Latin-1 keysyms are their code points.
    } else if (keysym >= 0x01000100 && keysym <= 0x0110ffff) {
        c = keysym - 0x01000000; // Unicode keysyms.
    } else if (keysym == 0xff0d || keysym == 0xff09 || keysym == 0xff1b || keysym == 0xff08) {
        c = keysym & 0x7f; // Return, Tab, Escape, BackSpace: their control characters.
    } else if (keysym == 0xffff) {
        c = 0x7f;
    } else {
        return {};
    }
    std::string out;
    appendUtf8(out, c);
    return out;
}

std::uint16_t maskOfHotKeyModifiers(HotKeyModifiers modifiers) {
    std::uint16_t m = 0;
    if ((modifiers & hotkeymod::control) != 0) {
        m |= mask::control;
    }
    if ((modifiers & hotkeymod::option) != 0) {
        m |= mask::mod1;
    }
    if ((modifiers & hotkeymod::shift) != 0) {
        m |= mask::shift;
    }
    if ((modifiers & hotkeymod::command) != 0) {
        m |= mask::mod4;
    }
    return m;
}

EventFlags flagsOfMask(std::uint16_t state, SuperMeans super) {
    EventFlags flags = 0;
    if ((state & mask::shift) != 0) {
        flags |= eventflag::shift;
    }
    if ((state & mask::lock) != 0) {
        flags |= eventflag::capsLock;
    }
    if ((state & mask::control) != 0) {
        flags |= eventflag::control;
    }
    if ((state & mask::mod1) != 0) {
        flags |= eventflag::option;
    }
    if ((state & mask::mod4) != 0) {
        flags |= super == SuperMeans::fn ? eventflag::fn : eventflag::fn | eventflag::command;
    }
    return flags;
}

} // namespace vesk::x11
