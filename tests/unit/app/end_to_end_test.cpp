// The whole program on the simulated desktop, started through its process entry: it waits for
// the permission, switches cards by scroll gesture and by URL, records a shortcut, opens and
// closes the settings panel, and ends by SIGTERM with every window back and the groups saved.
#include "app/entry.h"
#include "app_fixture.h"
#include "support/controller_probe.h"

#include <csignal>

namespace vesk {
namespace {

using EndToEndTest = AppTest;

TEST_F(EndToEndTest, FromTheProcessEntryToSigterm) {
    const WindowNumber a = open(editor, "A");
    const WindowNumber b = open(browser, "B");
    const WindowNumber c = open(terminal, "C");
    sim.desktop().setTrusted(false);

    struct AtExit {
        bool saved = false;
        std::size_t cards = 0;
        std::vector<Rect> frames;
    } atExit;
    shell.application().setExitHook([&](int) {
        atExit.saved = std::filesystem::exists(groupsFile());
        if (atExit.saved) {
            const auto groups = GroupStore(groupsFile()).load();
            atExit.cards = groups.contains("0") ? groups.at("0").size() : 0;
        }
        atExit.frames = {frameOf(a), frameOf(b), frameOf(c)};
    });

    shell.application().setScript([&] {
        auto* app = dynamic_cast<AppDelegate*>(shell.application().delegate());
        ASSERT_NE(app, nullptr);
        Controller& engine = app->controller;
        settle();

        // Waiting for the permission: the warning icon, nothing managed.
        ASSERT_TRUE(item().image());
        ASSERT_TRUE(std::holds_alternative<Image>(*item().image()));
        EXPECT_FALSE(engine.watcher().isWatching(editor));
        wait(2.5); // one poll without the permission
        EXPECT_FALSE(engine.watcher().isWatching(editor));
        sim.desktop().setTrusted(true);
        wait(2);
        ASSERT_TRUE(std::holds_alternative<TemplateImage>(*item().image()));
        ASSERT_TRUE(engine.watcher().isWatching(editor)) << "the engine did not start";
        pastQuiet();
        const SpaceId space = engine.windows().activeSpace();
        ASSERT_EQ(engine.decks().at(space).cards.size(), 3u);
        ControllerProbe(engine).decks[space].current = 1;
        engine.present(space);
        settle();
        pastQuiet();

        // A two-finger scroll with fn held moves one card, with a tick.
        sim::SimScrollScript scroll;
        scroll.flags = eventflag::fn;
        scroll.interval = 0.01;
        scroll.mayBegin = true;
        scroll.fingerDeltas = {16};
        sim.trackpad().play(scroll);
        wait(0.3);
        const int afterScroll = engine.decks().at(space).current;
        EXPECT_EQ(std::abs(afterScroll - 1), 1) << "the scroll did not switch cards";
        EXPECT_EQ(taps(), 1u);
        EXPECT_TRUE(sim.trackpad().received().empty()) << "the scroll reached the application";
        wait(1);

        // Back by URL command.
        shell.urlEvents().send(afterScroll == 2 ? "vesk://prev" : "vesk://next");
        settle();
        EXPECT_EQ(engine.decks().at(space).current, 1) << "the URL command did nothing";
        pastQuiet();

        // Open the panel, record ⌘M for merge, close it.
        item().click();
        ASSERT_TRUE(shell.settingsWindow().isVisible()) << "the status item opened nothing";
        SettingsModel& model = app->settings.model;
        model.editingShortcuts = true;
        model.startRecording(CardCommand::merge);
        sim.keyboard().setFlags(eventflag::command);
        EXPECT_FALSE(sim.keyboard().pressKeyInProgram(keycode::m, "m"));
        EXPECT_EQ(model.shortcuts.at(CardCommand::merge).label(), "⌘M");
        item().click();
        EXPECT_FALSE(shell.settingsWindow().isVisible()) << "the second click did not close it";

        // The new shortcut works as a global hot key.
        sim.keyboard().pressKey(keycode::m, "m");
        settle();
        EXPECT_EQ(engine.decks().at(space).cards.size(), 2u) << "⌘M did not merge";
        sim.keyboard().setFlags(0);
        pastQuiet();

        std::filesystem::remove(groupsFile()); // written again by the end itself
        shell.signals().raise(SIGTERM);
        sim.runUntilIdle();
    });

    EXPECT_EQ(runProcess(shell.platform(), sim.input(), GroupStore(groupsFile())), 0);
    EXPECT_EQ(shell.application().exitStatus(), 0);
    EXPECT_TRUE(atExit.saved) << "no groups file at exit";
    EXPECT_EQ(atExit.cards, 2u);
    ASSERT_EQ(atExit.frames.size(), 3u);
    for (const Rect& frame : atExit.frames) {
        EXPECT_TRUE(frame.minX() < 1438 && frame.maxX() > 2) << frame << " left parked";
    }
    // The stored shortcut outlives the process.
    EXPECT_EQ(readShortcuts(sim.defaults().value("shortcuts")).at(CardCommand::merge).label(),
              "⌘M");
}

} // namespace
} // namespace vesk
