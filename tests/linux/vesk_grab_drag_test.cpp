// The built `vesk` in grab mode, dragged as a user drags: Super held alone, the left button
// pressed on a slot's move button, a gap, a margin or a strip row, the pointer moved in steps
// and released. The results are read from the frames on the server; the drop grid shown
// midway is checked on a screenshot (written to e2e-png/ in the build folder).
#include "linux/screen_pixels.h"
#include "linux/vesk_session.h"

#include <QImage>
#include <QString>
#include <cmath>
#include <string>
#include <vector>

namespace vesk {
namespace {

using test::accentShare;
using test::Arrangement;
using test::blueness;
using test::changedShare;
using test::pixelsOf;
using test::Spacing;
using test::VeskSession;

/// Where a press or a release happens.
struct Spot {
    enum class Kind {
        slot,          // the middle of a slot of the current card: its move button
        area,          // a point of the work area, as shares of its width and height
        stripRow,      // the middle of a strip row
        gap,           // the gap between two side-by-side slots, a quarter of the way down
        leftEdge,      // the left margin, a quarter of the way down
        topLeftCorner, // outside the card's top left corner, inside its handle
        bottomEdge,    // the bottom margin, a quarter of the way across
        by,            // the press point moved by (x, y)
    };
    Kind kind;
    double x = 0;
    double y = 0;
    Arrangement arrangement = Arrangement::full;
    int index = 0; // the slot, or the row
    int rows = 0;  // the strip's rows
};
Spot slotOf(Arrangement arrangement, int slot) {
    return {Spot::Kind::slot, 0, 0, arrangement, slot};
}
Spot areaAt(double x, double y) {
    return {Spot::Kind::area, x, y};
}
Spot stripRow(int row, int rows) {
    return {Spot::Kind::stripRow, 0, 0, {}, row, rows};
}
Spot by(double dx, double dy) {
    return {Spot::Kind::by, dx, dy};
}
const Spot gapSpot{Spot::Kind::gap};
const Spot leftEdge{Spot::Kind::leftEdge};
const Spot topLeftCorner{Spot::Kind::topLeftCorner};
const Spot bottomEdge{Spot::Kind::bottomEdge};

/// A window (by its index among one, two, three) in a slot of an arrangement.
struct Place {
    int window;
    Arrangement arrangement;
    int slot;
    Spacing spacing = {};
};
/// After a command (none for the first), the windows on screen; every other one is parked.
struct Step {
    const char* command;
    std::vector<Place> shown;
};
/// The drop grid midway: the slots of an arrangement, the one under the pointer accent-filled.
struct Grid {
    Arrangement arrangement;
    int hovered;
};

struct DragCase {
    const char* name;
    std::vector<const char*> before; // commands that shape the deck of one, two, three
    Spot from;
    Spot to;
    std::optional<Grid> grid;
    std::vector<Step> after;
    bool live = false;               // the first step holds already before the release
    bool superReleasedFirst = false; // Super let go before the button
};
void PrintTo(const DragCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr Arrangement full = Arrangement::full;
constexpr Arrangement sideBySide = Arrangement::sideBySide;
constexpr Arrangement stacked = Arrangement::stacked;

// Every case opens one, two and three, each on its own card (three is on screen); merging the
// first two makes the decks [one two] [three].
const std::vector<const char*> mergeFirstTwo{"prev", "prev", "merge"};

/// One and two side by side with spacing, then three alone after "next" (the global spacing),
/// then one and two again after "prev", still with theirs.
std::vector<Step> spacedThroughASwitch(Spacing spacing) {
    const std::vector<Place> pair{{0, sideBySide, 0, spacing}, {1, sideBySide, 1, spacing}};
    return {{nullptr, pair}, {"next", {{2, full, 0}}}, {"prev", pair}};
}

const DragCase dragCases[] = {
    {"WindowOntoTheOtherSlotSwapsThem",
     mergeFirstTwo,
     slotOf(sideBySide, 0),
     areaAt(0.75, 0.5),
     Grid{sideBySide, 1},
     {{nullptr, {{0, sideBySide, 1}, {1, sideBySide, 0}}},
      {"next", {{2, full, 0}}},
      {"prev", {{0, sideBySide, 1}, {1, sideBySide, 0}}}}},
    // Letting Super go first leaves the drag running: the drop still lands.
    {"WindowDroppedAfterSuperIsLetGoStillSwaps",
     mergeFirstTwo,
     slotOf(sideBySide, 0),
     areaAt(0.75, 0.5),
     Grid{sideBySide, 1},
     {{nullptr, {{0, sideBySide, 1}, {1, sideBySide, 0}}}},
     false,
     true},
    {"WindowOntoTheBottomStacksTheCard",
     mergeFirstTwo,
     slotOf(sideBySide, 0),
     areaAt(0.5, 0.9),
     Grid{stacked, 1},
     {{nullptr, {{1, stacked, 0}, {0, stacked, 1}}}}},
    // Below the work area (on the window manager's toolbar) there is no target.
    {"WindowDroppedBelowTheWorkAreaChangesNothing",
     mergeFirstTwo,
     slotOf(sideBySide, 0),
     areaAt(0.25, 1.01),
     std::nullopt,
     {{nullptr, {{0, sideBySide, 0}, {1, sideBySide, 1}}}}},
    {"OnlyWindowOntoTheLeftFifthTakesTheLeftHalf",
     {},
     slotOf(full, 0),
     areaAt(0.1, 0.5),
     Grid{sideBySide, 0},
     {{nullptr, {{2, sideBySide, 0}}}, {"prev", {{1, full, 0}}}}},
    {"WindowOntoAnotherCardsRowMovesItThere",
     mergeFirstTwo,
     slotOf(sideBySide, 1),
     stripRow(1, 3), // two cards and the new-card row
     std::nullopt,
     {{nullptr, {{0, full, 0}}}, {"next", {{2, sideBySide, 0}, {1, sideBySide, 1}}}}},
    {"WindowOntoTheNewCardRowGetsACardOfItsOwn",
     mergeFirstTwo,
     slotOf(sideBySide, 1),
     stripRow(2, 3),
     std::nullopt,
     {{nullptr, {{0, full, 0}}}, {"next", {{1, full, 0}}}, {"next", {{2, full, 0}}}}},
    {"CardRowOntoALeftSlotJoinsTheCards",
     {},
     stripRow(0, 3),
     areaAt(0.25, 0.5),
     Grid{sideBySide, 0},
     {{nullptr, {{0, sideBySide, 0}, {2, sideBySide, 1}}}, {"prev", {{1, full, 0}}}}},
    // Spacing: a gap drag counts twice (both windows give way), a margin drag once; the card
    // keeps its own spacing through a switch, the other card the global one.
    {"GapDraggedRightWidensTheGap", mergeFirstTwo, gapSpot, by(10, 0), std::nullopt,
     spacedThroughASwitch({28, 8, 8}), true},
    {"LeftMarginDraggedInWidensBothSideMargins", mergeFirstTwo, leftEdge, by(30, 0), std::nullopt,
     spacedThroughASwitch({8, 38, 8}), true},
    // Letting Super go ends the spacing drag where it stands.
    {"MarginDragEndedByLettingSuperGoKeepsItsSpacing", mergeFirstTwo, leftEdge, by(30, 0),
     std::nullopt, spacedThroughASwitch({8, 38, 8}), true, true},
    // Dragged far beyond: the inner area keeps 240 points of width.
    {"LeftMarginDraggedFarStopsAtTheLeastInnerWidth",
     mergeFirstTwo,
     leftEdge,
     by(1000, 0),
     std::nullopt,
     {{nullptr, {{0, sideBySide, 0, {8, 600, 8}}, {1, sideBySide, 1, {8, 600, 8}}}}},
     true},
    // Both margins in proportion to the inner area (1424 x 864 on the 1440 x 880 work area):
    // s = 30 / 1424 + 20 / 864, margins 8 + 1424 s / 2 and 8 + 864 s / 2, rounded.
    {"CornerDraggedInGrowsBothMarginsInProportion", mergeFirstTwo, topLeftCorner, by(30, 20),
     std::nullopt, spacedThroughASwitch({8, 39, 27}), true},
    {"BottomMarginDraggedUpWidensTopAndBottomMargins", mergeFirstTwo, bottomEdge, by(0, -20),
     std::nullopt, spacedThroughASwitch({8, 8, 28}), true},
};

class VeskGrabDrag : public VeskSession, public ::testing::WithParamInterface<DragCase> {
protected:
    Point where(const Spot& spot, const Point& press) const {
        const std::vector<Rect> card = slots(sideBySide);
        switch (spot.kind) {
        case Spot::Kind::slot:
            return slots(spot.arrangement)[static_cast<std::size_t>(spot.index)].center();
        case Spot::Kind::area:
            return {workarea.x + spot.x * workarea.width, workarea.y + spot.y * workarea.height};
        case Spot::Kind::stripRow: {
            const Rect strip = stripFrame(spot.rows);
            return {strip.midX(), strip.y + 10 + 75.0 * spot.index + 37.5};
        }
        case Spot::Kind::gap:
            // Right of the gap's middle, where the gap grows toward the right.
            return {(card[0].maxX() + card[1].x) / 2 + 2, card[0].y + card[0].height / 4};
        case Spot::Kind::leftEdge:
            return {workarea.x + 4, card[0].y + card[0].height / 4};
        case Spot::Kind::topLeftCorner:
            return {workarea.x + 20, workarea.y + 20};
        case Spot::Kind::bottomEdge:
            return {card[0].x + card[0].width / 4, workarea.maxY() - 4};
        case Spot::Kind::by:
            return {press.x + spot.x, press.y + spot.y};
        }
        return press;
    }

    /// Moves the pointer there, in whole pixels.
    std::vector<std::string> moveTo(const Point& p) const {
        return {"mousemove", std::to_string(std::lround(p.x)), std::to_string(std::lround(p.y))};
    }

    /// Whether a screenshot shows the drop grid of `grid` over `base`: a box on every slot (the
    /// pixels just inside its edges drawn, those just outside untouched), the hovered one
    /// filled with the accent and the others plain.
    ::testing::AssertionResult gridShows(const QImage& base, const QImage& now, const Grid& grid) {
        const std::vector<Rect> boxes = slots(grid.arrangement);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Rect& b = boxes[i];
            // Bands along each edge, a quarter of the way along it (clear of the grab layer's
            // handles, which stand in the middles and corners): 2 wide, 1 inside the box's
            // edge and 2 outside it.
            const double qy = b.y + b.height / 4;
            const double qx = b.x + b.width / 4;
            const Rect inside[] = {{b.x + 1, qy, 2, 20},
                                   {b.maxX() - 3, qy, 2, 20},
                                   {qx, b.y + 1, 20, 2},
                                   {qx, b.maxY() - 3, 20, 2}};
            const Rect outside[] = {{b.x - 4, qy, 2, 20},
                                    {b.maxX() + 2, qy, 2, 20},
                                    {qx, b.y - 4, 20, 2},
                                    {qx, b.maxY() + 2, 20, 2}};
            for (int edge = 0; edge < 4; ++edge) {
                if (changedShare(base, now, pixelsOf(inside[edge])) < 0.9) {
                    return ::testing::AssertionFailure()
                           << "box " << i << ": edge " << edge << " not drawn";
                }
                if (changedShare(base, now, pixelsOf(outside[edge])) > 0) {
                    return ::testing::AssertionFailure()
                           << "box " << i << ": drawn beyond edge " << edge;
                }
            }
            const QRect middle = pixelsOf(Rect(b.x + 24, b.y + 24, b.width - 48, b.height - 48));
            const double blue = blueness(now, middle);
            const bool hovered = static_cast<int>(i) == grid.hovered;
            if (hovered ? blue < 20 : blue > 10) {
                return ::testing::AssertionFailure()
                       << "box " << i << (hovered ? " not" : "") << " accent-filled: " << blue;
            }
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult framesAre(const std::vector<Place>& shown,
                                         const std::vector<std::uint32_t>& all) {
        const auto want = [&](std::uint32_t window) -> std::optional<Rect> {
            for (const Place& place : shown) {
                if (all[static_cast<std::size_t>(place.window)] == window) {
                    return slots(place.arrangement,
                                 place.spacing)[static_cast<std::size_t>(place.slot)];
                }
            }
            return std::nullopt;
        };
        // Frames are whole pixels; a slot's edges may fall on halves.
        const auto near = [](const Rect& a, const Rect& b) {
            return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 &&
                   std::abs(a.maxX() - b.maxX()) <= 1 && std::abs(a.maxY() - b.maxY()) <= 1;
        };
        const bool held = test::waitUntil([&] {
            return std::all_of(all.begin(), all.end(), [&](std::uint32_t window) {
                const auto frame = probe->frame(window);
                const auto slot = want(window);
                return frame && (slot ? near(*frame, *slot) : parked(window));
            });
        });
        if (held) {
            return ::testing::AssertionSuccess();
        }
        auto failure = ::testing::AssertionFailure();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto frame = probe->frame(all[i]);
            const auto slot = want(all[i]);
            failure << "window " << i << " at ";
            if (frame) {
                failure << frame->x << "," << frame->y << " " << frame->width << "x"
                        << frame->height;
            }
            failure << ", wanted ";
            if (slot) {
                failure << slot->x << "," << slot->y << " " << slot->width << "x" << slot->height;
            } else {
                failure << "parked";
            }
            failure << "; ";
        }
        return failure;
    }
};

TEST_P(VeskGrabDrag, DropLandsAsDragged) {
    const DragCase& c = GetParam();
    startVesk();
    const std::vector<std::uint32_t> all = xtermCards({"one", "two", "three"});
    ASSERT_FALSE(HasFailure());
    for (const char* name : c.before) {
        command(name);
    }
    // The strip of the commands gone, so that it cannot stand for the grab mode's.
    ASSERT_TRUE(test::waitUntil([&] {
        return !panelAt(stripFrame(2)).has_value() && !panelAt(stripFrame(3)).has_value();
    }));
    const QImage plain = test::screenshot(*probe);
    const int cards = c.before.empty() ? 3 : 2;

    // Super alone, held: the grab layer over the work area and the strip beside it.
    ASSERT_TRUE(session.run({"xdotool", "keydown", "super"}));
    const bool layer = test::waitUntil(
        [&] { return panelAt(workarea).has_value() && panelAt(stripFrame(cards)).has_value(); });
    if (!layer) {
        session.run({"xdotool", "keyup", "super"});
        FAIL() << "no grab layer; " << describePanels();
    }
    // Drawn: a move button in the middle of each of the card's slots.
    const std::vector<Rect> shownSlots = slots(c.before.empty() ? full : sideBySide);
    QImage held;
    ASSERT_TRUE(test::waitUntil([&] {
        held = test::screenshot(*probe);
        return std::all_of(shownSlots.begin(), shownSlots.end(), [&](const Rect& slot) {
            return accentShare(held, pixelsOf(Rect(slot.midX() - 20, slot.midY() - 20, 40, 40))) >
                   0.5;
        });
    })) << "the grab layer is not drawn";

    const Point press = where(c.from, {});
    const Point release = where(c.to, press);
    std::vector<std::string> drag{"xdotool"};
    for (const std::string& word : moveTo(press)) {
        drag.push_back(word);
    }
    drag.push_back("mousedown");
    drag.push_back("1");
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        for (const std::string& word :
             moveTo({press.x + (release.x - press.x) * t, press.y + (release.y - press.y) * t})) {
            drag.push_back(word);
        }
    }
    ASSERT_TRUE(session.run(drag));

    // A window drag under way: the strip has grown its new-card row, the ghost follows the
    // pointer.
    const bool windowDrag = c.from.kind == Spot::Kind::slot;
    const Rect ghost(release.x - 24, release.y - 24, 48, 48);
    if (windowDrag) {
        EXPECT_TRUE(test::waitUntil([&] {
            return panelAt(stripFrame(cards + 1)).has_value() && panelAt(ghost).has_value();
        })) << "no window drag; "
            << describePanels();
    }
    if (c.grid) {
        // A window dragged keeps the grab layer under the grid; a card row hides it.
        const QImage& base = c.from.kind == Spot::Kind::stripRow ? plain : held;
        QImage midway;
        const bool shown = test::waitUntil([&] {
            midway = test::screenshot(*probe);
            return gridShows(base, midway, *c.grid);
        });
        test::writePng(midway, QStringLiteral("grab-drag-") + QString::fromLatin1(c.name));
        EXPECT_TRUE(shown) << gridShows(base, midway, *c.grid).message();
    }
    if (c.live) {
        // A spacing drag lays the card out again while the pointer moves.
        EXPECT_TRUE(framesAre(c.after.front().shown, all)) << "midway";
        // The value label, accent-filled, 14 right of and below the pointer.
        const QRect label = pixelsOf(Rect(release.x + 16, release.y + 16, 8, 8));
        QImage midway;
        EXPECT_TRUE(test::waitUntil([&] {
            midway = test::screenshot(*probe);
            return accentShare(midway, label) > 0.9;
        })) << "no value label";
        test::writePng(midway, QStringLiteral("grab-drag-") + QString::fromLatin1(c.name));
    }
    if (c.superReleasedFirst) {
        ASSERT_TRUE(session.run({"xdotool", "keyup", "super"}));
        // A spacing drag ends with grab mode: the layer goes before the button is let go.
        if (!windowDrag) {
            EXPECT_TRUE(test::waitUntil([&] { return !panelAt(workarea).has_value(); }));
        }
    }
    ASSERT_TRUE(session.run({"xdotool", "mouseup", "1"}));
    // The drop is taken once the ghost has gone.
    if (windowDrag) {
        EXPECT_TRUE(test::waitUntil([&] { return !panelAt(ghost).has_value(); }))
            << "the ghost stays";
    }
    if (!c.superReleasedFirst) {
        ASSERT_TRUE(session.run({"xdotool", "keyup", "super"}));
    }
    EXPECT_TRUE(test::waitUntil([&] { return !panelAt(workarea).has_value(); }))
        << describePanels();

    for (const Step& step : c.after) {
        if (step.command != nullptr) {
            command(step.command);
        }
        EXPECT_TRUE(framesAre(step.shown, all))
            << (step.command != nullptr ? step.command : "after the drop");
    }
}

INSTANTIATE_TEST_SUITE_P(Drags, VeskGrabDrag, ::testing::ValuesIn(dragCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk
