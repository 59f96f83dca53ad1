// The settings actions and the preferences they store, the panel's opening state, the update
// notes and the icon, shortcut changes and recording through the delegate.
#include "app_fixture.h"
#include "overlays/status_icon.h"
#include "support/controller_probe.h"

#include <fstream>

namespace vesk {
namespace {

// Drives the settings model the way the panel would and checks what reaches the delegate, the
// controller, the stored defaults and the simulated system. SetUp() opens its windows before
// launch(), so the merge and split tests start with two cards. Launching also leaves an update
// request unanswered, and since feed() answers the oldest one, a test that makes its own check
// must first answer the launch's. Work is partly deferred, so many tests call settle() between an
// action and its checks.
class SettingsActionsTest : public AppTest {
protected:
    void SetUp() override {
        a = open(editor, "A");
        b = open(browser, "B");
        launch();
        pastQuiet();
    }
    SettingsModel& model() { return delegate->settings.model; }
    /// The feed answers the oldest request.
    void feed(std::optional<std::string> data) {
        // Needs a pending request, so each use also proves that a check was sent. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(shell.urlLoader().respond(std::move(data)));
        settle();
    }
    // The version goes in twice, as the version and as the end of the url, so each release has an
    // address of its own that a test can recognise.
    static std::string feedOf(const std::string& version) {
        return R"({"version": ")" + version + R"(", "url": "https://halvorin.com/v/)" + version +
               R"("})";
    }
    std::string iconDescription() {
        // std::get throws when the icon is not a TemplateImage, so an icon of another kind fails
        // the test instead of giving an empty text.
        return std::get<TemplateImage>(*item().image()).accessibilityDescription;
    }
};

TEST_F(SettingsActionsTest, EachActionStoresItsPreferenceWithItsType) {
    sim.trackpad().setDevices(std::vector<TouchDevice>{TouchDevice{7}});
    model().choose(GestureChoice::option);
    EXPECT_EQ(sim.defaults().value("gesture"), Value("option"));
    EXPECT_EQ(delegate->gesture.modifier(), eventflag::option);
    model().choose(GestureChoice::off);
    EXPECT_EQ(sim.defaults().value("gesture"), Value("off"));
    // Off is stored as a word like the other choices, but in the running gesture it becomes no
    // modifier at all, both in the delegate and in the trackpad.
    EXPECT_EQ(delegate->gesture.modifier(), std::nullopt);
    EXPECT_EQ(sim.trackpad().tapGestureModifier(), std::nullopt);

    model().setThreeFingers(true);
    EXPECT_EQ(sim.defaults().value("threeFingers"), Value(true));
    EXPECT_TRUE(delegate->threeFingers.started());
    model().setThreeFingers(false);
    EXPECT_FALSE(delegate->threeFingers.started());

    model().setReversed(true);
    EXPECT_EQ(sim.defaults().value("reverseDirection"), Value(true));
    model().setHaptics(false);
    EXPECT_EQ(sim.defaults().value("haptics"), Value(false));
    EXPECT_FALSE(delegate->hapticsOn);

    // The gap 10.5 is rounded to 11 and the margin 200 is limited to 120. The store gets the
    // rounded gap, not the number passed in, and keeps it as a floating-point value.
    model().setSpacing(10.5, 200, 4);
    EXPECT_EQ(controller().gap(), 11);
    EXPECT_EQ(controller().margin(), 120);
    EXPECT_EQ(sim.defaults().value("gap"), Value(11.0));
    EXPECT_EQ(sim.defaults().value("marginY"), Value(4.0));

    model().setAutoUpdate(false);
    EXPECT_EQ(sim.defaults().value("checkUpdates"), Value(false));
    EXPECT_FALSE(delegate->updater.automatic());
}

TEST_F(SettingsActionsTest, AutomaticUpdatesSwitchedOnCheckWhenDue) {
    ASSERT_EQ(shell.urlLoader().requests().size(), 1u); // the launch's check
    model().setAutoUpdate(true);
    EXPECT_EQ(shell.urlLoader().requests().size(), 1u); // within six hours
    sim.advance(6 * 3600);
    // The setting is already on here, so the setter must look at the due time even when the value
    // does not change.
    model().setAutoUpdate(true);
    EXPECT_EQ(shell.urlLoader().requests().size(), 2u);
    // Switched off, a check in flight still reports.
    model().setAutoUpdate(false);
    // Two requests are waiting now, and this answers the older one, from the launch. Its release
    // still has to reach the icon.
    feed(feedOf("1.5"));
    EXPECT_EQ(iconDescription(), "Vesk: yeni sürüm");
}

TEST_F(SettingsActionsTest, AUserCheckReportsItsResultOnceInTheNote) {
    // Without this answer the launch's request would stay the oldest, and the first case below
    // would feed it instead of the user's check.
    feed(feedOf("1.2")); // the launch's automatic check: no note
    EXPECT_EQ(model().updateNote, std::nullopt);

    struct Case {
        const char* name;
        std::optional<std::string> answer;
        std::string note;
        std::string icon;
    };
    // The cases share one launch and depend on their order: the third finds release 2.1, and the
    // fourth expects its icon to survive a failed check.
    const Case cases[] = {
        {"no connection", std::nullopt, "Denetlenemedi; bağlantıyı kontrol et.", "Vesk"},
        {"up to date", feedOf("1.2"), "Vesk güncel.", "Vesk"},
        {"a newer version", feedOf("2.1"), "2.1 hazır.", "Vesk: yeni sürüm"},
        {"a failure keeps the release", std::nullopt, "Denetlenemedi; bağlantıyı kontrol et.",
         "Vesk: yeni sürüm"},
    };
    for (const Case& c : cases) {
        model().checkNow();
        // The progress note is there as soon as checkNow() returns, before any answer. manualCheck
        // stays true until the answer arrives and is then cleared, so a later automatic check is
        // not reported as the user's.
        EXPECT_EQ(model().updateNote, "Denetleniyor…") << c.name;
        EXPECT_TRUE(delegate->manualCheck) << c.name;
        feed(c.answer);
        EXPECT_EQ(model().updateNote, c.note) << c.name;
        EXPECT_EQ(iconDescription(), c.icon) << c.name;
        EXPECT_FALSE(delegate->manualCheck) << c.name;
    }
    // The release found by the third case is still held after the failure in the fourth.
    EXPECT_EQ(model().update, (Release{"2.1", "https://halvorin.com/v/2.1"}));
    // The next automatic check reports nothing in the note.
    model().updateNote.reset();
    sim.advance(6 * 3600);
    // False makes this an automatic check. It finds 2.1 again, and the note emptied above must
    // stay empty.
    delegate->updater.check(false);
    feed(feedOf("2.1"));
    EXPECT_EQ(model().updateNote, std::nullopt);
}

TEST_F(SettingsActionsTest, OpeningTheReleasePageNeedsARelease) {
    // With no release known yet the action does nothing, so the list of opened addresses stays
    // empty.
    model().openUpdate();
    EXPECT_TRUE(sim.desktop().read([](const auto& s) { return s.openedURLs; }).empty());
    // This answers the launch's automatic check, so a release can be opened without the user
    // having asked for a check.
    feed(feedOf("3.0"));
    model().openUpdate();
    EXPECT_EQ(sim.desktop().read([](const auto& s) { return s.openedURLs; }),
              std::vector<std::string>{"https://halvorin.com/v/3.0"});
    model().openAccessibility();
    // The release page is already in the list, so only the last entry belongs to this action.
    EXPECT_EQ(sim.desktop().read([](const auto& s) { return s.openedURLs; }).back(),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
}

TEST_F(SettingsActionsTest, ExclusionsAreShownSortedNotInTheirOrder) {
    // Added in reverse alphabetical order, so the comparison below fails if the model merely keeps
    // the order of insertion.
    model().setExcluded("com.example.zed", true);
    model().setExcluded("com.example.alpha", true);
    EXPECT_EQ(model().excluded, (std::vector<std::string>{"com.example.alpha", "com.example.zed"}));
    EXPECT_EQ(sim.defaults().value("excludedApps").count(), 2u);
    model().setExcluded("com.example.zed", false);
    EXPECT_EQ(model().excluded, std::vector<std::string>{"com.example.alpha"});
}

TEST_F(SettingsActionsTest, ACommandTileRunsTheCommandAndRefreshesTheStatus) {
    // A marker that no real status equals: if the command did not refresh the status, it would
    // still be there. The two cards merge into one, which gives "1 / 1".
    model().status = "old";
    model().command(CardCommand::merge);
    settle();
    EXPECT_EQ(deck().cards.size(), 1u);
    EXPECT_EQ(model().status, controller().status());
    EXPECT_EQ(model().status, "Kart 1 / 1");
}

TEST_F(SettingsActionsTest, AFailingSaveShowsInThePanelUntilASaveSucceeds) {
    // A regular file where the groups file's directory should be: no save can write.
    const auto blocker = directory.path() / "blocked";
    // The temporary stream is destroyed at the end of this statement, so the file is closed and on
    // disk before the store meets it.
    std::ofstream(blocker) << "not a directory";
    ControllerProbe(controller()).store = GroupStore(blocker / "groups.json");
    // Declared before the subscription, so the counter outlives the callback that refers to it.
    int published = 0;
    const Subscription watching = model().observe([&] { ++published; });
    model().command(CardCommand::merge);
    settle();
    EXPECT_TRUE(model().saveFailed);
    EXPECT_GE(published, 1);

    // Cleared by hand, so the true value below can only come from opening the panel, not from the
    // earlier save.
    model().saveFailed = false;
    delegate->togglePanel();
    EXPECT_TRUE(model().saveFailed) << "filled again when the panel opens";

    // Removing the file leaves no directory in its place, so the next save has to create it as
    // well as write the groups.
    std::filesystem::remove(blocker);
    model().command(CardCommand::split);
    settle();
    EXPECT_FALSE(model().saveFailed);
    // Read back from disk: the split undid the merge, so two cards are stored under "0".
    EXPECT_EQ(GroupStore(blocker / "groups.json").load().at("0").size(), 2u);
}

TEST_F(SettingsActionsTest, OpeningThePanelFillsTheModelAfresh) {
    sim.defaults().set("gap", Value(12));
    // Leftovers of an earlier visit to the panel, which opening must clear.
    model().updateNote = "left over";
    model().editingShortcuts = true;
    sim.desktop().activate(editor);
    settle();
    delegate->togglePanel();
    EXPECT_TRUE(shell.settingsWindow().isVisible());
    EXPECT_EQ(shell.settingsWindow().model(), &model());
    EXPECT_EQ(model().status, controller().status());
    EXPECT_TRUE(model().running);
    EXPECT_EQ(model().updateNote, std::nullopt);
    EXPECT_FALSE(model().editingShortcuts);
    EXPECT_EQ(model().shortcuts, defaultShortcuts());
    EXPECT_EQ(model().frontApp, "com.example.editor");
    EXPECT_TRUE(model().autoUpdate);
    delegate->togglePanel();
    EXPECT_FALSE(shell.settingsWindow().isVisible());

    // This program in front: no front application.
    sim::SimApp own;
    // With the program's own pid, activating this application puts the program itself in front.
    // The click on the status item then opens the same panel as togglePanel().
    own.pid = sim.desktop().ownPid();
    own.applicationId = "com.halvorin.vesk";
    sim.desktop().addApp(own);
    sim.desktop().activate(own.pid);
    settle();
    item().click();
    EXPECT_TRUE(shell.settingsWindow().isVisible());
    EXPECT_EQ(model().frontApp, std::nullopt);
}

TEST_F(SettingsActionsTest, AShortcutChangeIsBoundStoredAndKeptOnRefusal) {
    const Shortcut commandK{keycode::k, hotkeymod::command, "K"};
    EXPECT_TRUE(model().setShortcut(CardCommand::split, commandK));
    EXPECT_EQ(delegate->shortcuts().at(CardCommand::split), commandK);
    EXPECT_EQ(readShortcuts(sim.defaults().value("shortcuts")).at(CardCommand::split), commandK);

    // Another application holds ⌘J: the old one is registered again, nothing is stored.
    sim.keyboard().takeCombination(keycode::j, hotkeymod::command);
    // Taken before the refused change, so the comparison shows that the refusal wrote nothing.
    const Value stored = sim.defaults().value("shortcuts");
    EXPECT_FALSE(
        model().setShortcut(CardCommand::split, Shortcut{keycode::j, hotkeymod::command, "J"}));
    EXPECT_EQ(sim.defaults().value("shortcuts"), stored);
    const auto registrations = sim.keyboard().registrations();
    EXPECT_TRUE(std::any_of(registrations.begin(), registrations.end(), [](const auto& r) {
        return r.keyCode == keycode::k && r.modifiers == hotkeymod::command;
    }));

    // Back to the default: stored as an empty table.
    EXPECT_TRUE(model().setShortcut(CardCommand::split, std::nullopt));
    EXPECT_EQ(sim.defaults().value("shortcuts"), storedShortcuts(defaultShortcuts()));
    EXPECT_EQ(delegate->shortcuts(), defaultShortcuts());
}

TEST_F(SettingsActionsTest, RecordingThroughThePanelWithConflictRefusalAndReset) {
    delegate->togglePanel();
    model().editingShortcuts = true;
    model().startRecording(CardCommand::merge);
    // With no hot key registered, a combination pressed while recording can reach the recorder
    // instead of running its command.
    EXPECT_TRUE(sim.keyboard().registrations().empty()) << "hot keys suspended";

    // ⌃⌥L is layout's: the recording goes on, the hot keys stay suspended.
    sim.keyboard().setFlags(eventflag::control | eventflag::option);
    // The key press carries the flags set just before it, so setFlags() has to come first.
    sim.keyboard().pressKeyInProgram(keycode::l, "l");
    EXPECT_EQ(model().shortcutNote, "⌃⌥L zaten “Düzen” için kullanılıyor; başka bir tuşa bas.");
    EXPECT_EQ(model().recording, CardCommand(CardCommand::merge));
    EXPECT_TRUE(sim.keyboard().registrations().empty());

    // Another application holds ⌘J.
    sim.keyboard().takeCombination(keycode::j, hotkeymod::command);
    sim.keyboard().setFlags(eventflag::command);
    sim.keyboard().pressKeyInProgram(keycode::j, "j");
    // A combination held by another application ends the recording with the old shortcut in place,
    // unlike a conflict with one of the program's own commands, which waits for another key.
    EXPECT_EQ(model().shortcutNote, "⌘J başka bir uygulamada kullanılıyor; eski kısayol kaldı.");
    EXPECT_EQ(model().shortcuts.at(CardCommand::merge),
              CardCommand(CardCommand::merge).defaultShortcut());
    EXPECT_EQ(sim.keyboard().registrations().size(), 5u) << "hot keys resumed";

    // A free combination.
    model().startRecording(CardCommand::merge);
    // Command is still held from the step before, so this press records ⌘M.
    sim.keyboard().pressKeyInProgram(keycode::m, "m");
    EXPECT_EQ(model().shortcutNote, std::nullopt);
    EXPECT_EQ(model().shortcuts.at(CardCommand::merge).label(), "⌘M");
    EXPECT_EQ(delegate->shortcuts().at(CardCommand::merge).label(), "⌘M");

    // Reset with layout's default taken elsewhere: layout keeps ⌃⌥L (its current one, which it
    // no longer holds after the refusal, is registered again), the others return.
    model().setShortcut(CardCommand::layout, Shortcut{keycode::p, hotkeymod::command, "P"});
    // The shortcut was set directly and not recorded, so the model's own table is brought into
    // line with the delegate's by hand.
    model().shortcuts[CardCommand::layout] = Shortcut{keycode::p, hotkeymod::command, "P"};
    // Taken only after layout has moved to ⌘P, so it is the reset that meets the refusal.
    sim.keyboard().takeCombination(keycode::l, hotkeymod::control | hotkeymod::option);
    // A marker showing that the reset clears the note, even though one default was refused.
    model().shortcutNote = "x";
    model().resetShortcuts();
    EXPECT_EQ(model().shortcuts.at(CardCommand::merge).label(), "⌃⌥G");
    // Layout stays on ⌘P, the shortcut it had just before the reset, because its default ⌃⌥L is
    // taken. The refusal does not stop merge from going back from ⌘M to ⌃⌥G.
    EXPECT_EQ(model().shortcuts.at(CardCommand::layout).label(), "⌘P");
    EXPECT_EQ(model().shortcutNote, std::nullopt);
    EXPECT_EQ(delegate->shortcuts().at(CardCommand::layout).label(), "⌘P");
    EXPECT_EQ(delegate->shortcuts().at(CardCommand::merge).label(), "⌃⌥G");
}

TEST_F(SettingsActionsTest, HidingThePanelWhileRecordingResumesTheHotKeys) {
    delegate->togglePanel();
    model().startRecording(CardCommand::down);
    EXPECT_TRUE(sim.keyboard().registrations().empty());
    // Nothing stops the recording explicitly. Hiding the panel has to end it, or the program would
    // be left without hot keys.
    sim.keyboard().clickElsewhere();
    EXPECT_FALSE(shell.settingsWindow().isVisible());
    EXPECT_EQ(sim.keyboard().registrations().size(), 5u);
}

} // namespace
} // namespace vesk
