// Event monitors on a real X server: raw key events as flag changes and key downs, the fn
// hold on the Super key, raw button presses; and the local monitor over Qt's key events.
#include "input/fn_hold.h"
#include "linux/input_fixture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <vector>

namespace vesk::test {
namespace {

// Flag changes carry key code 0 and no characters. Events are compared as a whole, so a monitor
// that filled in the modifier's own key would fail.
MonitorEvent flagsChanged(EventFlags flags) {
    return MonitorEvent{MonitorEventType::flagsChanged, 0, flags, std::nullopt};
}

MonitorEvent keyDown(KeyCode code, EventFlags flags, std::optional<std::string> characters) {
    return MonitorEvent{MonitorEventType::keyDown, code, flags, std::move(characters)};
}

// A '-' between the quotes stands for absent characters, which keeps them apart from an empty
// string.
std::string describe(const std::vector<MonitorEvent>& events) {
    std::string out;
    for (const MonitorEvent& e : events) {
        out += "{" + std::to_string(static_cast<int>(e.type)) + " key " +
               std::to_string(e.keyCode) + " flags " + std::to_string(e.modifierFlags) + " '" +
               e.charactersIgnoringModifiers.value_or("-") + "'} ";
    }
    return out;
}

class KeyMonitorTest : public InputTest {
protected:
    EventMonitors& monitors() { return backend->input().eventMonitors; }

    Subscription record(EventMask mask) {
        return monitors().addGlobalMonitor(mask,
                                           [this](const MonitorEvent& e) { heard.push_back(e); });
    }

    // Turns the loop until at least n events have come. Surplus events do not fail here; comparing
    // the whole list afterwards finds those that have arrived by then.
    bool heardCount(std::size_t n) {
        return spinUntil([&] { return heard.size() >= n; }, std::chrono::seconds(3));
    }

    std::vector<MonitorEvent> heard;
};

TEST_P(KeyMonitorTest, RawKeysBecomeFlagChangesAndKeyDowns) {
    Subscription monitor = record(eventmask::flagsChanged | eventmask::keyDown);
    ASSERT_TRUE(monitor.isActive());
    // These five steps that change something give five events: two modifiers down, g, and two
    // modifiers up. The release of g is not reported, because it changes no flag and only key
    // downs are asked for.
    xdotool({"keydown", "super", "keydown", "ctrl", "key", "g", "keyup", "super", "keyup", "ctrl"});
    // A tap of Caps Lock changes the flags once, so it gives one event: the first tap sets the
    // flag and the second clears it.
    xdotool({"key", "Caps_Lock", "key", "shift+slash", "key", "Up", "key", "Caps_Lock"});
    xdotool({"keydown", "alt", "key", "Return", "keyup", "alt", "key", "eacute"});
    const EventFlags fn = eventflag::fn;
    const EventFlags ctrl = eventflag::control;
    const EventFlags caps = eventflag::capsLock;
    // The characters leave the modifiers out: shift with the slash key is heard as "/" and not as
    // "?", with the shift told by the flags. Up types nothing, so its characters are absent.
    const std::vector<MonitorEvent> expected{
        flagsChanged(fn), // Super alone is fn, not command
        flagsChanged(fn | ctrl),
        keyDown(keycode::g, fn | ctrl, "g"),
        flagsChanged(ctrl),
        flagsChanged(0),
        flagsChanged(caps),
        flagsChanged(caps | eventflag::shift),
        keyDown(keycode::slash, caps | eventflag::shift, "/"),
        flagsChanged(caps),
        keyDown(keycode::upArrow, caps, std::nullopt),
        flagsChanged(0),
        flagsChanged(eventflag::option),
        keyDown(keycode::returnKey, eventflag::option, "\r"),
        flagsChanged(0),
        // xdotool types é on a spare keycode it maps for the moment: a key outside the table.
        keyDown(x11::KeyMonitor::unknownKeyCode, 0, "\xc3\xa9"),
    };
    ASSERT_TRUE(heardCount(expected.size())) << describe(heard);
    EXPECT_EQ(heard, expected) << describe(heard);
}

TEST_P(KeyMonitorTest, MonitorsHearOnlyTheirTypesAndStopWithTheirSubscription) {
    std::vector<MonitorEvent> keys;
    Subscription keyDowns = monitors().addGlobalMonitor(
        eventmask::keyDown, [&](const MonitorEvent& e) { keys.push_back(e); });
    Subscription flags = record(eventmask::flagsChanged);
    xdotool({"key", "ctrl+a"});
    // The two events are control going down and coming up. The key itself goes to the other
    // monitor only.
    ASSERT_TRUE(heardCount(2));
    ASSERT_TRUE(spinUntil([&] { return keys.size() == 1; }));
    EXPECT_EQ(heard,
              (std::vector<MonitorEvent>{flagsChanged(eventflag::control), flagsChanged(0)}));
    EXPECT_EQ(keys.front(), keyDown(keycode::a, eventflag::control, "a"));
    keyDowns.cancel();
    xdotool({"key", "shift+b"});
    // Shift is released after b was pressed, so once the fourth flag change is heard the key has
    // gone by as well. The unchanged count below then shows that the cancelled monitor was silent,
    // not late.
    ASSERT_TRUE(heardCount(4));
    EXPECT_EQ(keys.size(), 1u);
    // Nothing a monitor can hear: no monitor.
    EXPECT_FALSE(monitors().addGlobalMonitor(0, [](const MonitorEvent&) {}).isActive());
}

TEST_P(KeyMonitorTest, LeftAndRightPressesAreHeard) {
    Subscription monitor = record(eventmask::leftMouseDown | eventmask::rightMouseDown);
    ButtonWindow window(*probe, Rect{100, 100, 300, 200});
    Point centre = window.centre();
    // Four buttons are clicked but only 1 and 3 are left and right. The middle button and the
    // wheel click must not be reported, and control is held for the last click to show that
    // presses carry the flags.
    xdotool({"mousemove", std::to_string(static_cast<int>(centre.x)),
             std::to_string(static_cast<int>(centre.y)), "click", "1", "click", "2", "click", "4",
             "keydown", "ctrl", "click", "3", "keyup", "ctrl"});
    ASSERT_TRUE(heardCount(2));
    // Waiting for all four presses at the window shows two things: the monitor takes no click away
    // from other clients, and the unreported clicks have really happened.
    ASSERT_TRUE(spinUntil([&] { return window.presses().size() == 4; }));
    EXPECT_EQ(heard, (std::vector<MonitorEvent>{
                         {MonitorEventType::leftMouseDown, 0, 0, std::nullopt},
                         {MonitorEventType::rightMouseDown, 0, eventflag::control, std::nullopt}}));
}

TEST_P(KeyMonitorTest, SuperHeldAloneIsTheFnHold) {
    FnHold hold(backend->platform(), backend->input());
    int begins = 0;
    int ends = 0;
    hold.onBegin = [&] { ++begins; };
    hold.onEnd = [&] { ++ends; };
    hold.start();
    ASSERT_TRUE(hold.monitoring());
    Subscription monitor = record(eventmask::flagsChanged | eventmask::keyDown);

    // Held 0.3 s: the hold begins; a key press ends it.
    double pressed = backend->dispatch().now();
    xdotool({"keydown", "super"});
    // Either state is accepted, because the delay may already have passed by the time xdotool has
    // finished.
    ASSERT_TRUE(spinUntil([&] { return hold.waiting() || hold.holding(); }));
    ASSERT_TRUE(spinUntil([&] { return hold.holding(); }));
    EXPECT_GE(backend->dispatch().now() - pressed, FnHold::holdDelay);
    EXPECT_EQ(begins, 1);
    xdotool({"key", "x"});
    ASSERT_TRUE(spinUntil([&] { return !hold.holding(); }));
    EXPECT_EQ(ends, 1);
    xdotool({"keyup", "super"});
    // Waits until the release of Super has been heard; only then does the check that nothing is
    // waiting say anything about the state after it.
    ASSERT_TRUE(spinUntil([&] { return !heard.empty() && heard.back() == flagsChanged(0); }));
    EXPECT_FALSE(hold.waiting());

    // Released again, the hold ends with the release.
    xdotool({"keydown", "super"});
    ASSERT_TRUE(spinUntil([&] { return hold.holding(); }));
    xdotool({"keyup", "super"});
    ASSERT_TRUE(spinUntil([&] { return !hold.holding(); }));
    EXPECT_EQ(ends, 2);

    // Another modifier joining before the delay cancels the wait.
    heard.clear();
    // Both keys go down in one xdotool command, so that shift follows well within the delay. Two
    // separate runs could let the hold begin first.
    xdotool({"keydown", "super", "keydown", "shift"});
    ASSERT_TRUE(spinUntil([&] { return heard.size() == 2; }));
    EXPECT_FALSE(hold.waiting());
    // Shift is released first, which leaves Super as the only modifier for a moment. Once both are
    // up, no wait may be left over.
    xdotool({"keyup", "shift", "keyup", "super"});
    ASSERT_TRUE(heardCount(4));
    EXPECT_FALSE(hold.waiting());

    // With caps lock on, Super is not alone.
    xdotool({"key", "Caps_Lock", "keydown", "super"});
    // The count goes on from the four events since the list was cleared: Caps Lock is the fifth
    // and Super the sixth.
    ASSERT_TRUE(heardCount(6));
    EXPECT_EQ(heard.back(), flagsChanged(eventflag::fn | eventflag::capsLock));
    EXPECT_FALSE(hold.waiting());
    // The second tap turns Caps Lock off again, so that the server is left as it was found.
    xdotool({"keyup", "super", "key", "Caps_Lock"});
    // Still the two holds from the start of the test: neither the run with shift nor the one with
    // Caps Lock began another.
    EXPECT_EQ(begins, 2);
}

TEST_P(KeyMonitorTest, ModifiersLetGoOfDuringAHotKeyAreLetGoOf) {
    // While its hot key is down the program holds the keyboard, and the server sends it no raw
    // events: what is let go of meanwhile comes as the grab's own key events.
    HotKeyService& hotKeys = backend->input().hotKeys;
    int fired = 0;
    Subscription handler = hotKeys.installPressedHandler([&](HotKeyId) { ++fired; });
    constexpr HotKeyModifiers controlOption = hotkeymod::control | hotkeymod::option;
    ASSERT_TRUE(hotKeys.registerHotKey(keycode::l, controlOption, HotKeyId{1, 2}));
    ASSERT_TRUE(hotKeys.registerHotKey(keycode::downArrow, controlOption, HotKeyId{1, 5}));
    FnHold hold(backend->platform(), backend->input());
    hold.start();
    Subscription monitor = record(eventmask::flagsChanged);
    const std::vector<std::vector<std::string>> chords{
        {"key", "ctrl+alt+l"},
        {"key", "ctrl+alt+Down"},
        {"keydown", "ctrl", "keydown", "alt", "keydown", "l", "keyup", "ctrl", "keyup", "alt",
         "keyup", "l"},
        {"keydown", "alt", "keydown", "ctrl", "key", "l", "keyup", "alt", "keyup", "ctrl"},
    };
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const int before = fired;
        heard.clear();
        xdotool(chords[i]);
        ASSERT_TRUE(spinUntil([&] { return fired == before + 1; })) << i;
        EXPECT_TRUE(spinUntil([&] { return !heard.empty() && heard.back() == flagsChanged(0); }))
            << i << ": " << describe(heard);
        xdotool({"keydown", "super"});
        EXPECT_TRUE(spinUntil([&] { return hold.holding(); })) << i << ": " << describe(heard);
        xdotool({"keyup", "super"});
        ASSERT_TRUE(spinUntil([&] { return !hold.holding() && !hold.waiting(); })) << i;
    }
}

// The tests of this class run on a bare server and again under fluxbox, where another client
// manages the windows and may hold grabs of its own.
INSTANTIATE_TEST_SUITE_P(WindowManagers, KeyMonitorTest,
                         ::testing::Values(XSession::WindowManager::none,
                                           XSession::WindowManager::fluxbox),
                         windowManagerName);

/// A window that records the keys it receives.
class KeyWindow : public QWindow {
public:
    std::vector<int> keys;

protected:
    // Records Qt's key number and only for presses, so the release sent by the test below leaves
    // no entry.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class LocalMonitorTest : public InputTest {};

TEST_P(LocalMonitorTest, KeysOfTheProgramsWindowsAreShownAndMayBeDropped) {
    // Qt here runs off screen: the test hands the window the key events Qt's xcb plugin would
    // make, with the X keycode and state underneath.
    std::uint8_t g = keycodesOf('g').front();
    std::uint8_t super = keycodesOf(0xffeb).front();
    std::vector<MonitorEvent> seen;
    EventVerdict verdict = EventVerdict::drop;
    Subscription local = backend->input().eventMonitors.addLocalMonitor(
        eventmask::keyDown | eventmask::flagsChanged, [&](const MonitorEvent& e) {
            seen.push_back(e);
            return verdict;
        });
    ASSERT_TRUE(local.isActive());
    KeyWindow window;
    // The X keycode travels as the native scan code and the X state as the native modifiers. Qt's
    // own modifiers stay empty, so the flags the monitor reports can only come from the X state.
    auto send = [&](QEvent::Type type, int key, std::uint8_t keycode, std::uint16_t state) {
        QKeyEvent event(type, key, Qt::NoModifier, keycode, 0, state);
        QCoreApplication::sendEvent(&window, &event);
    };
    using namespace x11::mask;
    send(QEvent::KeyPress, Qt::Key_G, g, control | mod1);
    EXPECT_TRUE(window.keys.empty()) << "a dropped key never reaches the window";
    verdict = EventVerdict::pass;
    // X gives the state from before the event, so the press of Super comes with shift alone. The
    // monitor has to add the key's own bit to report shift, fn and command.
    send(QEvent::KeyPress, Qt::Key_Meta, super, shift);
    send(QEvent::KeyPress, Qt::Key_G, g, static_cast<std::uint16_t>(shift | mod4 | lock));
    // On release the state still contains Mod4, and the monitor has to take it out again, which
    // leaves shift.
    send(QEvent::KeyRelease, Qt::Key_Meta, super, static_cast<std::uint16_t>(shift | mod4));
    EXPECT_EQ(window.keys, (std::vector<int>{Qt::Key_Meta, Qt::Key_G}));
    // A local monitor reads Super as fn and command together, whereas the global monitors above
    // report fn alone.
    const EventFlags super_ = eventflag::fn | eventflag::command;
    EXPECT_EQ(seen, (std::vector<MonitorEvent>{
                        keyDown(keycode::g, eventflag::control | eventflag::option, "g"),
                        flagsChanged(eventflag::shift | super_),
                        keyDown(keycode::g, eventflag::shift | super_ | eventflag::capsLock, "g"),
                        flagsChanged(eventflag::shift)}))
        << describe(seen);
    local.cancel();
    // With the monitor cancelled the key goes straight to the window: its list grows to three
    // while the four events seen stay as they are.
    send(QEvent::KeyPress, Qt::Key_G, g, 0);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(window.keys.size(), 3u);
}

// One run without a window manager is enough, as the test hands the events to the window directly.
INSTANTIATE_TEST_SUITE_P(WindowManagers, LocalMonitorTest,
                         ::testing::Values(XSession::WindowManager::none), windowManagerName);

} // namespace
} // namespace vesk::test
