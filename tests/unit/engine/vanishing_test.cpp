// Windows that only seem to vanish or escape: a window manager replaced while the program runs,
// a window the window manager keeps minimized for a park, monitors split, added and removed,
// and a window that keeps moving itself out of its park.
#include "engine_fixture.h"

#include <algorithm>
#include <set>

namespace vesk {
namespace {

class VanishingTest : public EngineTest {
protected:
    bool command(DeckCommand deckCommand) {
        const bool changed = controller->run(deckCommand);
        settle();
        return changed;
    }

    const Card& currentCard() { return deck().cards.at(static_cast<std::size_t>(deck().current)); }

    std::vector<WindowNumber> deckWindows() {
        std::vector<WindowNumber> windows = deck().allWindows();
        std::sort(windows.begin(), windows.end());
        return windows;
    }

    /// Every window of the deck outside the current card is parked.
    void expectOthersParked() {
        const Card& card = currentCard();
        for (const WindowNumber window : deck().allWindows()) {
            if (std::find(card.windows.begin(), card.windows.end(), window) == card.windows.end()) {
                EXPECT_TRUE(isParked(window)) << "window " << window << " left on screen";
            }
        }
    }

    SavedGroups savedGroups() { return GroupStore(groupsFile()).load(); }

    /// No window is saved under two spaces.
    static void expectEachWindowOnce(const SavedGroups& groups) {
        std::set<std::string> seen;
        for (const auto& [key, cards] : groups) {
            for (const SavedCard& card : cards) {
                for (const WindowKey& window : card.windows) {
                    EXPECT_TRUE(seen.insert(window.app + "/" + window.title).second)
                        << window.title << " saved twice, again under " << key;
                }
            }
        }
    }

    int parksOf(WindowNumber window) {
        const std::vector<sim::SimWrite> all = writes();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const auto& w) {
            return w.kind == sim::SimWrite::Kind::park && w.window == window;
        }));
    }
};

TEST_F(VanishingTest, AReplacedWindowManagerKeepsEveryCardAndItsPulledParksAreParkedAgain) {
    sim.desktop().editWindowManager(
        [](sim::SimWindowManager& wm) { wm.pullsParksOnScreen = true; });
    const WindowNumber a = open(editor, "A");
    open(browser, "B");
    open(terminal, "C");
    const WindowNumber d = open(editor, "D");
    sim.desktop().focus(a);
    start();
    ASSERT_TRUE(command(DeckCommand::merge));
    pastQuiet();
    const std::string grouped = describeDeck();
    const SavedGroups before = savedGroups();
    ASSERT_EQ(before.at("0").size(), 3u);

    // The old window manager is gone: nothing is listed, though every window still exists.
    sim.desktop().replaceWindowManager();
    controller->sync();
    settle();
    wait(0.5);
    EXPECT_EQ(describeDeck(), grouped) << "cards dropped while no window manager listed them";
    EXPECT_TRUE(command(DeckCommand::next)) << "next did nothing";
    controller->save();
    EXPECT_EQ(savedGroups(), before) << "a grouping saved from windows that only seemed gone";

    // The new one takes every window back with the same ids and pulls the parks on screen.
    wait(1.0);
    sim.desktop().windowManagerBack();
    settle();
    wait(0.5);
    EXPECT_EQ(deck().cards.size(), 3u);
    expectOthersParked();
    EXPECT_TRUE(command(DeckCommand::next));
    pastQuiet();
    expectOthersParked();

    // Windows that really closed together leave once they have stayed away past the grace.
    sim.desktop().terminate(editor);
    controller->sync();
    settle();
    wait(0.5);
    EXPECT_TRUE(deck().cardIndex(a) && deck().cardIndex(d)) << "left before the grace";
    wait(Controller::vanishGrace);
    EXPECT_FALSE(deck().cardIndex(a));
    EXPECT_FALSE(deck().cardIndex(d));
    controller->save();
    const SavedGroups after = savedGroups();
    for (const SavedCard& card : after.at("0")) {
        for (const WindowKey& window : card.windows) {
            EXPECT_NE(window.app, "com.example.editor");
        }
    }
}

TEST_F(VanishingTest, AWindowTheWindowManagerKeepsMinimizedForAParkKeepsItsCard) {
    // Parks kept on screen are iconified, iconified windows stay mapped, and a return that
    // only maps leaves the window minimized (mutter under a reveal that only maps).
    sim.desktop().editWindowManager([](sim::SimWindowManager& wm) {
        wm.confinement = sim::SimWindowManager::Confinement::workArea;
        wm.iconifiesKeptParks = true;
        wm.keepsIconifiedMapped = true;
        wm.keepsPlacedWindowsMinimized = true;
    });
    open(editor, "A");
    open(browser, "B");
    open(terminal, "C");
    start();
    pastQuiet();
    const std::vector<WindowNumber> all = deckWindows();
    ASSERT_EQ(all.size(), 3u);

    // A merge shows the next card's window beside the focused one: the focus restores only
    // the one it goes to.
    ASSERT_TRUE(command(DeckCommand::merge));
    pastQuiet();
    ASSERT_EQ(currentCard().windows.size(), 2u);
    const WindowNumber joined = currentCard().windows.back();
    ASSERT_TRUE(sim.desktop().window(joined)->states.minimized);
    controller->sync();
    settle();
    wait(Controller::vanishGrace + 1);
    controller->sync();
    settle();
    EXPECT_EQ(deckWindows(), all) << "a window left its card for the minimize of its park";
    controller->save();
    std::size_t saved = 0;
    const SavedGroups groups = savedGroups();
    for (const SavedCard& card : groups.at("0")) {
        saved += card.windows.size();
    }
    EXPECT_EQ(saved, 3u);
}

TEST_F(VanishingTest, AWindowBeingParkedOrBroughtBackThatAListingMissesKeepsItsCard) {
    // Under load muffin was caught in the middle of a quick switch: the listing found the
    // window brought back still minimized, the look at it just after already restored. A
    // window the window system still describes is no window closed, whether it is on its way
    // back or parked.
    open(editor, "A");
    open(browser, "B");
    const WindowNumber c = open(terminal, "C");
    start();
    pastQuiet();
    const std::vector<WindowNumber> all = deckWindows();
    ASSERT_EQ(all.size(), 3u);
    ASSERT_TRUE(command(DeckCommand::next));
    const WindowNumber back = currentCard().windows.front();
    WindowNumber parked = 0;
    for (const WindowNumber window : all) {
        if (window != back && isParked(window)) {
            parked = window;
        }
    }
    ASSERT_NE(parked, 0u);
    // Alone: several windows leaving together are held anyway.
    for (const WindowNumber window : {back, parked}) {
        sim.desktop().editWindow(window, [](sim::SimWindow& w) {
            w.onScreen = false;
            w.parkedFrame.reset();
        });
        controller->sync();
        settle();
        EXPECT_EQ(deckWindows(), all) << "window " << window << " left its card for one listing";
        sim.desktop().editWindow(window, [](sim::SimWindow& w) { w.onScreen = true; });
        wait(Controller::vanishGrace + 1);
        controller->sync();
        settle();
        EXPECT_EQ(deckWindows(), all);
    }

    // One that really closes leaves at once.
    sim.desktop().closeWindow(c);
    controller->sync();
    settle();
    EXPECT_EQ(deckWindows().size(), 2u);
}

TEST_F(VanishingTest, MonitorChangesKeepEveryCardAndTheGroupsFile) {
    struct Case {
        const char* name;
        /// Changes the monitors; returns the display number of the monitor it added.
        std::function<std::uint32_t(sim::SimDesktop&, std::uint32_t primary)> change;
        /// Takes the change back.
        std::function<void(sim::SimDesktop&, std::uint32_t primary, std::uint32_t added)> undo;
    };
    const std::vector<Case> cases = {
        {"a monitor added outside the screen",
         [](sim::SimDesktop& desktop, std::uint32_t) {
             return desktop.addScreen(sim::SimScreen{
                 .frame = {1440, 0, 1440, 900}, .displayId = "VIRT2", .name = "Virtual"});
         },
         [](sim::SimDesktop& desktop, std::uint32_t, std::uint32_t added) {
             desktop.removeScreen(added);
         }},
        {"the screen split in two",
         [](sim::SimDesktop& desktop, std::uint32_t primary) {
             desktop.editScreen(primary, [](sim::SimScreen& s) {
                 s.frame = {0, 0, 720, 900};
                 s.visibleFrame = {0, 0, 720, 875};
             });
             desktop.renameDisplay(primary, "LEFT");
             return desktop.addScreen(sim::SimScreen{
                 .frame = {720, 0, 720, 900}, .displayId = "RIGHT", .name = "Right"});
         },
         [](sim::SimDesktop& desktop, std::uint32_t primary, std::uint32_t added) {
             desktop.removeScreen(added);
             desktop.editScreen(primary, [](sim::SimScreen& s) {
                 s.frame = {0, 0, 1440, 900};
                 s.visibleFrame = {0, 0, 1440, 875};
             });
             desktop.renameDisplay(primary, "SIM-1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDesktop();
        const WindowNumber a = open(editor, "A");
        open(browser, "B");
        open(terminal, "C");
        open(editor, "D");
        sim.desktop().focus(a);
        start();
        ASSERT_TRUE(command(DeckCommand::merge));
        pastQuiet();
        const std::string grouped = describeDeck();
        const SavedGroups before = savedGroups();

        const std::uint32_t added = c.change(sim.desktop(), screen);
        settle();
        wait(0.5);
        controller->sync();
        settle();
        // The pointer visits the new monitor and comes back, each time with a synchronisation.
        const std::vector<sim::SimScreen> screens = sim.desktop().screens();
        const auto other = std::find_if(screens.begin(), screens.end(),
                                        [&](const auto& s) { return s.displayNumber == added; });
        ASSERT_NE(other, screens.end());
        sim.desktop().setPointer(other->frame.center());
        controller->sync();
        settle();
        wait(0.5);
        sim.desktop().setPointer({700, 450});
        controller->sync();
        settle();
        wait(Controller::vanishGrace + 1);
        EXPECT_EQ(describeDeck(), grouped) << "while changed";
        expectOthersParked();
        controller->save();
        expectEachWindowOnce(savedGroups());

        c.undo(sim.desktop(), screen, added);
        settle();
        wait(0.5);
        controller->sync();
        settle();
        wait(Controller::vanishGrace + 1);
        EXPECT_EQ(describeDeck(), grouped) << "once changed back";
        expectOthersParked();
        quit();
        const SavedGroups after = savedGroups();
        expectEachWindowOnce(after);
        EXPECT_EQ(after.at("0"), before.at("0"));
    }
}

TEST_F(VanishingTest, AWindowThatKeepsLeavingItsParkIsParkedAgainAFewTimesThenLeft) {
    open(editor, "A");
    open(browser, "B");
    start();
    pastQuiet();
    ASSERT_EQ(deck().cards.size(), 2u);
    const WindowNumber restless = deck().cards.at(deck().current == 0 ? 1 : 0).windows.front();
    ASSERT_TRUE(isParked(restless));

    // The client puts itself back on screen every 10 ms for two seconds.
    clearWrites();
    sim.log().clear();
    for (int i = 0; i < 200; ++i) {
        sim.desktop().clientMove(restless, {300, 300});
        wait(0.01);
    }
    wait(0.5);
    EXPECT_EQ(parksOf(restless), Controller::reparkLimit);
    EXPECT_FALSE(isParked(restless)) << "the fight went on";
    const auto lines = sim.log().messages(logcategory::deck);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("back on screen after") != std::string::npos;
                            }),
              1);

    // Once its card has been shown, a park is kept up again.
    ASSERT_TRUE(command(DeckCommand::next));
    pastQuiet();
    ASSERT_TRUE(command(DeckCommand::previous));
    pastQuiet();
    ASSERT_TRUE(isParked(restless));
    clearWrites();
    sim.desktop().clientMove(restless, {300, 300});
    wait(0.5);
    EXPECT_EQ(parksOf(restless), 1);
    EXPECT_TRUE(isParked(restless));
}

} // namespace
} // namespace vesk
