// Hot keys on the simulated keyboard: binding, pressing, rebinding, refusals and suspension.
#include "input/hotkeys.h"
#include "platform/sim/sim_platform.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using sim::SimHotKey;
using sim::SimHotKeyCall;

// Keyboard events and hot-key registrations encode modifiers differently. This is the event form
// of the combination that the shortcuts below write as 0x1800.
constexpr EventFlags controlOption = eventflag::control | eventflag::option;
const Shortcut merge{keycode::g, 0x1800, "G"};
const Shortcut layout{keycode::l, 0x1800, "L"};
const Shortcut other{keycode::k, hotkeymod::command, "K"};

class HotkeysTest : public testing::Test {
protected:
    sim::SimPlatform sim;
    // Refers into the simulation above, which must therefore be declared first. That order also
    // destroys the hot keys before the simulation they use.
    sim::SimKeyboard& keyboard = sim.keyboard();
    Hotkeys hotkeys{sim.input()};
    std::vector<std::string> ran;

    std::function<void()> action(std::string name) {
        // The name is captured by value, because the parameter is gone by the time the action
        // runs.
        return [this, name] { ran.push_back(name); };
    }

    // The flags are set before the key, since the combination is matched at the key press. They
    // are cleared afterwards so that no modifier leaks into the next press.
    void press(EventFlags flags, KeyCode key) {
        keyboard.setFlags(flags);
        keyboard.pressKey(key);
        keyboard.setFlags(0);
    }

    std::vector<KeyCode> registeredKeys() const {
        std::vector<KeyCode> keys;
        for (const SimHotKey& hotKey : keyboard.registrations()) {
            keys.push_back(hotKey.keyCode);
        }
        return keys;
    }
};

TEST_F(HotkeysTest, InstallsOneHandlerAndRunsTheBoundAction) {
    EXPECT_EQ(keyboard.pressedHandlerCount(), 1u);
    ASSERT_TRUE(hotkeys.bind(1, merge, action("merge")));
    ASSERT_TRUE(hotkeys.bind(2, layout, action("layout")));

    ASSERT_EQ(keyboard.registrations().size(), 2u);
    const SimHotKey first = keyboard.registrations().front();
    EXPECT_EQ(first.keyCode, keycode::g);
    EXPECT_EQ(first.modifiers, 0x1800u);
    EXPECT_EQ(first.id, (HotKeyId{0x5645534B, 1}));
    // The component keeps the reference the keyboard returned for each id, which it needs to
    // unregister later.
    EXPECT_EQ(hotkeys.refs().at(1), first.ref);

    press(controlOption, keycode::l);
    press(controlOption, keycode::g);
    press(eventflag::control, keycode::g); // not the combination
    // Actions run in the order of the presses, not of the bindings. The press with control alone
    // adds nothing.
    EXPECT_EQ(ran, (std::vector<std::string>{"layout", "merge"}));
}

TEST_F(HotkeysTest, RegisterNeedsABindingAndIsDoneOnce) {
    // Without a binding the call fails before it reaches the keyboard, so no call is recorded.
    EXPECT_FALSE(hotkeys.registerBinding(3));
    EXPECT_TRUE(keyboard.hotKeyCalls().empty());

    // Stored directly instead of through bind, which would register it as well and leave nothing
    // for the next line to test.
    hotkeys.bindings[3] = {merge, action("merge")};
    EXPECT_TRUE(hotkeys.registerBinding(3));
    EXPECT_TRUE(hotkeys.registerBinding(3)) << "already registered";
    EXPECT_EQ(keyboard.hotKeyCalls().size(), 1u);
}

TEST_F(HotkeysTest, BindingAnIdAgainReplacesItsRegistration) {
    hotkeys.bind(1, merge, action("merge"));
    // Drops the first registration from the log, so it shows only what binding again does.
    keyboard.clearHotKeyCalls();
    ASSERT_TRUE(hotkeys.bind(1, other, action("merge again")));

    const HotKeyId id{Hotkeys::signature, 1};
    // The order matters: the old combination is released before the new one is registered under
    // the same id.
    EXPECT_EQ(keyboard.hotKeyCalls(),
              (std::vector<SimHotKeyCall>{
                  {SimHotKeyCall::Kind::unregistered, keycode::g, 0x1800, id},
                  {SimHotKeyCall::Kind::registered, keycode::k, hotkeymod::command, id}}));
    EXPECT_EQ(registeredKeys(), std::vector<KeyCode>{keycode::k});

    press(controlOption, keycode::g);
    press(eventflag::command, keycode::k);
    EXPECT_EQ(ran, std::vector<std::string>{"merge again"});
}

// The old registration is already gone when the new one is refused, so neither combination works
// afterwards. The caller has to bind a shortcut again to get a working key.
TEST_F(HotkeysTest, CombinationHeldByAnotherApplicationIsRefused) {
    hotkeys.bind(1, merge, action("merge"));
    keyboard.takeCombination(other.keyCode, other.modifiers);

    EXPECT_FALSE(hotkeys.bind(1, other, action("merge")));
    EXPECT_FALSE(hotkeys.refs().contains(1));
    EXPECT_EQ(hotkeys.bindings.at(1).shortcut, other) << "the binding is kept, unregistered";
    EXPECT_TRUE(keyboard.registrations().empty());

    // The owner's recovery: bind the previous shortcut again.
    EXPECT_TRUE(hotkeys.bind(1, merge, action("merge")));
    press(controlOption, keycode::g);
    EXPECT_EQ(ran, std::vector<std::string>{"merge"});
}

TEST_F(HotkeysTest, UnregisterKeepsTheBinding) {
    hotkeys.bind(4, merge, action("up"));
    hotkeys.unregister(4);
    // Unregistering twice, or an id that was never bound, does nothing.
    hotkeys.unregister(4);
    hotkeys.unregister(9);
    EXPECT_TRUE(keyboard.registrations().empty());
    // The binding outlives its registration, so the id can be registered again without supplying
    // the action a second time.
    EXPECT_TRUE(hotkeys.bindings.contains(4));
    press(controlOption, keycode::g);
    EXPECT_TRUE(ran.empty());
}

// Suspending drops the registrations but keeps the bindings, and resuming registers from the
// bindings as they are then. A shortcut edited in between takes effect without a call to bind.
TEST_F(HotkeysTest, SuspendUnregistersEverythingAndResumeRegistersTheCurrentShortcuts) {
    hotkeys.bind(1, merge, action("merge"));
    hotkeys.bind(2, layout, action("layout"));
    hotkeys.suspend(true);
    EXPECT_TRUE(keyboard.registrations().empty());
    EXPECT_TRUE(hotkeys.refs().empty());
    EXPECT_EQ(hotkeys.bindings.size(), 2u);
    press(controlOption, keycode::g);
    EXPECT_TRUE(ran.empty()) << "a suspended combination reaches other applications";

    // Changed while nothing is registered, so there is no old registration to replace.
    hotkeys.bindings.at(2).shortcut = other;
    hotkeys.suspend(false);
    EXPECT_EQ(registeredKeys(), (std::vector<KeyCode>{keycode::g, keycode::k}));
    press(eventflag::command, keycode::k);
    EXPECT_EQ(ran, std::vector<std::string>{"layout"});
}

TEST_F(HotkeysTest, PressesOfUnknownIdsAreIgnored) {
    // The combination is registered, but with no action behind it. The press must be ignored, as
    // calling an empty std::function throws.
    hotkeys.bind(1, merge, nullptr);
    press(controlOption, keycode::g);
    EXPECT_TRUE(ran.empty());
}

TEST(Hotkeys, DestroyingRemovesTheHandlerAndEveryRegistration) {
    sim::SimPlatform sim;
    {
        Hotkeys hotkeys(sim.input());
        hotkeys.bind(1, merge, [] {});
        hotkeys.bind(2, layout, [] {});
    }
    EXPECT_TRUE(sim.keyboard().registrations().empty());
    EXPECT_EQ(sim.keyboard().pressedHandlerCount(), 0u);
}

} // namespace
} // namespace vesk
