// The settings panel under the status item: placement at both screen edges, scrolling on a low
// screen, the two monitors, key handling and hiding on a click elsewhere.
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_settings_window.h"
#include "platform/sim/sim_status_bar.h"
#include "settings/settings_panel.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Connects a SettingsPanel to a simulated window, keyboard and status bar. A test places the
// button, shows the panel, then sends keys or clicks and checks the window, the monitors and the
// recorded calls. The order of the members matters: bar takes journal, and panel takes window and
// the keyboard of sim, so those must be constructed first. The setShortcut bound here accepts
// every combination.
class SettingsPanelTest : public testing::Test {
protected:
    SettingsPanelTest() {
        item = bar.squareItem();
        panel.model.shortcuts = defaultShortcuts();
        panel.model.setRecording = [this](bool on) { recordingCalls.push_back(on); };
        panel.model.setShortcut = [this](CardCommand command, std::optional<Shortcut> shortcut) {
            bound.emplace_back(command, shortcut);
            return true;
        };
    }

    // The unchecked cast holds because item comes from the simulated bar.
    sim::SimStatusItem& button() { return static_cast<sim::SimStatusItem&>(*item); }
    sim::SimKeyboard& keyboard() { return sim.keyboard(); }
    // The button has to be placed before show(), which takes the position from it. Coordinates
    // grow upwards: the usual visible frame ends at 875 and the button above it begins at 878.
    void showBelow(Rect buttonFrame, Rect visible = {0, 0, 1440, 875}) {
        button().place(buttonFrame, visible);
        panel.show(*item);
    }

    sim::SimPlatform sim;
    sim::SimJournal journal;
    sim::SimStatusBar bar{journal};
    std::unique_ptr<StatusItem> item;
    sim::SimSettingsWindow window;
    SettingsPanel panel{window, sim.keyboard()};
    std::vector<bool> recordingCalls;
    std::vector<std::pair<CardCommand, std::optional<Shortcut>>> bound;
};

TEST_F(SettingsPanelTest, DropsDownCentredUnderTheButton) {
    window.setContentSize({400, 640});
    showBelow({1000, 878, 24, 22});
    // The button's centre is 1000 + 12 = 1012, less half the width of 400 gives x = 812. The top
    // lies 6 under the button, so y = 878 - 6 - 640 = 232.
    EXPECT_EQ(window.frame(), (Rect{812, 232, 400, 640}));
    EXPECT_EQ(window.maxHeight(), std::nullopt);
    EXPECT_EQ(window.model(), &panel.model);
    EXPECT_TRUE(window.isKey());
    // The global monitor sees clicks that go to other applications, the local one the keys pressed
    // in this program.
    EXPECT_EQ(keyboard().globalMonitors(),
              std::vector<EventMask>{eventmask::leftMouseDown | eventmask::rightMouseDown});
    EXPECT_EQ(keyboard().localMonitors(), std::vector<EventMask>{eventmask::keyDown});
}

TEST_F(SettingsPanelTest, StaysEightPointsInsideEitherEdge) {
    struct Case {
        const char* name;
        Rect button;
        Rect visible;
        double x;
    };
    // The wanted x is the button's centre minus 200, held between the left edge + 8 and the right
    // edge - 408. Near the right edge, 1410 + 12 - 200 = 1222 is cut to 1032. On the second
    // screen, 2000 + 12 - 200 = 1812 is under the limit of 2032 and stays. In the last row the
    // limits cross, 8 against -108, and the right one is applied.
    const Case cases[] = {
        {"near the right edge", {1410, 878, 24, 22}, {0, 0, 1440, 875}, 1440 - 400 - 8},
        {"near the left edge", {10, 878, 24, 22}, {0, 0, 1440, 875}, 8},
        {"exactly at the left limit", {8 + 200 - 12, 878, 24, 22}, {0, 0, 1440, 875}, 8},
        {"a second screen to the right", {2000, 878, 24, 22}, {1440, 0, 1000, 875}, 1812},
        {"a second screen, near its left edge", {1450, 878, 24, 22}, {1440, 0, 1000, 875}, 1448},
        // Too narrow for both: the right edge wins.
        {"narrower than the panel", {100, 878, 24, 22}, {0, 0, 300, 875}, 300 - 400 - 8},
    };
    for (const Case& c : cases) {
        showBelow(c.button, c.visible);
        EXPECT_EQ(window.frame().x, c.x) << c.name;
        panel.hide();
    }
}

TEST_F(SettingsPanelTest, AScreenTooLowScrollsTheView) {
    window.setContentSize({400, 900});
    showBelow({1000, 578, 24, 22}, {0, 0, 1440, 575});
    // From the button's bottom (578) to the visible bottom (0), minus 16.
    EXPECT_EQ(window.maxHeight(), 562);
    // The content is set once at its natural size and again with the height limit. A panel that
    // fits needs only the first.
    EXPECT_EQ(window.contentCount(), 2u);
    // The bottom comes to 578 - 562 - 6 = 10, still inside the visible frame.
    EXPECT_EQ(window.frame(), (Rect{812, 578 - 562 - 6, 400, 562}));
}

TEST_F(SettingsPanelTest, AButtonInNoWindowShowsNothing) {
    // With neither a button frame nor a visible frame there is nothing to place the panel by, so
    // no monitors are installed either.
    button().place(std::nullopt, std::nullopt);
    panel.show(*item);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(panel.monitors.empty());
}

TEST_F(SettingsPanelTest, ABarAtTheBottomMakesThePanelRise) {
    struct Case {
        const char* name;
        Size content;
        Rect expected;
        std::optional<double> maxHeight;
    };
    // A 24-point bar along the bottom; the visible frame starts above it.
    const Case cases[] = {
        {"fits above", {400, 640}, {812, 23 + 6, 400, 640}, std::nullopt},
        {"too high: scrolls up to 16 below the top",
         {400, 900},
         {812, 29, 400, 900 - 23 - 16},
         900 - 23 - 16},
    };
    for (const Case& c : cases) {
        window.setContentSize(c.content);
        // The button's top is 1 + 22 = 23, and the panel starts 6 above it at 29. The visible
        // frame ends at 24 + 876 = 900, so the height is limited to 900 - 23 - 16 = 861: 640 fits,
        // 900 has to scroll.
        showBelow({1000, 1, 24, 22}, {0, 24, 1440, 876});
        EXPECT_EQ(window.frame(), c.expected) << c.name;
        EXPECT_EQ(window.maxHeight(), c.maxHeight) << c.name;
        panel.hide();
    }
}

TEST_F(SettingsPanelTest, AButtonInNoBarDropsFromTheScreensTopRight) {
    window.setContentSize({400, 640});
    button().place(std::nullopt, Rect{0, 0, 1440, 875});
    panel.show(*item);
    // 8 points in from the right edge, 6 below the top of the visible frame.
    EXPECT_EQ(window.frame(), (Rect{1440 - 400 - 8, 875 - 640 - 6, 400, 640}));
    EXPECT_TRUE(window.isKey());
    EXPECT_EQ(panel.monitors.size(), 2U);
}

TEST_F(SettingsPanelTest, WithoutAScreenTheButtonStandsForTheVisibleFrame) {
    button().place(Rect{1000, 878, 24, 22}, std::nullopt);
    panel.show(*item);
    // The button's own frame is all there is: its right edge limits the panel.
    EXPECT_EQ(window.frame().x, 1024 - 400 - 8);
}

TEST_F(SettingsPanelTest, EscapeWithoutARecordingHides) {
    showBelow({1000, 878, 24, 22});
    // False means that the panel swallowed the key, true that it went on to the program.
    EXPECT_FALSE(keyboard().pressKeyInProgram(keycode::escape));
    EXPECT_FALSE(window.isVisible());
    // Hiding gives up both monitors. A key monitor left behind would go on handling keys for a
    // panel nobody sees.
    EXPECT_TRUE(panel.monitors.empty());
    EXPECT_TRUE(keyboard().globalMonitors().empty());
    EXPECT_TRUE(keyboard().localMonitors().empty());
    // Other keys pass on while shown.
    showBelow({1000, 878, 24, 22});
    EXPECT_TRUE(keyboard().pressKeyInProgram(keycode::a, "a"));
}

TEST_F(SettingsPanelTest, EscapeWhileRecordingCancelsOnlyTheRecording) {
    showBelow({1000, 878, 24, 22});
    panel.model.startRecording(CardCommand::merge);
    // Escape goes to the recording first. Only the second press, with no recording left, hides the
    // panel.
    EXPECT_FALSE(keyboard().pressKeyInProgram(keycode::escape));
    EXPECT_EQ(panel.model.recording, std::nullopt);
    EXPECT_EQ(panel.model.shortcutNote, std::nullopt);
    EXPECT_EQ(recordingCalls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(window.isVisible());
    keyboard().pressKeyInProgram(keycode::escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SettingsPanelTest, AKeyWhileRecordingIsSwallowedAndRecordedWithAModifier) {
    showBelow({1000, 878, 24, 22});
    panel.model.startRecording(CardCommand::split);
    // Kept for comparison, since a refused key must leave the note as it was.
    const auto note = panel.model.shortcutNote;
    // Shift alone makes no shortcut: nothing changes, the key is still swallowed.
    keyboard().setFlags(eventflag::shift);
    EXPECT_FALSE(keyboard().pressKeyInProgram(keycode::k, "k"));
    EXPECT_EQ(panel.model.recording, CardCommand(CardCommand::split));
    EXPECT_EQ(panel.model.shortcutNote, note);
    EXPECT_TRUE(bound.empty());

    // Replaces the shift set above, as the flags stay in force for later key presses until they
    // are set again.
    keyboard().setFlags(eventflag::command | eventflag::option);
    EXPECT_FALSE(keyboard().pressKeyInProgram(keycode::k, "k"));
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].first, CardCommand(CardCommand::split));
    // The typed "k" appears as a capital in the label, after the modifier signs.
    EXPECT_EQ(panel.model.shortcuts.at(CardCommand::split).label(), "⌥⌘K");
    EXPECT_EQ(panel.model.recording, std::nullopt);
}

TEST_F(SettingsPanelTest, AClickInAnotherApplicationHidesAndCancelsTheRecording) {
    showBelow({1000, 878, 24, 22});
    panel.model.startRecording(CardCommand::up);
    keyboard().clickElsewhere(MonitorEventType::rightMouseDown);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(panel.model.recording, std::nullopt);
    EXPECT_EQ(panel.model.shortcutNote, std::nullopt);
    // Hiding has to end the recording as well, otherwise the hot keys would stay suspended with no
    // panel open to resume them.
    EXPECT_EQ(recordingCalls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(keyboard().globalMonitors().empty());
}

TEST_F(SettingsPanelTest, HidingWithoutARecordingLeavesTheHotKeysAlone) {
    showBelow({1000, 878, 24, 22});
    panel.hide();
    // With no recording the hot keys were never suspended, so hide() must not send a resuming
    // call.
    EXPECT_TRUE(recordingCalls.empty());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SettingsPanelTest, EveryShowRebuildsTheViewAndItsMonitorsOnce) {
    showBelow({1000, 878, 24, 22});
    // Shown again without hiding in between. The content is built anew, but the old monitors are
    // replaced and not added to, or each key and click would be handled twice.
    showBelow({1000, 878, 24, 22});
    EXPECT_EQ(window.contentCount(), 2u);
    EXPECT_EQ(keyboard().globalMonitors().size(), 1u);
    EXPECT_EQ(keyboard().localMonitors().size(), 1u);
}

} // namespace
} // namespace vesk
