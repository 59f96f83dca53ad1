// The stored key codes (a US layout's key positions) and their Qt keys.
#include "platform/kwin/key_sequences.h"

#include <Qt>
#include <array>

namespace vesk::kwin {

namespace {

struct Key {
    KeyCode code;
    Qt::Key key;
};

constexpr std::array keys{
    Key{0x00, Qt::Key_A},           Key{0x0B, Qt::Key_B},
    Key{0x08, Qt::Key_C},           Key{0x02, Qt::Key_D},
    Key{0x0E, Qt::Key_E},           Key{0x03, Qt::Key_F},
    Key{0x05, Qt::Key_G},           Key{0x04, Qt::Key_H},
    Key{0x22, Qt::Key_I},           Key{0x26, Qt::Key_J},
    Key{0x28, Qt::Key_K},           Key{0x25, Qt::Key_L},
    Key{0x2E, Qt::Key_M},           Key{0x2D, Qt::Key_N},
    Key{0x1F, Qt::Key_O},           Key{0x23, Qt::Key_P},
    Key{0x0C, Qt::Key_Q},           Key{0x0F, Qt::Key_R},
    Key{0x01, Qt::Key_S},           Key{0x11, Qt::Key_T},
    Key{0x20, Qt::Key_U},           Key{0x09, Qt::Key_V},
    Key{0x0D, Qt::Key_W},           Key{0x07, Qt::Key_X},
    Key{0x10, Qt::Key_Y},           Key{0x06, Qt::Key_Z},
    Key{0x1D, Qt::Key_0},           Key{0x12, Qt::Key_1},
    Key{0x13, Qt::Key_2},           Key{0x14, Qt::Key_3},
    Key{0x15, Qt::Key_4},           Key{0x17, Qt::Key_5},
    Key{0x16, Qt::Key_6},           Key{0x1A, Qt::Key_7},
    Key{0x1C, Qt::Key_8},           Key{0x19, Qt::Key_9},
    Key{0x1B, Qt::Key_Minus},       Key{0x18, Qt::Key_Equal},
    Key{0x21, Qt::Key_BracketLeft}, Key{0x1E, Qt::Key_BracketRight},
    Key{0x2A, Qt::Key_Backslash},   Key{0x29, Qt::Key_Semicolon},
    Key{0x27, Qt::Key_Apostrophe},  Key{0x2B, Qt::Key_Comma},
    Key{0x2F, Qt::Key_Period},      Key{0x2C, Qt::Key_Slash},
    Key{0x32, Qt::Key_QuoteLeft},   Key{0x24, Qt::Key_Return},
    Key{0x30, Qt::Key_Tab},         Key{0x31, Qt::Key_Space},
    Key{0x33, Qt::Key_Backspace},   Key{0x35, Qt::Key_Escape},
    Key{0x75, Qt::Key_Delete},      Key{0x73, Qt::Key_Home},
    Key{0x77, Qt::Key_End},         Key{0x74, Qt::Key_PageUp},
    Key{0x79, Qt::Key_PageDown},    Key{0x7B, Qt::Key_Left},
    Key{0x7C, Qt::Key_Right},       Key{0x7D, Qt::Key_Down},
    Key{0x7E, Qt::Key_Up},          Key{0x7A, Qt::Key_F1},
    Key{0x78, Qt::Key_F2},          Key{0x63, Qt::Key_F3},
    Key{0x76, Qt::Key_F4},          Key{0x60, Qt::Key_F5},
    Key{0x61, Qt::Key_F6},          Key{0x62, Qt::Key_F7},
    Key{0x64, Qt::Key_F8},          Key{0x65, Qt::Key_F9},
    Key{0x6D, Qt::Key_F10},         Key{0x67, Qt::Key_F11},
    Key{0x6F, Qt::Key_F12},
};

} // namespace

std::optional<int> qtKeyOf(KeyCode keyCode, HotKeyModifiers modifiers) {
    for (const Key& key : keys) {
        if (key.code != keyCode) {
            continue;
        }
        int result = key.key;
        result |= (modifiers & hotkeymod::control) != 0 ? int(Qt::ControlModifier) : 0;
        result |= (modifiers & hotkeymod::option) != 0 ? int(Qt::AltModifier) : 0;
        result |= (modifiers & hotkeymod::shift) != 0 ? int(Qt::ShiftModifier) : 0;
        result |= (modifiers & hotkeymod::command) != 0 ? int(Qt::MetaModifier) : 0;
        return result;
    }
    return std::nullopt;
}

} // namespace vesk::kwin
