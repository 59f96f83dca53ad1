// The user's deck commands as the controller runs them: which change each makes, what is saved
// and shown, and the one rule of which screen a command works on.
#include "engine_fixture.h"

#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

namespace vesk {
namespace {

// Runs deck commands through the controller and compares the result with a copy of the deck
// changed by the deck's own operations, then checks the groups file, the window frames and the
// strip. The two tests after that share a table of entry points: one counts pointer reads on a
// single display, the other checks which of two screens is managed with fn held and released. Each
// call is followed by settle(), so deferred work is done before anything is checked.
class DeckCommandsTest : public EngineTest {
protected:
    /// Cards [a] [b, c] [d], the one at `current` shown.
    void fourWindowsInThreeCards(int current) {
        a = open(editor, "A");
        b = open(browser, "B");
        c = open(terminal, "C");
        d = open(editor, "D");
        start();
        // The middle card has two windows, so layout and split have something to change, while the
        // outer cards give the edge and lone-window cases.
        useDeck({Card({a}), Card({b, c}), Card({d})}, current);
        // Starting may already have written the file. With it gone, its existence later proves
        // that the command itself saved.
        std::filesystem::remove(groupsFile());
    }

    // Decks are compared as printed, so a failure shows both of them, but a difference that
    // operator<< does not print goes unnoticed.
    static std::string text(const Deck& deck) {
        std::ostringstream out;
        out << deck;
        return out.str();
    }

    sim::SimPanel& stripPanel() { return simPanel(controller->strip().panel()); }

    WindowNumber a = 0, b = 0, c = 0, d = 0;
};

TEST_F(DeckCommandsTest, EachCommandChangesSavesAndShowsOnlyWhatItShould) {
    struct Case {
        const char* name;
        DeckCommand command;
        int current;
        /// The deck's own operation, as the command should apply it; null for a switch.
        std::function<bool(Deck&)> expected;
        // Expected both from run() and from the deck operation above.
        bool changed;
        bool saved;
        /// The strip shows for a moment, also when nothing moved.
        bool stripFlashes;
    };
    // Swaps the current card with its neighbour and follows it: from [a] [b, c] [d] at 1, a delta
    // of -1 gives [b, c] [a] [d] at 0. The neighbour must exist, so the rows at either end use
    // `unchanged` instead.
    const auto moveBy = [](int delta) {
        return [delta](Deck& deck) {
            std::swap(deck.cards[static_cast<std::size_t>(deck.current)],
                      deck.cards[static_cast<std::size_t>(deck.current + delta)]);
            deck.current += delta;
            return true;
        };
    };
    const auto unchanged = [](Deck&) { return false; };
    // A switch counts as a change but is not saved. Moving up or down flashes the strip even at
    // the end of the deck, where nothing moves or is saved.
    const Case cases[] = {
        {"next", DeckCommand::next, 1, nullptr, true, false, false},
        {"next on the last card", DeckCommand::next, 2, nullptr, false, false, false},
        {"previous", DeckCommand::previous, 1, nullptr, true, false, false},
        {"previous on the first card", DeckCommand::previous, 0, nullptr, false, false, false},
        {"up", DeckCommand::moveUp, 1, moveBy(-1), true, true, true},
        {"up on the first card", DeckCommand::moveUp, 0, unchanged, false, false, true},
        {"down", DeckCommand::moveDown, 1, moveBy(1), true, true, true},
        {"down on the last card", DeckCommand::moveDown, 2, unchanged, false, false, true},
        {"merge", DeckCommand::merge, 0, [](Deck& deck) { return deck.mergeWithNext(); }, true,
         true, false},
        {"merge on the last card", DeckCommand::merge, 2, unchanged, false, false, false},
        {"layout", DeckCommand::cycleLayout, 1, [](Deck& deck) { return deck.cycleLayout(); }, true,
         true, false},
        {"split", DeckCommand::split, 1, [](Deck& deck) { return deck.split(); }, true, true,
         false},
        {"split of a lone window", DeckCommand::split, 0, unchanged, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fourWindowsInThreeCards(k.current);
        // A copy taken before the command runs, so the expected deck is worked out independently
        // of the controller.
        Deck expected = deck();
        if (k.expected) {
            ASSERT_EQ(k.expected(expected), k.changed) << "the case's own oracle";
        } else if (k.changed) {
            // A switch changes only the current index: from 1, next gives 2 and previous gives 0.
            expected.current += k.command == DeckCommand::next ? 1 : -1;
        }
        // Only the strip's flash or a switch's strip may show it.
        controller->strip().hide();
        wait(0.2);

        EXPECT_EQ(controller->run(k.command), k.changed);
        settle();

        EXPECT_EQ(text(deck()), text(expected));
        EXPECT_EQ(std::filesystem::exists(groupsFile()), k.saved);
        // Checked for refused commands too, since the card on screen must still have its proper
        // frames.
        const Card& shown = deck().cards[static_cast<std::size_t>(deck().current)];
        for (std::size_t i = 0; i < shown.windows.size(); ++i) {
            EXPECT_EQ(frameOf(shown.windows[i]), expectedFrames(shown)[i]) << shown.windows[i];
        }
        if (k.stripFlashes) {
            EXPECT_TRUE(stripPanel().isVisible());
            wait(1.2);
            EXPECT_FALSE(stripPanel().isVisible()) << "a flash";
        }
        // The next case opens four windows of its own, so none may be left over from this one.
        clearDesktop();
    }
}

struct AimingEntry {
    const char* name;
    std::function<void(Controller&)> call;
};

// Results are ignored because the entries run one after another on the same deck. Once merge has
// joined the two windows into one card, later entries may have nothing to change, yet they must
// still aim at the right screen.
const AimingEntry aimingEntries[] = {
    {"next", [](Controller& c) { c.run(DeckCommand::next); }},
    {"up", [](Controller& c) { c.run(DeckCommand::moveUp); }},
    {"merge", [](Controller& c) { c.run(DeckCommand::merge); }},
    {"a gesture's step", [](Controller& c) { c.step(1); }},
    {"the strip's flash", [](Controller& c) { c.flashStrip(); }},
    {"the spacing settings", [](Controller& c) { c.setSpacing(10, 10, 10); }},
    {"a synchronisation", [](Controller& c) { c.sync(); }},
};

TEST_F(DeckCommandsTest, OnOneDisplayNoEntryPointAsksWhereThePointerIs) {
    // The primary screen is managed wherever the pointer is, and asking is a round trip to
    // the X server.
    open(editor, "A");
    open(browser, "B");
    start();
    // A copy, because the two entries added here follow the pointer even while fn is held and
    // would break the next test, which uses the shared table.
    std::vector<AimingEntry> entries(std::begin(aimingEntries), std::end(aimingEntries));
    // These two aim at the pointer's screen whether fn is held or not.
    entries.push_back({"a gesture's begin", [](Controller& c) {
                           c.beginGesture();
                           c.endGesture();
                       }});
    entries.push_back({"fn's hold", [](Controller& c) {
                           c.beginHold();
                           c.endHold();
                       }});
    for (const AimingEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        // Only the difference counts, as launching or earlier entries may have read the pointer
        // already. The second reading comes after settle(), so it includes deferred work.
        const std::size_t before = sim.screens().pointerReads();
        entry.call(*controller);
        settle();
        EXPECT_EQ(sim.screens().pointerReads(), before);
        EXPECT_EQ(controller->windows().display.localizedName, "Built-in");
        wait(1.2);
    }
}

TEST_F(DeckCommandsTest, EveryEntryPointAimsAtThePointersScreenUnlessFnIsHeld) {
    // This screen covers x from 1440 to 3360, so the pointer at 2000 is on it and at 700 is on the
    // primary one.
    sim.desktop().addScreen(sim::SimScreen{.frame = {1440, 0, 1920, 1080}, .name = "Studio"});
    open(editor, "A");
    open(browser, "B");
    start();
    for (const AimingEntry& entry : aimingEntries) {
        SCOPED_TRACE(entry.name);
        sim.desktop().setPointer({700, 450});
        // The previous round ended on Studio. Beginning a hold with the pointer on the primary
        // screen brings the controller back there, and the ASSERT confirms it before the pointer
        // moves.
        controller->beginHold(); // grab mode on the primary screen
        settle();
        ASSERT_EQ(controller->windows().display.localizedName, "Built-in");
        sim.desktop().setPointer({2000, 500});

        entry.call(*controller);
        settle();
        EXPECT_EQ(controller->windows().display.localizedName, "Built-in") << "fn is held";

        controller->endHold();
        // The pointer has not moved since the first call. Only fn has changed, so the same entry
        // must now choose Studio.
        entry.call(*controller);
        settle();
        EXPECT_EQ(controller->windows().display.localizedName, "Studio") << "fn is up";
        wait(1.2);
    }
}

} // namespace
} // namespace vesk
