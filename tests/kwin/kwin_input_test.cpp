// Hot keys and the Meta tap on a real headless KWin, with real key presses through fake input;
// the key table and the configuration edits they rest on.
#include "kwin/kwin_session.h"
#include "platform/kwin/config_entry.h"
#include "platform/kwin/key_sequences.h"
#include "platform/kwin/kwin_input.h"
#include "platform/kwin/local_monitors.h"
#include "platform/sim/sim_dispatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using kwin::configEntry;
using kwin::InputNames;
using kwin::KWinInput;
using kwin::ModifierTapFiles;
using kwin::withConfigEntry;
using test::KWinSession;
using test::waitFor;

// Qt's modifier bits and keys, as kglobalaccel stores them.
constexpr int ctrl = 0x04000000;
constexpr int alt = 0x08000000;
constexpr int shift = 0x02000000;
constexpr int meta = 0x10000000;

// qtKeyOf joins two parts with OR: Qt's modifier bits and Qt's key number. Control+option+G is
// 0x04000000 | 0x08000000 | 0x47 = 0x0C000047, the letter standing as its upper-case code. Keys
// that type nothing get Qt's numbers from 0x01000000 up, which leave the modifier bits alone.
TEST(KWinKeySequences, StoredKeysBecomeQtKeys) {
    struct Case {
        KeyCode code;
        HotKeyModifiers modifiers;
        // Empty where the key code has no Qt key. The case with 0x7F shows that a valid modifier
        // does not rescue an unknown code.
        std::optional<int> expected;
    };
    const Case cases[] = {
        {keycode::g, hotkeymod::control | hotkeymod::option, ctrl | alt | 0x47},
        {keycode::upArrow, hotkeymod::control | hotkeymod::option, ctrl | alt | 0x01000013},
        {keycode::downArrow, 0, 0x01000015},
        {keycode::f12, hotkeymod::command | hotkeymod::shift, meta | shift | 0x0100003b},
        {keycode::deleteKey, hotkeymod::command, meta | 0x01000003}, // backspace
        {keycode::forwardDelete, hotkeymod::command, meta | 0x01000007},
        {keycode::grave, hotkeymod::option, alt | 0x60},
        {0x7F, hotkeymod::control, std::nullopt}, // no key of the table
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kwin::qtKeyOf(c.code, c.modifiers), c.expected) << "key code " << c.code;
    }
}

// localKeyEvent goes the other way, from a Qt key event to what a monitor receives. A plain key
// gives an event on its press alone; a modifier gives flagsChanged on press and on release, with
// the flags as they stand after the change.
TEST(KWinKeySequences, QtKeyEventsBecomeMonitorEvents) {
    struct Case {
        const char* name;
        int key;
        int modifiers;
        bool press;
        // Empty means that no monitor event comes of it, as for the release of a letter or a key
        // outside the table.
        std::optional<MonitorEvent> expected;
    };
    using Type = MonitorEventType;
    const EventFlags controlOption = eventflag::control | eventflag::option;
    const Case cases[] = {
        {"a letter", 'A', ctrl | alt, true,
         MonitorEvent{Type::keyDown, keycode::a, controlOption, "a"}},
        {"its release", 'A', ctrl | alt, false, std::nullopt},
        {"a shifted digit: its key", '!', shift | ctrl, true,
         MonitorEvent{Type::keyDown, keycode::digit1, eventflag::shift | eventflag::control, "1"}},
        {"an arrow types nothing", 0x01000013, ctrl | alt, true,
         MonitorEvent{Type::keyDown, keycode::upArrow, controlOption, std::nullopt}},
        {"return types its control character", 0x01000004, 0, true,
         MonitorEvent{Type::keyDown, keycode::returnKey, 0, "\r"}},
        {"Meta is command and fn", 'K', meta, true,
         MonitorEvent{Type::keyDown, keycode::k, eventflag::command | eventflag::fn, "k"}},
        {"a modifier pressed", 0x01000021, ctrl, true,
         MonitorEvent{Type::flagsChanged, 0, eventflag::control, std::nullopt}},
        {"a modifier released", 0x01000021, 0, false,
         MonitorEvent{Type::flagsChanged, 0, 0, std::nullopt}},
        {"a key outside the table", 0x01000060, 0, true, std::nullopt}, // Print
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kwin::localKeyEvent(c.key, c.modifiers, c.press), c.expected) << c.name;
    }
}

// "Meta" stands in two groups of the text on purpose: an edit or a lookup that ignored the group
// headers would hit the one under [Desktops] first. The [Tiling] group behind the edited one shows
// that the rest of the file comes through unchanged.
TEST(KWinConfigEntry, EditsOneKeyOfOneGroup) {
    const std::string text = "[Desktops]\nNumber=2\nMeta=keep\n\n[ModifierOnlyShortcuts]\n"
                             "Meta=org.kde.plasmashell,/PlasmaShell,org.kde.PlasmaShell,x\n"
                             "Alt=a\n\n[Tiling]\npadding=4\n";
    EXPECT_EQ(configEntry(text, "ModifierOnlyShortcuts", "Meta"),
              "org.kde.plasmashell,/PlasmaShell,org.kde.PlasmaShell,x");
    EXPECT_EQ(configEntry(text, "Desktops", "Meta"), "keep");
    EXPECT_EQ(configEntry(text, "ModifierOnlyShortcuts", "Shift"), std::nullopt);
    EXPECT_EQ(configEntry(text, "Missing", "Meta"), std::nullopt);

    struct Case {
        const char* name;
        std::string text;
        // The new value, or nullopt to take the entry out.
        std::optional<std::string> value;
        std::string expected;
    };
    const Case cases[] = {
        {"replaced in place", text, "ours",
         "[Desktops]\nNumber=2\nMeta=keep\n\n[ModifierOnlyShortcuts]\nMeta=ours\nAlt=a\n\n"
         "[Tiling]\npadding=4\n"},
        {"removed", text, std::nullopt,
         "[Desktops]\nNumber=2\nMeta=keep\n\n[ModifierOnlyShortcuts]\nAlt=a\n\n[Tiling]\n"
         "padding=4\n"},
        {"added to its group, before the blank line", "[ModifierOnlyShortcuts]\nAlt=a\n\n[X]\n",
         "ours", "[ModifierOnlyShortcuts]\nAlt=a\nMeta=ours\n\n[X]\n"},
        {"added with its group", "[Desktops]\nNumber=1\n", "ours",
         "[Desktops]\nNumber=1\n\n[ModifierOnlyShortcuts]\nMeta=ours\n"},
        {"an empty file", "", "ours", "[ModifierOnlyShortcuts]\nMeta=ours\n"},
        {"nothing to remove", "[Desktops]\nNumber=1\n", std::nullopt, "[Desktops]\nNumber=1\n"},
        {"a repeated key kept once", "[ModifierOnlyShortcuts]\nMeta=a\nMeta=b\n", "ours",
         "[ModifierOnlyShortcuts]\nMeta=ours\n"},
    };
    for (const Case& c : cases) {
        const std::string edited =
            withConfigEntry(c.text, "ModifierOnlyShortcuts", "Meta", c.value);
        EXPECT_EQ(edited, c.expected) << c.name;
        // Reading the result back ties both functions together: configEntry has to return just
        // what was written, and nullopt after a removal.
        EXPECT_EQ(configEntry(edited, "ModifierOnlyShortcuts", "Meta"), c.value) << c.name;
    }
}

// QCoreApplication keeps referring to argc and argv for as long as it lives, so they are static
// rather than locals of this call.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "kwin_tests";
    static char* argv[] = {name, nullptr};
    // SetUp calls this for each test, but a process may have one application object, so later
    // calls find the first one and do nothing.
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv); // kept to the end: Qt's globals outlive the tests
    }
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Evdev key codes for the fake presses.
std::vector<std::string> ctrlAlt(const std::string& key) {
    // "+" presses and "-" releases. The modifiers go down before the key and come up after it, in
    // reverse: ctrlAlt("34") is +29 +56 +34 -34 -56 -29. A key left down here would still be held
    // in the next sequence.
    return {"+29", "+56", "+" + key, "-" + key, "-56", "-29"};
}
const std::string keyG = "34";
const std::string keyL = "38";
const std::string keyU = "22";
const std::string keyJ = "36";
const std::vector<std::string> metaTap{"+125", "-125"};

// Each test gets a bus, a KWin and a KWinInput of its own, so no hot key or configuration edit
// passes from one test to the next. Reported ids gather in ids_, which press() empties, fills and
// returns.
class KWinInputTest : public ::testing::Test {
protected:
    // The session comes first because its constructor points DBUS_SESSION_BUS_ADDRESS at the
    // private bus, before KWinInput is started. A machine without the needed programs skips the
    // test; a session that fails in another way fails it.
    void SetUp() override {
        ensureApplication();
        session_ = std::make_unique<KWinSession>();
        if (session_->unavailable()) {
            GTEST_SKIP() << session_->error();
        }
        ASSERT_TRUE(session_->ready()) << session_->error();
        input_ = std::make_unique<KWinInput>(dispatch_);
        std::string error;
        ASSERT_TRUE(input_->start(error)) << error;
        pressed_ = input_->installPressedHandler([this](HotKeyId id) { ids_.push_back(id.id); });
    }

    // Teardown runs against the order of SetUp: the handler, which captures this fixture, is
    // cancelled first, then the input goes while the bus and KWin are still there for it. It also
    // runs after a skip, when input_ is still null.
    void TearDown() override {
        pressed_.cancel();
        input_.reset();
        session_.reset();
    }

    /// Presses the keys and returns the hot-key ids reported once at least `count` came.
    std::vector<std::uint32_t> press(const std::vector<std::string>& steps, std::size_t count = 1) {
        // Ids of an earlier sequence are dropped, so the result holds what came since this call.
        ids_.clear();
        EXPECT_TRUE(session_->press(steps));
        // Each poll first runs dispatch_ until it is idle, so that work queued there can add its
        // ids before they are counted. A timeout is not reported here: the ids that did come are
        // returned and the caller's comparison fails. Waiting ends as soon as `count` is reached,
        // so a surplus id that comes later is missed.
        waitFor([&] {
            dispatch_.runUntilIdle();
            return ids_.size() >= count;
        });
        return ids_;
    }

    // The first value is the same for all ids of these tests; the second tells them apart and is
    // what the handlers record.
    HotKeyId id(std::uint32_t n) const { return {0x5645534B, n}; }

    // kwinrc is the very file the session wrote for its KWin, under the directory XDG_CONFIG_HOME
    // names. The saved binding goes into the runtime directory, apart from the configuration.
    ModifierTapFiles tapFiles() const {
        return {session_->directory() / "config" / "kwinrc",
                session_->runtime() / "vesk" / "kwin-meta-tap"};
    }

    // Declared first and so destroyed last: KWinInput is constructed on this dispatch, which has
    // to outlive it.
    sim::SimDispatch dispatch_;
    std::unique_ptr<KWinSession> session_;
    std::unique_ptr<KWinInput> input_;
    Subscription pressed_;
    std::vector<std::uint32_t> ids_;
};

// Covers the life of a binding: two hot keys side by side, one moved to another key under its old
// id, and a key used again under a new id. A global monitor listens as well, to show that a press
// taken as a hot key still reaches it.
TEST_F(KWinInputTest, HotKeysFireOnRealPressesAndRebindToNewKeys) {
    const HotKeyModifiers controlOption = hotkeymod::control | hotkeymod::option;
    std::vector<MonitorEvent> keyDowns;
    Subscription monitor = input_->addGlobalMonitor(
        eventmask::keyDown, [&](const MonitorEvent& event) { keyDowns.push_back(event); });

    auto merge = input_->registerHotKey(keycode::g, controlOption, id(1));
    auto layout = input_->registerHotKey(keycode::l, controlOption, id(2));
    // Asserted, not expected, because both results are dereferenced further down.
    ASSERT_TRUE(merge && layout);
    EXPECT_EQ(press(ctrlAlt(keyG)), std::vector<std::uint32_t>{1});
    // One event for the whole sequence: the monitor asks for key downs, so neither the modifiers
    // nor the release of G adds another.
    ASSERT_EQ(keyDowns.size(), 1u);
    EXPECT_EQ(keyDowns[0].keyCode, keycode::g);
    EXPECT_EQ(keyDowns[0].modifierFlags, eventflag::control | eventflag::option);

    // A recorded shortcut: the old key is let go, the new one fires the same id.
    input_->unregisterHotKey(*merge);
    auto rebound = input_->registerHotKey(keycode::u, controlOption, id(1));
    ASSERT_TRUE(rebound);
    // G, pressed first, would report 1 before L's 2.
    std::vector<std::string> both = ctrlAlt(keyG);
    for (const std::string& step : ctrlAlt(keyL)) {
        both.push_back(step);
    }
    EXPECT_EQ(press(both), std::vector<std::uint32_t>{2});
    EXPECT_EQ(press(ctrlAlt(keyU)), std::vector<std::uint32_t>{1});

    // Gone with the service: a new one starts without this one's keys.
    input_->unregisterHotKey(*rebound);
    input_->unregisterHotKey(*layout);
    input_->unregisterHotKey(HotKeyRef{999}); // unknown: ignored
    // The same combination as before under another id. Getting 3 and not 1 below shows that the
    // earlier registration is really gone.
    auto again = input_->registerHotKey(keycode::u, controlOption, id(3));
    ASSERT_TRUE(again);
    EXPECT_EQ(press(ctrlAlt(keyU)), std::vector<std::uint32_t>{3});
}

TEST_F(KWinInputTest, ACombinationHeldElsewhereIsRefusedUntilReleased) {
    const HotKeyModifiers controlOption = hotkeymod::control | hotkeymod::option;
    // A second instance in the same process needs its own bus name and its own component name, or
    // the two would be one to the bus and to the hot-key service.
    auto other = std::make_unique<KWinInput>(
        dispatch_, InputNames{"com.halvorin.vesk.KWinInputOther", "vesk_other"});
    std::string error;
    ASSERT_TRUE(other->start(error)) << error;
    std::vector<std::uint32_t> otherIds;
    Subscription otherPressed =
        other->installPressedHandler([&](HotKeyId id) { otherIds.push_back(id.id); });
    auto held = other->registerHotKey(keycode::j, controlOption, id(7));
    ASSERT_TRUE(held);

    EXPECT_FALSE(input_->registerHotKey(keycode::j, controlOption, id(1)));
    EXPECT_FALSE(input_->registerHotKey(0x7F, controlOption, id(1))); // no such key
    session_->press(ctrlAlt(keyJ));
    // press() watches ids_, which belongs to input_, so the other instance's ids are awaited here
    // by hand.
    waitFor([&] {
        dispatch_.runUntilIdle();
        return !otherIds.empty();
    });
    // The refused registration left the holder's binding intact: the press still arrives as 7.
    EXPECT_EQ(otherIds, std::vector<std::uint32_t>{7});

    other->unregisterHotKey(*held);
    ASSERT_TRUE(input_->registerHotKey(keycode::j, controlOption, id(1)));
    EXPECT_EQ(press(ctrlAlt(keyJ)), std::vector<std::uint32_t>{1});
    // An instance that ends takes its keys with it.
    ASSERT_TRUE(other->registerHotKey(keycode::g, controlOption, id(8)));
    // The handler refers to the local otherIds, so it is cancelled before its instance is
    // destroyed.
    otherPressed.cancel();
    other.reset();
    EXPECT_TRUE(input_->registerHotKey(keycode::g, controlOption, id(2)));
}

TEST_F(KWinInputTest, KeysACrashedInstanceLeftAreTakenBack) {
    // What a crashed instance leaves: an action of the component that still holds its key.
    input_.reset();
    // A connection under its own name, to the private bus whose address the session put into the
    // environment. It plays the crashed instance without any KWinInput to tidy up after it.
    QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("vesk-test-accel"));
    auto accel = [&](const char* method, const QList<QVariant>& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
            QStringLiteral("org.kde.KGlobalAccel"), QLatin1String(method));
        call.setArguments(arguments);
        return bus.call(call);
    };
    // The four strings by which kglobalaccel knows an action: the component's name, the action's
    // name, then both again as shown to the user. The component matches the one the new instance
    // has to clear.
    const QStringList left{QStringLiteral("vesk"), QStringLiteral("hotkey-9"),
                           QStringLiteral("Vesk"), QStringLiteral("hotkey-9")};
    accel("doRegister", {left});
    // Qt can marshal a list of int as a D-Bus argument only once the type is registered, so this
    // precedes the call that sends it.
    qDBusRegisterMetaType<QList<int>>();
    // The key sent is 0x0C000047, control+option+G, the combination that is registered again
    // below.
    const QDBusMessage held =
        accel("setShortcut", {left, QVariant::fromValue(QList<int>{ctrl | alt | 0x47}), 6U});
    ASSERT_EQ(held.type(), QDBusMessage::ReplyMessage) << held.errorMessage().toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("vesk-test-accel"));

    input_ = std::make_unique<KWinInput>(dispatch_);
    std::string error;
    ASSERT_TRUE(input_->start(error)) << error;
    pressed_ = input_->installPressedHandler([this](HotKeyId id) { ids_.push_back(id.id); });
    ASSERT_TRUE(input_->registerHotKey(keycode::g, hotkeymod::control | hotkeymod::option, id(1)));
    EXPECT_EQ(press(ctrlAlt(keyG)), std::vector<std::uint32_t>{1});
}

TEST_F(KWinInputTest, OwnWindowsKeysReachLocalMonitorsFirst) {
    auto& client = session_->spawn({VESK_KWIN_MONITOR_CLIENT});
    // Key presses go to the focused window, so nothing is pressed before the client reports its
    // focus.
    ASSERT_TRUE(waitFor([&] {
        return session_->output(client).find("focused") != std::string::npos;
    })) << session_->output(client);
    // A hot key is KWin's: the window never sees it, until it is unregistered (hot keys are
    // suspended while a shortcut is recorded).
    const std::string flags = std::to_string(eventflag::control | eventflag::option);
    auto hotKey = input_->registerHotKey(keycode::a, hotkeymod::control | hotkeymod::option, id(4));
    ASSERT_TRUE(hotKey);
    EXPECT_EQ(press(ctrlAlt("30")), std::vector<std::uint32_t>{4});
    // The client's lines read type, key code, flags, characters. This one would be a key down (10)
    // of key code 0 with control and option, typing "a".
    EXPECT_EQ(session_->output(client).find("10 0 " + flags + " a\n"), std::string::npos);
    input_->unregisterHotKey(*hotKey);

    // control+option+A (a recording), then D, which the monitor drops, then E.
    std::vector<std::string> steps = ctrlAlt("30");
    for (const char* step : {"+32", "-32", "+18", "-18"}) {
        steps.push_back(step);
    }
    ASSERT_TRUE(session_->press(steps));
    // E is the last key pressed and the window's line comes after the monitor's, so once it is
    // there the output of the earlier keys is there too. That makes the missing "window-key d"
    // below a real absence and not a late line.
    ASSERT_TRUE(waitFor([&] {
        return session_->output(client).find("window-key e") != std::string::npos;
    })) << session_->output(client);
    const std::string out = session_->output(client);
    // Once: the press while it was a hot key never reached the window.
    const std::string keyA = "10 0 " + flags + " a\n";
    ASSERT_NE(out.find(keyA), std::string::npos) << out;
    // The second search starts one character behind the first hit, so it finds a repetition and
    // not the same line again.
    EXPECT_EQ(out.find(keyA, out.find(keyA) + 1), std::string::npos) << out;
    EXPECT_NE(out.find("12 0 " + std::to_string(eventflag::control) + " \n"), std::string::npos)
        << out; // the control key pressed
    EXPECT_NE(out.find("10 2 0 d\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("window-key d"), std::string::npos) << out;
    // The monitor saw the key before the window did.
    EXPECT_LT(out.find("10 14 0 e\n"), out.find("window-key e")) << out;
}

// Follows one binding through its whole life: the user's launcher entry is replaced when taps
// start, the taps toggle fn, and the entry returns on a normal end, after a crash, and as no entry
// at all when the saved copy is lost.
TEST_F(KWinInputTest, MetaTapsToggleFnAndTheBindingIsGivenBack) {
    const ModifierTapFiles files = tapFiles();
    const std::string launcher = "org.kde.plasmashell,/PlasmaShell,org.kde.PlasmaShell,"
                                 "activateLauncherMenu";
    {
        // Appended to the kwinrc the session already wrote, and before taps start, so that
        // startModifierTaps finds a user's binding to put aside. The block closes the stream,
        // which flushes it.
        std::ofstream out(files.kwinrc, std::ios::app);
        out << "\n[ModifierOnlyShortcuts]\nMeta=" << launcher << "\n";
    }
    std::vector<EventFlags> flags;
    Subscription monitor =
        input_->addGlobalMonitor(eventmask::flagsChanged, [&](const MonitorEvent& event) {
            EXPECT_EQ(event.type, MonitorEventType::flagsChanged);
            flags.push_back(event.modifierFlags);
        });
    std::string error;
    ASSERT_TRUE(input_->startModifierTaps(files, error)) << error;
    // The counterpart of press() for modifier events: it empties flags, sends the steps and
    // returns what the monitor saw once `count` events came or the wait ran out.
    auto tapsAfter = [&](const std::vector<std::string>& steps, std::size_t count) {
        flags.clear();
        EXPECT_TRUE(session_->press(steps));
        waitFor([&] {
            dispatch_.runUntilIdle();
            return flags.size() >= count;
        });
        return flags;
    };

    // KWin reads its configuration again a moment after it is asked (a timer of its own):
    // taps before that reach the launcher binding.
    const bool bound = waitFor([&] {
        // The tap is repeated until one arrives, with up to a second for each. Stopping at the
        // first that does leaves fn toggled on exactly once, which the steps below build on.
        session_->press(metaTap);
        return waitFor(
            [&] {
                dispatch_.runUntilIdle();
                return !flags.empty();
            },
            std::chrono::seconds(1));
    });
    ASSERT_TRUE(bound);
    EXPECT_EQ(flags, std::vector<EventFlags>{eventflag::fn});
    // Meta with another key is no tap: the next tap is the one that lets fn go.
    std::vector<std::string> steps{"+125", "+30", "-30", "-125", "+125", "-125"};
    EXPECT_EQ(tapsAfter(steps, 1), std::vector<EventFlags>{0});

    // A hot-key press while fn is toggled on ends it, as a typed key ends a hold.
    ASSERT_TRUE(input_->registerHotKey(keycode::g, hotkeymod::control | hotkeymod::option, id(1)));
    EXPECT_EQ(tapsAfter(metaTap, 1), std::vector<EventFlags>{eventflag::fn});
    EXPECT_EQ(press(ctrlAlt(keyG)), std::vector<std::uint32_t>{1});
    // fn comes on again instead of going off, so the hot-key press between the two taps had
    // already ended the toggle.
    EXPECT_EQ(tapsAfter(metaTap, 1), std::vector<EventFlags>{eventflag::fn});

    // What a crash leaves: our binding in kwinrc, the user's kept beside it.
    const std::string crashedConfig = readFile(files.kwinrc);
    const std::string crashedPrevious = readFile(files.previous);
    EXPECT_NE(configEntry(crashedConfig, "ModifierOnlyShortcuts", "Meta"), launcher);

    monitor.cancel();
    // Destroying the input is the normal end: it has to put the launcher back into kwinrc and
    // remove the saved copy.
    input_.reset();
    EXPECT_EQ(configEntry(readFile(files.kwinrc), "ModifierOnlyShortcuts", "Meta"), launcher);
    EXPECT_FALSE(std::filesystem::exists(files.previous));

    // Both files are put back as they were while taps ran. The streams are temporaries, closed at
    // the end of their statements, so the text is on disk before restoreModifierTaps reads it.
    std::ofstream(files.kwinrc, std::ios::trunc) << crashedConfig;
    std::ofstream(files.previous, std::ios::trunc) << crashedPrevious;
    KWinInput::restoreModifierTaps(files);
    EXPECT_EQ(configEntry(readFile(files.kwinrc), "ModifierOnlyShortcuts", "Meta"), launcher);
    EXPECT_FALSE(std::filesystem::exists(files.previous));

    // Ours left in kwinrc with the user's binding lost: KWin's default comes back.
    std::ofstream(files.kwinrc, std::ios::trunc) << crashedConfig;
    {
        // The saved copy is gone by now, so this instance finds the program's own binding with
        // nothing beside it. The inner scope makes its destructor run before the check.
        KWinInput later(dispatch_);
        ASSERT_TRUE(later.start(error)) << error;
        ASSERT_TRUE(later.startModifierTaps(files, error)) << error;
    }
    EXPECT_EQ(configEntry(readFile(files.kwinrc), "ModifierOnlyShortcuts", "Meta"), std::nullopt);
}

} // namespace
} // namespace vesk
