// Shortcut recording: its notes, conflicts with other commands, refusals, reset; the model's
// initial actions and its observers.
#include "settings/settings_model.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Defaults of two different commands, so that a test can offer a command its own combination or
// one that is already taken.
const Shortcut controlOptionG = CardCommand(CardCommand::merge).defaultShortcut();
const Shortcut controlOptionL = CardCommand(CardCommand::layout).defaultShortcut();
// No command has this as its default, so it passes the conflict check and reaches setShortcut.
const Shortcut commandK{40, hotkeymod::command, "K"};

/// A model bound the way the shell binds it, with a system that refuses some combinations.
class SettingsModelTest : public testing::Test {
protected:
    // The two actions write down their calls, which lets the tests check what was asked for and in
    // which order. They capture this, so the model must not be used after the fixture is gone.
    SettingsModelTest() {
        model.shortcuts = defaultShortcuts();
        model.setRecording = [this](bool on) { recordingCalls.push_back(on); };
        model.setShortcut = [this](CardCommand command, std::optional<Shortcut> shortcut) {
            // No shortcut means a return to the default, so the refusal is looked up under the
            // default's label. For layout with nullopt that is ⌃⌥L.
            const Shortcut wanted = shortcut.value_or(command.defaultShortcut());
            // Recorded before the answer is known, so bound also holds the refused attempts.
            bound.emplace_back(command, shortcut);
            return !refused.contains(wanted.label());
        };
    }

    SettingsModel model;
    std::vector<bool> recordingCalls;
    std::vector<std::pair<CardCommand, std::optional<Shortcut>>> bound;
    std::set<std::string> refused;
};

TEST_F(SettingsModelTest, StartingARecordingSuspendsTheHotKeysWithANote) {
    model.startRecording(CardCommand::layout);
    EXPECT_EQ(model.recording, CardCommand(CardCommand::layout));
    EXPECT_EQ(model.shortcutNote,
              "“Düzen” için yeni kısayola bas (⌃, ⌥ ya da ⌘ ile). Vazgeçmek için Esc.");
    EXPECT_EQ(recordingCalls, std::vector<bool>{true});
    // Another command replaces the first; the hot keys stay suspended.
    model.startRecording(CardCommand::split);
    EXPECT_EQ(model.recording, CardCommand(CardCommand::split));
    EXPECT_EQ(model.shortcutNote,
              "“Ayır” için yeni kısayola bas (⌃, ⌥ ya da ⌘ ile). Vazgeçmek için Esc.");
}

TEST_F(SettingsModelTest, ACombinationOfAnotherCommandKeepsTheRecordingGoing) {
    model.startRecording(CardCommand::merge);
    // The conflict is found in the model's own shortcuts before setShortcut is called. So nothing
    // is bound, and with the recording still going the hot keys are not resumed: there is no false
    // in recordingCalls.
    model.finishRecording(CardCommand::merge, controlOptionL);
    EXPECT_EQ(model.shortcutNote, "⌃⌥L zaten “Düzen” için kullanılıyor; başka bir tuşa bas.");
    EXPECT_EQ(model.recording, CardCommand(CardCommand::merge));
    EXPECT_TRUE(bound.empty());
    EXPECT_EQ(recordingCalls, std::vector<bool>{true});
}

TEST_F(SettingsModelTest, ItsOwnCombinationIsNoConflict) {
    model.startRecording(CardCommand::merge);
    // The command being recorded is left out of the conflict search, otherwise keeping its present
    // combination would be refused. The combination is still bound again, and the recording ends
    // normally.
    model.finishRecording(CardCommand::merge, controlOptionG);
    EXPECT_EQ(model.recording, std::nullopt);
    EXPECT_EQ(model.shortcutNote, std::nullopt);
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].second, controlOptionG);
    EXPECT_EQ(recordingCalls, (std::vector<bool>{true, false}));
}

TEST_F(SettingsModelTest, AnAcceptedCombinationIsShownAndTheNoteCleared) {
    model.startRecording(CardCommand::split);
    model.finishRecording(CardCommand::split, commandK);
    // The shown shortcut changes because setShortcut returned true. Compare the refusal in the
    // next test, where the map keeps its old entry.
    EXPECT_EQ(model.shortcuts.at(CardCommand::split), commandK);
    EXPECT_EQ(model.shortcutNote, std::nullopt);
    EXPECT_EQ(model.recording, std::nullopt);
}

TEST_F(SettingsModelTest, ACombinationAnotherApplicationHoldsLeavesTheOldShortcut) {
    // Refusals are matched by label, and this is the label of commandK.
    refused.insert("⌘K");
    model.startRecording(CardCommand::split);
    model.finishRecording(CardCommand::split, commandK);
    EXPECT_EQ(model.shortcutNote, "⌘K başka bir uygulamada kullanılıyor; eski kısayol kaldı.");
    EXPECT_EQ(model.shortcuts.at(CardCommand::split),
              CardCommand(CardCommand::split).defaultShortcut());
    // Unlike a conflict inside the program, a refusal by the system ends the recording and resumes
    // the hot keys. Only the note stays behind to explain why.
    EXPECT_EQ(model.recording, std::nullopt);
    EXPECT_EQ(recordingCalls, (std::vector<bool>{true, false}));
}

TEST_F(SettingsModelTest, UnboundActionsRefuseEveryShortcut) {
    // A fresh model whose setShortcut was never assigned. Its initial action returns false, so the
    // model reports the same refusal as for a combination held elsewhere.
    SettingsModel unbound;
    unbound.shortcuts = defaultShortcuts();
    unbound.startRecording(CardCommand::up);
    unbound.finishRecording(CardCommand::up, commandK);
    EXPECT_EQ(unbound.shortcutNote, "⌘K başka bir uygulamada kullanılıyor; eski kısayol kaldı.");
    EXPECT_EQ(unbound.shortcuts.at(CardCommand::up),
              CardCommand(CardCommand::up).defaultShortcut());
}

TEST_F(SettingsModelTest, ResetReturnsWhatTheSystemAcceptsToItsDefault) {
    // Gives every command ⌘ with its id as the label, so an entry that was not reset can be told
    // from a default. Layout has id 2 and therefore shows ⌘2 after its refused reset.
    for (const CardCommand command : CardCommand::allCases()) {
        model.shortcuts[command] = Shortcut{static_cast<KeyCode>(command.id()), hotkeymod::command,
                                            std::to_string(command.id())};
    }
    model.shortcutNote = "something";
    model.startRecording(CardCommand::down);
    refused.insert(controlOptionL.label()); // layout's default is taken elsewhere
    model.resetShortcuts();
    for (const CardCommand command : CardCommand::allCases()) {
        if (command == CardCommand::layout) {
            EXPECT_EQ(model.shortcuts.at(command).label(), "⌘2");
        } else {
            EXPECT_EQ(model.shortcuts.at(command), command.defaultShortcut()) << command;
        }
    }
    // All five commands are tried in the order of allCases(), each with nullopt for its default.
    // The refusal of layout does not stop the ones after it.
    ASSERT_EQ(bound.size(), 5u);
    for (std::size_t i = 0; i < bound.size(); ++i) {
        EXPECT_EQ(bound[i].first, CardCommand::allCases()[i]);
        EXPECT_EQ(bound[i].second, std::nullopt);
    }
    EXPECT_EQ(model.shortcutNote, std::nullopt);
    EXPECT_EQ(model.recording, CardCommand(CardCommand::down)); // a running recording stays
}

TEST_F(SettingsModelTest, CancellingEndsTheRecordingAndResumesTheHotKeys) {
    model.startRecording(CardCommand::merge);
    model.cancelRecording();
    EXPECT_EQ(model.recording, std::nullopt);
    EXPECT_EQ(model.shortcutNote, std::nullopt);
    EXPECT_EQ(recordingCalls, (std::vector<bool>{true, false}));
}

TEST_F(SettingsModelTest, ObserversHearEveryPublishWhileSubscribed) {
    int heard = 0;
    {
        Subscription watching = model.observe([&heard] { ++heard; });
        model.startRecording(CardCommand::merge);
        EXPECT_GE(heard, 1);
        // Starting a recording may publish more than once, so the count is cleared before checking
        // that publish() notifies exactly once.
        heard = 0;
        model.publish();
        EXPECT_EQ(heard, 1);
    }
    // The subscription ended with the block, so this call leaves the count at 1.
    model.publish();
    EXPECT_EQ(heard, 1);
}

TEST(SettingsModelInitial, FieldsAndActions) {
    SettingsModel model;
    EXPECT_EQ(model.status, "");
    EXPECT_TRUE(model.running);
    EXPECT_EQ(model.choice, GestureChoice(GestureChoice::fn));
    EXPECT_EQ(model.gap, 8);
    EXPECT_EQ(model.margin, 8);
    EXPECT_EQ(model.marginY, 8);
    EXPECT_TRUE(model.haptics);
    EXPECT_TRUE(model.autoUpdate);
    // The map starts empty and at() would throw on it, which is why the fixture fills it with
    // defaultShortcuts() first.
    EXPECT_TRUE(model.shortcuts.empty());
    EXPECT_FALSE(model.needsPermission);
    // Without a binding nothing can be registered, so the initial action answers false instead of
    // pretending success.
    EXPECT_FALSE(model.setShortcut(CardCommand::merge, std::nullopt));
    // The others do nothing, and can be called.
    model.setRunning(false);
    model.checkNow();
    model.command(CardCommand::split);
    model.openAccessibility();
}

} // namespace
} // namespace vesk
