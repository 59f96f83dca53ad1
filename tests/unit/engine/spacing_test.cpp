// Spacing: dragging the grab layer's spacing zones changes the current card's own gap and
// margins live with a value label, and saves at the end; the global spacing settings round,
// clamp, store and apply.
#include "engine_fixture.h"

#include <algorithm>
#include <variant>

namespace vesk {
namespace {

class SpacingTest : public EngineTest {
protected:
    // The deck is replaced after start, so the tests get one card with "A" on the left and "B" on
    // the right, however start had arranged them.
    void SetUp() override {
        a = open(editor, "A");
        b = open(editor, "B");
        sim.desktop().focus(a);
        start();
        useDeck({Card({a, b}, Layout::sideBySide)}, 0);
    }

    sim::SimPanel& grabPanel() { return simPanel(controller->grab().panel()); }
    const Card& card() { return deck().cards.front(); }

    /// The first zone of a kind that the predicate accepts, in the grab layer's canvas.
    template <typename Kind, typename Predicate>
    Rect zone(Predicate accept) {
        // Zones are told apart by the type their variant holds, and the predicate then narrows to
        // one side or direction. The first match wins. A miss is recorded as a failure but returns
        // an empty rectangle, since a fatal assertion needs a void function.
        for (const SpacingZone& z : controller->grab().zones()) {
            if (const Kind* kind = std::get_if<Kind>(&z.kind); kind && accept(*kind)) {
                return z.rect;
            }
        }
        ADD_FAILURE() << "no such zone";
        return {};
    }

    /// Presses at `from`, drags by `by` and, unless told to hold on, releases.
    void drag(Point from, Vector by, bool release = true) {
        // A failed press ends this helper only, not the test that called it. With release false
        // the button stays down, so the live label and frames can be read before release()
        // finishes the drag.
        ASSERT_TRUE(grabPanel().sendMouse(MouseEventType::leftMouseDown, from));
        grabPanel().sendMouse(MouseEventType::leftMouseDragged, {from.x + by.dx, from.y + by.dy});
        settle();
        if (release) {
            grabPanel().sendMouse(MouseEventType::leftMouseUp, {from.x + by.dx, from.y + by.dy});
            settle();
        }
    }

    void release() {
        grabPanel().sendMouse(MouseEventType::leftMouseUp, sim.screens().pointerLocation());
        settle();
    }

    /// The value label the grab layer draws, without its padding; empty when none.
    std::string label() {
        for (const TextShape& text : grabPanel().scene().all<TextShape>()) {
            std::string shown = text.text;
            // Text made of spaces alone ends up empty: the first erase clears it, and npos + 1
            // wraps to 0 in the second.
            shown.erase(0, shown.find_first_not_of(' '));
            shown.erase(shown.find_last_not_of(' ') + 1);
            return shown;
        }
        return "";
    }

    WindowNumber a = 0, b = 0;
};

TEST_F(SpacingTest, GapDragChangesTheCardsGapLiveAndSavesAtTheEnd) {
    controller->beginHold();
    const Rect gap = zone<SpacingZone::Gap>([](auto& g) { return g.betweenColumns; });
    drag(gap.center(), {3, 0}, false);
    // Moving the pointer 3 points widens the gap by twice that, 8 + 2 * 3 = 14, as both columns
    // give way.
    EXPECT_EQ(card().gap, 14);
    EXPECT_EQ(label(), "Pencereler arası: 14 pt");
    // The braces hold gap, margin and vertical margin, in that order. The margins stay at the
    // global 8.
    const auto live = expectedFrames(card(), {14, 8, 8});
    EXPECT_EQ(frameOf(a), live[0]);
    EXPECT_EQ(frameOf(b), live[1]);
    // The file must not appear while the button is still down; the release below writes it.
    EXPECT_FALSE(std::filesystem::exists(groupsFile()));

    grabPanel().sendMouse(MouseEventType::leftMouseUp, {gap.midX() + 3, gap.midY()});
    settle();
    EXPECT_EQ(label(), "");
    EXPECT_EQ(GroupStore(groupsFile()).load().at("0").at(0).gap, 14);
    EXPECT_EQ(controller->gap(), 8) << "a card's drag changed the global gap";
}

TEST_F(SpacingTest, MarginAndCornerDragsKeepTheLeastInnerArea) {
    controller->beginHold();
    const Rect top = zone<SpacingZone::Margin>([](auto& m) { return m.inward.dy > 0; });
    // Only the movement across the edge counts: 20 points down make 8 + 20 = 28, while the 5
    // sideways leave the horizontal margin at 8.
    drag({top.minX() + top.width * 0.3, top.midY()}, {5, 20}, false);
    EXPECT_EQ(label(), "Dikey kenar: 28 pt");
    EXPECT_EQ(card().margin, 8);
    EXPECT_EQ(card().marginY, 28);
    release();

    // Both margins shrink together until one of them reaches 0.
    const Rect corner = zone<SpacingZone::Corner>([](auto& c) { return c.inward.dx > 0; });
    // The numbers fit an inner area that keeps its proportions. It was 1424 by 819; at full width
    // 1440 the height becomes about 828.2, which leaves a margin of 23.4, rounded to 23. The label
    // then shows 875 - 2 * 23 = 829.
    drag(corner.center(), {-2000, -2000}, false);
    EXPECT_EQ(label(), "1440 × 829");
    EXPECT_EQ(card().margin, 0);
    EXPECT_EQ(card().marginY, 23);
    release();

    // Usable width 1440: the horizontal margin stops at (1440 - 240) / 2.
    const Rect left = zone<SpacingZone::Margin>([](auto& m) { return m.inward.dx > 0; });
    // The drag starts from the margin of 0 left by the corner, and its 1000 points stop at 600,
    // keeping an inner width of 240.
    drag(left.center(), {1000, 40});
    EXPECT_EQ(card().margin, 600);
    EXPECT_EQ(card().marginY, 23);
    EXPECT_EQ(frameOf(a).x, 600);
}

TEST_F(SpacingTest, AdjustingWithoutABeginningDoesNothing) {
    const Deck before = deck();
    // No press has started a drag, so there is no starting value to adjust from and the call must
    // leave the deck equal.
    controller->adjustSpacing(SpacingZone::Gap{true}, {10, 0});
    EXPECT_EQ(deck(), before);
}

TEST_F(SpacingTest, GlobalSpacingIsRoundedClampedStoredAndApplied) {
    struct Case {
        double gap, margin, marginY;
        double expectedGap, expectedMargin, expectedMarginY;
    };
    // The gap is held to 0 to 80 and both margins to 0 to 120. Halves round up, 2.5 to 3 and 12.5
    // to 13, so rounding to the even neighbour would fail here.
    const Case cases[] = {
        {100.4, -3, 12.5, 80, 0, 13},
        {2.5, 119.6, 200, 3, 120, 120},
        {12, 20, 0, 12, 20, 0},
    };
    for (const Case& c : cases) {
        controller->setSpacing(c.gap, c.margin, c.marginY);
        settle();
        EXPECT_EQ(controller->gap(), c.expectedGap);
        EXPECT_EQ(controller->margin(), c.expectedMargin);
        EXPECT_EQ(controller->marginY(), c.expectedMarginY);
        EXPECT_EQ(sim.defaults().value("gap"), Value(c.expectedGap));
        EXPECT_EQ(sim.defaults().value("margin"), Value(c.expectedMargin));
        EXPECT_EQ(sim.defaults().value("marginY"), Value(c.expectedMarginY));
        // The card has no spacing of its own, so the global values decide its frames.
        const auto slots =
            expectedFrames(card(), {c.expectedGap, c.expectedMargin, c.expectedMarginY});
        EXPECT_EQ(frameOf(a), slots[0]);
        EXPECT_EQ(frameOf(b), slots[1]);
    }
}

TEST_F(SpacingTest, GlobalSpacingRedrawsTheGrabLayerWhileFnIsHeld) {
    controller->beginHold();
    controller->setSpacing(20, 30, 40);
    const auto slots = expectedFrames(card(), {20, 30, 40});
    // There is no settle() before this check, so the redraw must happen within setSpacing. The
    // grab canvas begins 25 points down the screen: a slot at y 65 on screen is at 40 there.
    EXPECT_EQ(controller->grab().slots().at(0), slots[0].offsetBy(0, -25));
}

} // namespace
} // namespace vesk
