// The strip as the engine shows it: when it appears, its rows, its highlight and its flash.
#include "engine_fixture.h"
#include "support/controller_probe.h"

namespace vesk {
namespace {

class StripRulesTest : public EngineTest {
protected:
    sim::SimPanel& stripPanel() { return simPanel(controller->strip().panel()); }
    // A panel that is fading out is still visible, so its target alpha is checked too: 0 means it
    // is on its way out.
    bool stripShown() { return stripPanel().isVisible() && stripPanel().targetAlpha() > 0; }
};

TEST_F(StripRulesTest, ShownForTwoCardsOrForOneWhileFnIsHeld) {
    open(editor, "A");
    start();
    controller->showStrip(space());
    EXPECT_FALSE(stripShown()) << "one card without fn";
    // Setting the flag through the probe, without beginHold, leaves showStrip as the only thing
    // that can bring the strip up.
    ControllerProbe(*controller).holding = true;
    controller->showStrip(space());
    EXPECT_TRUE(stripShown());

    ControllerProbe(*controller).holding = false;
    controller->strip().hide();
    // The fade must finish first, so that the strip seen below comes from the second card and not
    // from the earlier showing.
    wait(0.2);
    open(browser, "B");
    controller->refresh();
    controller->showStrip(space());
    EXPECT_TRUE(stripShown());
    EXPECT_EQ(controller->strip().cards().size(), 2u);
}

TEST_F(StripRulesTest, RowsCarryLayoutSplitAndTheOwnersIcons) {
    const WindowNumber a = open(editor, "A");
    const WindowNumber b = open(browser, "B");
    const WindowNumber c = open(terminal, "C");
    start();
    // This deck is built by hand and passed in, so the rows depend on it and not on the
    // controller's own deck.
    Deck lone;
    lone.cards = {Card({a, b}, Layout::stacked), Card({c})};
    lone.cards[0].split = {0.5, 0.3};
    lone.cards[1].place = Card::Place{Layout::sideBySide, 1};
    // Once the terminal has quit, its window has no icon to show, yet the row keeps an empty entry
    // for it.
    sim.desktop().terminate(terminal);
    const std::vector<Strip::Card> rows = controller->stripCards(lone);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Strip::Card{Layout::stacked, {0.5, 0.3}, {Image{101}, Image{102}}}));
    // A lone window with a place is still its own layout; a quit application has no icon.
    EXPECT_EQ(rows[1], (Strip::Card{Layout::full, neutralSplit, {std::nullopt}}));
}

TEST_F(StripRulesTest, SteppingMovesTheHighlight) {
    open(editor, "A");
    open(editor, "B");
    open(editor, "C");
    start();
    // Starting from index 0 makes the step of 2 end at index 2, whichever window had the focus.
    ControllerProbe(*controller).decks[space()].current = 0;
    controller->showStrip(space());
    ASSERT_TRUE(controller->step(2));
    EXPECT_EQ(controller->strip().current(), 2);
}

TEST_F(StripRulesTest, FlashingTwiceHidesNineTenthsOfASecondAfterTheSecond) {
    open(editor, "A");
    open(editor, "B");
    start();
    controller->flashStrip();
    wait(0.5);
    controller->flashStrip();
    // This is 1.35 s after the first flash, past its 0.9 s, but only 0.85 s after the second. The
    // next wait brings it to 0.95 s, when the fade has begun, and the last one lets the panel
    // disappear.
    wait(0.85);
    EXPECT_TRUE(stripShown()) << "hidden after the first flash's time";
    wait(0.1);
    EXPECT_FALSE(stripShown());
    wait(0.2);
    EXPECT_FALSE(stripPanel().isVisible());
}

TEST_F(StripRulesTest, HoldingFnKeepsAFlashedStrip) {
    open(editor, "A");
    open(editor, "B");
    start();
    controller->flashStrip();
    controller->beginHold();
    // The wait is longer than the flash's 0.9 s, so its pending hide would have shown by now.
    wait(1.5);
    EXPECT_TRUE(stripShown());
}

} // namespace
} // namespace vesk
