// Hot keys on a real X server: root key grabs with every lock variant, refusals when another
// client holds a combination, letting go, and a keyboard-mapping change.
#include "input/hotkeys.h"
#include "linux/input_fixture.h"
#include "settings/card_command.h"

#include <vector>

namespace vesk::test {
namespace {

using x11::mask::control;
using x11::mask::lock;
using x11::mask::mod1;

constexpr std::uint32_t signature = 0x5645534B;
constexpr HotKeyModifiers controlOption = hotkeymod::control | hotkeymod::option;

class HotKeyTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        if (backend) {
            handler = backend->input().hotKeys.installPressedHandler(
                [this](HotKeyId id) { pressed.push_back(id.id); });
        }
    }

    HotKeyService& hotKeys() { return backend->input().hotKeys; }

    std::optional<HotKeyRef> add(KeyCode key, std::uint32_t id,
                                 HotKeyModifiers modifiers = controlOption) {
        return hotKeys().registerHotKey(key, modifiers, HotKeyId{signature, id});
    }

    /// Types a combination with xdotool and waits until the id fired.
    bool fires(const std::string& combination, std::uint32_t id) {
        std::size_t before = pressed.size();
        xdotool({"key", combination});
        return spinUntil([&] { return pressed.size() > before && pressed.back() == id; },
                         std::chrono::seconds(3));
    }

    /// Types a combination that must not fire, then a sentinel that must: anything the first
    /// one fired has arrived by the time the sentinel has.
    bool firesNothingBefore(const std::string& combination, const std::string& sentinel,
                            std::uint32_t sentinelId) {
        std::size_t before = pressed.size();
        xdotool({"key", combination});
        if (!fires(sentinel, sentinelId)) {
            ADD_FAILURE() << "the sentinel " << sentinel << " did not fire";
            return false;
        }
        return pressed.size() == before + 1;
    }

    std::vector<std::uint32_t> pressed;
    Subscription handler;
};

TEST_P(HotKeyTest, TheDefaultShortcutsFireWithEveryLockState) {
    ASSERT_TRUE(add(keycode::g, 1));
    ASSERT_TRUE(add(keycode::l, 2));
    ASSERT_TRUE(add(keycode::u, 3));
    ASSERT_TRUE(add(keycode::upArrow, 4));
    ASSERT_TRUE(add(keycode::downArrow, 5));
    // Each row toggles one lock on its way: none, NumLock, NumLock + CapsLock, CapsLock.
    for (const char* toggle : {"", "Num_Lock", "Caps_Lock", "Num_Lock"}) {
        if (*toggle != '\0') {
            xdotool({"key", toggle});
        }
        SCOPED_TRACE(std::string("after toggling ") + toggle);
        EXPECT_TRUE(fires("ctrl+alt+g", 1));
        EXPECT_TRUE(fires("ctrl+alt+l", 2));
        EXPECT_TRUE(fires("ctrl+alt+u", 3));
        EXPECT_TRUE(fires("ctrl+alt+Up", 4));
        EXPECT_TRUE(fires("ctrl+alt+Down", 5));
    }
    // The same keys with other modifiers are not the hot keys.
    EXPECT_TRUE(firesNothingBefore("ctrl+g", "ctrl+alt+l", 2));
    EXPECT_TRUE(firesNothingBefore("ctrl+alt+shift+g", "ctrl+alt+l", 2));
}

TEST_P(HotKeyTest, OtherTranslatedKeysAndModifiersFire) {
    ASSERT_TRUE(add(keycode::digit5, 1, hotkeymod::command));
    ASSERT_TRUE(add(keycode::f5, 2, hotkeymod::shift | hotkeymod::control));
    ASSERT_TRUE(add(keycode::slash, 3, hotkeymod::option));
    ASSERT_TRUE(add(keycode::returnKey, 4, controlOption));
    EXPECT_TRUE(fires("super+5", 1));
    EXPECT_TRUE(fires("shift+ctrl+F5", 2));
    EXPECT_TRUE(fires("alt+slash", 3));
    EXPECT_TRUE(fires("ctrl+alt+Return", 4));
    // A code no key of the table has cannot be grabbed.
    EXPECT_FALSE(add(0x0A, 5));
}

TEST_P(HotKeyTest, ACombinationAnotherClientHoldsIsRefusedAndTheOthersStay) {
    std::vector<std::uint8_t> g = keycodesOf('g');
    ASSERT_FALSE(g.empty());
    ASSERT_TRUE(add(keycode::l, 2));
    // Another client holding any one lock variant makes the combination unavailable.
    for (std::uint16_t variant : {std::uint16_t{0}, lock, numLockMask()}) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        ASSERT_TRUE(probeGrabsKey(g.front(), static_cast<std::uint16_t>(control | mod1 | variant)));
        EXPECT_FALSE(add(keycode::g, 1));
        EXPECT_TRUE(fires("ctrl+alt+l", 2));
        ASSERT_TRUE(
            probeGrabsKey(g.front(), static_cast<std::uint16_t>(control | mod1 | variant), false));
        // The refusal let go of the variants it had grabbed: the other client can take each.
        for (std::uint16_t other : {std::uint16_t{0}, lock, numLockMask(),
                                    static_cast<std::uint16_t>(lock | numLockMask())}) {
            auto m = static_cast<std::uint16_t>(control | mod1 | other);
            EXPECT_TRUE(probeGrabsKey(g.front(), m)) << "variant " << other << " still held";
            probeGrabsKey(g.front(), m, false);
        }
    }
    // This program holding a combination already refuses it for a second id.
    EXPECT_FALSE(add(keycode::l, 3));
    EXPECT_TRUE(add(keycode::g, 1));
    EXPECT_TRUE(fires("ctrl+alt+g", 1));
}

TEST_P(HotKeyTest, UnregisteringLetsGoOfEveryVariant) {
    auto ref = add(keycode::g, 1);
    ASSERT_TRUE(ref);
    ASSERT_TRUE(add(keycode::l, 2));
    EXPECT_TRUE(fires("ctrl+alt+g", 1));
    std::uint8_t g = keycodesOf('g').front();
    EXPECT_FALSE(probeGrabsKey(g, control | mod1)) << "the grab is this program's";
    hotKeys().unregisterHotKey(*ref);
    EXPECT_TRUE(firesNothingBefore("ctrl+alt+g", "ctrl+alt+l", 2));
    for (std::uint16_t other : {std::uint16_t{0}, lock, numLockMask(),
                                static_cast<std::uint16_t>(lock | numLockMask())}) {
        EXPECT_TRUE(probeGrabsKey(g, static_cast<std::uint16_t>(control | mod1 | other)));
    }
    hotKeys().unregisterHotKey(*ref); // twice: ignored
    hotKeys().unregisterHotKey(HotKeyRef{12345});
    // Registered again, the same id fires again.
    for (std::uint16_t other : {std::uint16_t{0}, lock, numLockMask(),
                                static_cast<std::uint16_t>(lock | numLockMask())}) {
        probeGrabsKey(g, static_cast<std::uint16_t>(control | mod1 | other), false);
    }
    ASSERT_TRUE(add(keycode::g, 1));
    EXPECT_TRUE(fires("ctrl+alt+g", 1));
}

TEST_P(HotKeyTest, AKeyboardMappingChangeKeepsTheHotKeys) {
    ASSERT_TRUE(add(keycode::g, 1));
    ASSERT_TRUE(add(keycode::upArrow, 4));
    std::uint8_t old = keycodesOf('g').front();
    int remaps = backend->x11Input().remaps();
    // g moves to a keycode of its own; the old one types nothing.
    xmodmap("keycode 200 = g G");
    xmodmap("keycode " + std::to_string(old) + " = NoSymbol");
    ASSERT_EQ(keycodesOf('g'), (std::vector<std::uint8_t>{200}));
    ASSERT_TRUE(spinUntil([&] { return backend->x11Input().remaps() >= remaps + 2; }));
    EXPECT_TRUE(fires("ctrl+alt+g", 1));
    EXPECT_TRUE(fires("ctrl+alt+Up", 4));
    // NumLock moved to another modifier: the lock variants follow.
    xmodmap("clear mod2");
    xmodmap("add mod3 = Num_Lock");
    ASSERT_TRUE(spinUntil([&] { return numLockMask() == 0x20; }));
    ASSERT_TRUE(spinUntil([&] { return backend->x11Input().remaps() >= remaps + 4; }));
    xdotool({"key", "Num_Lock"});
    EXPECT_TRUE(fires("ctrl+alt+g", 1));
    EXPECT_TRUE(fires("ctrl+alt+Up", 4));
}

TEST_P(HotKeyTest, TheCommandsRunTheirActionsAndARefusedRebindingKeepsThePreviousOne) {
    Hotkeys hotkeys(backend->input());
    std::vector<std::string> ran;
    for (CardCommand command : CardCommand::allCases()) {
        std::string name(command.rawValue());
        EXPECT_TRUE(hotkeys.bind(command.id(), command.defaultShortcut(), [&ran, name] {
            ran.push_back(name);
        })) << name;
    }
    auto runs = [&](const std::string& combination, const std::string& name) {
        std::size_t before = ran.size();
        xdotool({"key", combination});
        return spinUntil([&] { return ran.size() > before && ran.back() == name; },
                         std::chrono::seconds(3));
    };
    xdotool({"key", "Num_Lock"});
    EXPECT_TRUE(runs("ctrl+alt+g", "merge"));
    EXPECT_TRUE(runs("ctrl+alt+l", "layout"));
    EXPECT_TRUE(runs("ctrl+alt+u", "split"));
    EXPECT_TRUE(runs("ctrl+alt+Up", "up"));
    EXPECT_TRUE(runs("ctrl+alt+Down", "down"));

    // The user picks control+option+K for "up", which another client holds: the registration
    // fails and the previous shortcut is bound again, as the owner does.
    std::uint8_t k = keycodesOf('k').front();
    ASSERT_TRUE(probeGrabsKey(k, control | mod1));
    CardCommand up = *CardCommand::fromRawValue("up");
    Shortcut previous = hotkeys.bindings.at(up.id()).shortcut;
    auto action = hotkeys.bindings.at(up.id()).action;
    EXPECT_FALSE(hotkeys.bind(up.id(), Shortcut{keycode::k, controlOption, "K"}, action));
    EXPECT_TRUE(hotkeys.bind(up.id(), previous, action));
    EXPECT_TRUE(runs("ctrl+alt+Up", "up"));

    // Suspended while a shortcut is recorded, nothing fires; resumed, everything does.
    hotkeys.suspend(true);
    std::uint8_t g = keycodesOf('g').front();
    EXPECT_TRUE(probeGrabsKey(g, control | mod1)) << "suspended hot keys hold no grab";
    probeGrabsKey(g, control | mod1, false);
    hotkeys.suspend(false);
    EXPECT_TRUE(runs("ctrl+alt+g", "merge"));
}

TEST_P(HotKeyTest, ASuperShortcutRecordedInTheProgramIsACommandShortcut) {
    // What the settings panel records from a key event of its own window: Super counts as
    // command there, so the shortcut stores command and grabs Super.
    std::uint8_t g = keycodesOf('g').front();
    auto event = backend->x11Input().eventMonitors().localKey(g, x11::mask::mod4, true);
    ASSERT_TRUE(event);
    std::optional<Shortcut> recorded = Shortcut::fromEvent(*event);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->modifiers, hotkeymod::command);
    EXPECT_EQ(recorded->label(), "\u2318G");
    ASSERT_TRUE(add(recorded->keyCode, 1, recorded->modifiers));
    EXPECT_TRUE(fires("super+g", 1));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HotKeyTest,
                         ::testing::Values(XSession::WindowManager::none,
                                           XSession::WindowManager::fluxbox),
                         windowManagerName);

} // namespace
} // namespace vesk::test
