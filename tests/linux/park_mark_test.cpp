// The park mark's decoding (any client can set the property), which moves are parks, clamping a
// remembered frame onto a screen, and the position a parked window reads as.
#include "platform/linux/x11/park_mark.h"
#include "platform/linux/x11/parked_windows.h"

#include <cstring>

#include <gtest/gtest.h>

namespace vesk::x11 {
namespace {

// Checks the parking rules on properties, rectangles and points built in memory, so no X server is
// needed. integers() packs 32-bit items into a property's raw bytes, and the decoding test feeds
// these to the mark's reader. The ParkedWindows tests drive one object through a sequence of
// calls. Their order matters, because reported() and mappedByAnother() also change what the object
// remembers.
Property integers(const std::vector<std::uint32_t>& items, xcb_atom_t type = XCB_ATOM_INTEGER) {
    Property p{type, 32, std::vector<std::uint8_t>(items.size() * 4)};
    // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
    if (!items.empty()) {
        std::memcpy(p.bytes.data(), items.data(), p.bytes.size());
    }
    return p;
}

TEST(ParkMarkTest, WhatIsWrittenReadsBackAndAnythingElseIsRefused) {
    // The second frame starts left of and above the root. As a 32-bit item -1440 is 0xfffffa60, so
    // the reader must take items as signed.
    for (const Rect& frame : {Rect(100, 50, 700, 500), Rect(-1440, -20, 1440, 900)}) {
        EXPECT_EQ(parkmark::frameFrom(integers(parkmark::valuesOf(frame))), frame);
    }
    const std::uint32_t minusOne = 0xffffffffu;
    struct Case {
        const char* what;
        std::optional<Property> property;
    };
    // The last row holds 16 bytes, as many as four 32-bit items, so the byte count alone does not
    // give it away.
    const Case refused[] = {
        {"absent", std::nullopt},
        {"three values", integers({1, 2, 3})},
        {"five values", integers({1, 2, 3, 4, 5})},
        {"another type", integers({1, 2, 3, 4}, XCB_ATOM_CARDINAL)},
        {"no width", integers({1, 2, 0, 4})},
        {"negative height", integers({1, 2, 3, minusOne})},
        {"absurd width", integers({1, 2, 40000, 4})},
        {"absurd origin", integers({100000, 2, 3, 4})},
        {"bytes", Property{XCB_ATOM_INTEGER, 8, std::vector<std::uint8_t>(16, 1)}},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(parkmark::frameFrom(c.property)) << c.what;
    }
}

TEST(ParkMarkTest, ParksLeaveAtMostAPixelOnTheRoot) {
    const Rect root(0, 0, 1440, 900);
    struct Case {
        Rect frame;
        bool park;
    };
    // At 1439,899 the overlap with the root is 1440 - 1439 = 1 by 900 - 899 = 1 pixel; at x -599
    // it is -599 + 600 = 1 wide.
    const Case cases[] = {
        {{1439, 899, 600, 400}, true},  // bottom-right corner, one pixel left
        {{-599, 899, 600, 400}, true},  // bottom-left corner
        {{3000, 3000, 600, 400}, true}, // nowhere near
        {{1438, 899, 600, 400}, false}, // two pixels
        {{1439, 898, 600, 400}, false}, // two pixels
        {{100, 100, 600, 400}, false},  // a placement
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParkedWindows::isParkFrame(c.frame, root), c.park) << c.frame;
    }
}

TEST(ParkMarkTest, RememberedFramesAreClampedOntoTheScreen) {
    const Rect screen(0, 0, 1440, 874);
    EXPECT_EQ(clampedInto(Rect(100, 100, 600, 400), screen), Rect(100, 100, 600, 400));
    // The far edges decide here: 1440 - 600 = 840 and 874 - 400 = 474, with the size kept.
    EXPECT_EQ(clampedInto(Rect(1439, 899, 600, 400), screen), Rect(840, 474, 600, 400));
    EXPECT_EQ(clampedInto(Rect(-500, -30, 600, 400), screen), Rect(0, 0, 600, 400));
    // A frame larger than the screen is cut to the screen's size as well as moved.
    EXPECT_EQ(clampedInto(Rect(50, 50, 2000, 1000), screen), Rect(0, 0, 1440, 874));
}

TEST(ParkMarkTest, AParkedWindowReadsAsSentUntilItMoves) {
    ParkedWindows parked;
    const Point asked{1439, 899};
    const Point clamped{1380, 860};
    EXPECT_EQ(parked.reported(7, clamped), clamped) << "never parked";
    parked.parked(7, asked);
    EXPECT_EQ(parked.reported(7, clamped), asked) << "where the window manager put it";
    // Half a pixel off the place first reported is not a move.
    EXPECT_EQ(parked.reported(7, Point{1380.5, 860}), asked);
    // This reading ends the park, so the same clamped point below is no longer translated to the
    // asked one.
    EXPECT_EQ(parked.reported(7, Point{900, 500}), (Point{900, 500})) << "moved by the user";
    EXPECT_EQ(parked.reported(7, clamped), clamped) << "no longer parked";
    parked.parked(8, asked);
    parked.placed(8);
    EXPECT_EQ(parked.reported(8, clamped), clamped);
}

TEST(ParkMarkTest, AnIconifiedParkStaysParkedUntilMappedAndTellsOwnMapsFromOthers) {
    ParkedWindows parked;
    const Point asked{1439, 899};
    const Point kept{845, 479};
    parked.parked(7, asked);
    parked.hid(7, kept);
    EXPECT_EQ(parked.reported(7, kept), asked);
    // The same point ended the park in the test above; while hidden, positions are not taken as
    // moves.
    EXPECT_EQ(parked.reported(7, Point{900, 500}), asked) << "moved while iconified";
    parked.parked(7, asked);
    EXPECT_TRUE(parked.hidden(7)) << "parked again, still iconified";

    // This program's return, parked and hidden again before its map notification is read.
    parked.revealing(7);
    EXPECT_FALSE(parked.hidden(7));
    parked.parked(7, asked);
    parked.hid(7, kept);
    // revealing() left one map notification owed. This call uses it up without ending the new
    // hiding, so only the next one counts as another client's.
    EXPECT_FALSE(parked.mappedByAnother(7)) << "the late notification of the own return";
    EXPECT_TRUE(parked.hidden(7));
    EXPECT_EQ(parked.mappedByAnother(7), kept) << "a task bar brings it back where it was kept";
    EXPECT_FALSE(parked.hidden(7));
    EXPECT_FALSE(parked.mappedByAnother(7)) << "once";
    EXPECT_FALSE(parked.mappedByAnother(8)) << "never hidden";
}

} // namespace
} // namespace vesk::x11
