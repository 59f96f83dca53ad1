// The park mark's decoding (any client can set the property), which frames are parks, clamping a
// remembered frame onto a screen, and the records of parks, returns and kept states.
#include "platform/linux/x11/frames.h"
#include "platform/linux/x11/park_mark.h"
#include "platform/linux/x11/window_records.h"

#include <cstring>

#include <gtest/gtest.h>

namespace vesk::x11 {
namespace {

/// Hands the records an event as xcb does: its 32 bytes, then the full sequence number.
template <typename Event>
void deliver(WindowRecords& records, const Event& event, std::uint32_t sequence = 0) {
    // xcb_generic_event_t keeps full_sequence right behind the 32 bytes of the wire event. A
    // larger event type would make the copy below run into that field, so it is refused at compile
    // time.
    static_assert(sizeof(Event) <= 32);
    xcb_generic_event_t delivered{};
    std::memcpy(&delivered, &event, sizeof event);
    delivered.full_sequence = sequence;
    records.noteEvent(&delivered);
}

// Builds a property as a read of format 32 hands it over: four bytes an item, in the byte order of
// this machine.
Property integers(const std::vector<std::uint32_t>& items, xcb_atom_t type = XCB_ATOM_INTEGER) {
    Property p{type, 32, std::vector<std::uint8_t>(items.size() * 4)};
    // An empty vector may hand out a null data pointer, which memcpy must not get even for zero
    // bytes.
    if (!items.empty()) {
        std::memcpy(p.bytes.data(), items.data(), p.bytes.size());
    }
    return p;
}

TEST(ParkMarkTest, WhatIsWrittenReadsBackAndAnythingElseIsRefused) {
    // The second frame has a negative origin: -1440 travels as 0xfffffa60 and has to come back
    // signed.
    for (const Rect& frame : {Rect(100, 50, 700, 500), Rect(-1440, -20, 1440, 900)}) {
        EXPECT_EQ(parkmark::frameFrom(integers(parkmark::valuesOf(frame))), frame);
    }
    // As a height this is -1 once taken as signed, the way the origins above are read.
    const std::uint32_t minusOne = 0xffffffffu;
    struct Case {
        const char* what;
        std::optional<Property> property;
    };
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
    // What counts is the overlap with the root. At 1439, 899 it is 1440 - 1439 = 1 column by 900 -
    // 899 = 1 row; at -599 the right edge is -599 + 600 = 1, again one column. The two refused
    // corner cases each add one column or one row, so they show two pixels.
    const Case cases[] = {
        {{1439, 899, 600, 400}, true},  // bottom-right corner, one pixel left
        {{-599, 899, 600, 400}, true},  // bottom-left corner
        {{3000, 3000, 600, 400}, true}, // nowhere near
        {{1438, 899, 600, 400}, false}, // two pixels
        {{1439, 898, 600, 400}, false}, // two pixels
        {{100, 100, 600, 400}, false},  // a placement
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isParkFrame(c.frame, root), c.park) << c.frame;
    }
}

TEST(ParkMarkTest, RememberedFramesAreClampedOntoTheScreen) {
    const Rect screen(0, 0, 1440, 874);
    EXPECT_EQ(clampedInto(Rect(100, 100, 600, 400), screen), Rect(100, 100, 600, 400));
    // The size is kept and the origin pulled back until the far edges fit: 1440 - 600 = 840 and
    // 874 - 400 = 474.
    EXPECT_EQ(clampedInto(Rect(1439, 899, 600, 400), screen), Rect(840, 474, 600, 400));
    EXPECT_EQ(clampedInto(Rect(-500, -30, 600, 400), screen), Rect(0, 0, 600, 400));
    // A frame larger than the screen cannot be moved into it, so its size is cut to the screen's
    // as well.
    EXPECT_EQ(clampedInto(Rect(50, 50, 2000, 1000), screen), Rect(0, 0, 1440, 874));
}

// Takes window 7 through several parks on the same records, so each step rests on what the one
// before left. The point asked for and the point where the iconified window is kept differ on
// purpose: a restore by another client must answer with the kept one.
TEST(ParkMarkTest, AnIconifiedParkStaysParkedUntilRestoredByAnotherClient) {
    Atoms atoms;
    WindowRecords records(atoms);
    const Point asked{1439, 899};
    const Point kept{845, 479};
    records.parked(7, asked);
    records.hid(7, kept);
    records.parked(7, asked);
    EXPECT_TRUE(records.hidden(7)) << "parked again, still iconified";
    EXPECT_EQ(records.park(7)->asked, asked);

    // This program's return ends the park: a restore told afterwards is its own.
    records.revealing(7, Point{100, 100});
    EXPECT_FALSE(records.hidden(7));
    EXPECT_EQ(records.revealTarget(7), (Point{100, 100}));
    EXPECT_FALSE(records.restoredByAnother(7, 50)) << "the news of the own return";
    records.arrived(records.revealTargets(), {7});
    records.parked(7, asked);
    records.hid(7, kept);
    EXPECT_TRUE(records.hidden(7));
    // Without a proof there is no sequence number to compare with, so a read that shows the window
    // may date from before it was hidden.
    EXPECT_FALSE(records.restoredByAnother(7, 60)) << "hidden, but not proved so yet";
    // The proof carries the sequence number 100: the read at 90 cannot speak of a restore after
    // it, the read at 101 can.
    records.provedHidden(7, 100);
    EXPECT_FALSE(records.restoredByAnother(7, 90)) << "a read sent before the proof";
    EXPECT_EQ(records.restoredByAnother(7, 101), kept)
        << "a task bar brings it back where it was kept";
    EXPECT_FALSE(records.hidden(7));
    EXPECT_EQ(records.revealTarget(7), kept) << "and its return is awaited there";
    EXPECT_FALSE(records.restoredByAnother(7, 102)) << "once";
    records.parked(7, asked);
    EXPECT_FALSE(records.revealTarget(7).has_value()) << "a park takes over from its return";
    records.parked(7, asked);
    records.hid(7, kept);
    // This is 16 short of the wrap, so 5 lies 21 requests later. A plain comparison would take 5
    // for the older number and miss the restore.
    records.provedHidden(7, 0xfffffff0u);
    EXPECT_EQ(records.restoredByAnother(7, 5), kept) << "past the wrap of sequence numbers";
    EXPECT_FALSE(records.restoredByAnother(8, 200)) << "never hidden";
}

TEST(ParkMarkTest, MarksThisProgramWroteOrReadAreKnownUntilTheWindowGoes) {
    Atoms atoms;
    WindowRecords records(atoms);
    // The mark has two levels: the outer optional tells whether anything is known of the window,
    // the inner one whether it has a mark.
    EXPECT_FALSE(records.mark(7).has_value()) << "never written or read: asked";
    records.noteMark(7, std::nullopt);
    ASSERT_TRUE(records.mark(7).has_value());
    EXPECT_FALSE(records.mark(7)->has_value()) << "known to have none";
    records.noteMark(7, Rect(60, 40, 300, 200));
    EXPECT_EQ(records.mark(7), std::optional<std::optional<Rect>>(Rect(60, 40, 300, 200)));
    xcb_destroy_notify_event_t gone{};
    gone.response_type = XCB_DESTROY_NOTIFY;
    gone.event = gone.window = 7;
    deliver(records, gone);
    EXPECT_FALSE(records.mark(7).has_value()) << "its id may name another window next";
}

TEST(ParkMarkTest, EventsForgetWhatTheyMayHaveChanged) {
    Atoms atoms;
    // No server hands out atoms here. The number only has to lie outside the predefined atoms,
    // which end at 68, so that it cannot be taken for WM_NAME or WM_ICON_NAME.
    atoms.netWmState = 300;
    WindowRecords records(atoms);
    auto property = [&](xcb_window_t window, xcb_atom_t atom) {
        xcb_property_notify_event_t e{};
        e.response_type = XCB_PROPERTY_NOTIFY;
        e.window = window;
        e.atom = atom;
        deliver(records, e);
    };
    records.follow(7, true);
    WindowFacts facts;
    facts.id = 7;
    facts.exists = true;
    facts.state.maximizedVert = true;
    // The count passed along stands for the moment the read was sent. No event came since, so the
    // state is kept.
    records.keepStates({facts}, records.statesSeen());
    ASSERT_EQ(records.state(7), facts.state);
    records.noteGeometry(7, KnownGeometry{{}, Size{300, 200}, 10, false, false});

    property(7, XCB_ATOM_WM_ICON_NAME);
    EXPECT_TRUE(records.state(7).has_value()) << "a property that describes nothing";
    EXPECT_FALSE(records.takeStale(7));
    property(7, XCB_ATOM_WM_NAME);
    EXPECT_TRUE(records.takeStale(7)) << "the title changed";
    // Taking clears the flag, so the check after the state change below sees only what that change
    // did.
    EXPECT_FALSE(records.takeStale(7)) << "taken once";
    // Taken ahead of the event, as by a read already under way. Handing it to keepStates
    // afterwards must not bring the forgotten state back.
    const std::uint64_t before = records.statesSeen();
    property(7, atoms.netWmState);
    EXPECT_FALSE(records.state(7).has_value());
    EXPECT_FALSE(records.takeStale(7)) << "a state change is read with the states alone";
    records.keepStates({facts}, before);
    EXPECT_FALSE(records.state(7).has_value()) << "a read sent before the change tells less";

    // The client's own configure notifications: older than the last read, or after a write,
    // they are no news.
    auto configured = [&](Size size, unsigned int sequence) {
        xcb_configure_notify_event_t e{};
        e.response_type = XCB_CONFIGURE_NOTIFY;
        e.event = e.window = 7;
        e.width = static_cast<std::uint16_t>(size.width);
        e.height = static_cast<std::uint16_t>(size.height);
        xcb_generic_event_t event{}; // with room for the sequence xcb adds
        std::memcpy(&event, &e, sizeof e);
        event.full_sequence = sequence;
        records.noteEvent(&event);
    };
    records.track(7, TrackedClient{});
    // The geometry was noted at sequence 10: a notification numbered 9 is older and ignored, one
    // numbered 11 replaces the size.
    configured(Size{150, 100}, 9);
    EXPECT_EQ(records.geometry(7)->client, (Size{300, 200}));
    configured(Size{320, 210}, 11);
    EXPECT_EQ(records.geometry(7)->client, (Size{320, 210}));
    // Now the first flag is set. Notification 13 is later than 12, yet the size stays 500 x 400,
    // where an equally late one was taken above.
    records.noteGeometry(7, KnownGeometry{{}, Size{500, 400}, 12, true, false});
    configured(Size{320, 210}, 13);
    EXPECT_EQ(records.geometry(7)->client, (Size{500, 400}));

    records.parked(7, Point{1439, 899});
    xcb_destroy_notify_event_t destroyed{};
    destroyed.response_type = XCB_DESTROY_NOTIFY;
    destroyed.event = 7;
    destroyed.window = 7;
    deliver(records, destroyed);
    EXPECT_FALSE(records.park(7).has_value()) << "a window's record goes with it";
    EXPECT_FALSE(records.geometry(7).has_value());
    EXPECT_TRUE(records.tracks(7)) << "kept until the tracker has reported it gone";
    records.follow(7, false, true);
    EXPECT_FALSE(records.tracks(7));
}

// Sequence numbers tell which events a read's answer already holds: this program's own
// moves ahead of a confirming read do not make it stale, an event sent during or after it does.
TEST(ParkMarkTest, AReadKeepsWhatShowsUnlessAnEventSentSinceMayBeNewer) {
    Atoms atoms;
    WindowFacts f;
    f.id = 7;
    f.exists = true;
    f.viewable = true;
    // Grows with each move, so no two events of this test tell the same position.
    std::int16_t x = 0;
    // In a frame of a window manager: a move of the frame (told on the root) says nothing of
    // where the client stands inside it.
    auto followed = [](WindowRecords& records) {
        records.follow(7, true);
        // Ties events about window 70 to the facts of client 7; the moves below name only the
        // frame.
        records.setFrame(7, 70);
    };
    auto moved = [&](WindowRecords& records, std::uint32_t sequence) {
        xcb_configure_notify_event_t e{};
        e.response_type = XCB_CONFIGURE_NOTIFY;
        e.event = 1;
        e.window = 70;
        e.x = ++x;
        deliver(records, e, sequence);
    };
    struct Case {
        const char* name;
        std::uint32_t event;
        std::uint32_t sentFrom;
        bool kept;
    };
    // An event carries the number of the last request the server had handled. One numbered 99 came
    // before request 100 and is in its answer; one numbered 100 may have come after that answer.
    // The order holds across the wrap, where 0xfffffff0 is 21 before 5.
    const Case cases[] = {
        {"a move sent before the read", 99, 100, true},
        {"a move sent with the read's first request", 100, 100, false},
        {"a move sent during the read", 105, 100, false},
        {"a move before the read, past the wrap", 0xfffffff0u, 5, true},
        {"a move during the read, past the wrap", 5, 0xfffffff0u, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WindowRecords records(atoms, 1);
        followed(records);
        // Taken before the move, so the count has changed by the time the read is kept and the
        // sequence numbers have to decide.
        const std::uint64_t seen = records.shownSeen(7);
        moved(records, k.event);
        records.keepShown({f}, {seen}, k.sentFrom);
        EXPECT_EQ(records.shown(7, 0).has_value(), k.kept);
        // Matters for the kept cases, as the others are already empty. For 0xfffffff0 the sum
        // wraps to 984, which is still later.
        moved(records, k.sentFrom + 1000);
        EXPECT_FALSE(records.shown(7, 0).has_value()) << "forgotten by a later event";
    }
    WindowRecords records(atoms, 1);
    followed(records);
    const std::uint64_t seen = records.shownSeen(7);
    // A write brings no event number to compare, so the facts are refused however late the read
    // was sent, here 5000.
    records.wrote(7);
    records.keepShown({f}, {seen}, 5000);
    EXPECT_FALSE(records.shown(7, 0).has_value()) << "a write of this program after the read";
}

// A window that is its own frame (no window manager): the server carries out a configure
// request as sent, and its notification is where the window stands; the kept facts follow it,
// and stand again once a reply past the request was read.
TEST(ParkMarkTest, AWindowThatIsItsOwnFrameIsKeptWhereItsNotificationsSay) {
    Atoms atoms;
    WindowRecords records(atoms, 1);
    records.follow(8, true);
    records.setFrame(8, 8);
    WindowFacts f;
    f.id = 8;
    f.exists = true;
    f.viewable = true;
    f.client = Rect(10, 10, 300, 200);
    records.keepShown({f}, {records.shownSeen(8)}, 50);
    ASSERT_TRUE(records.shown(8, 0).has_value());
    // Notes a request sent as number 60. The second argument of shown is how far replies have been
    // read: at 59 the request may still be under way, so nothing is given; at 61 it is settled.
    records.configured(8, 60);
    EXPECT_FALSE(records.shown(8, 59).has_value()) << "its request not yet answered past";
    xcb_configure_notify_event_t e{};
    e.response_type = XCB_CONFIGURE_NOTIFY;
    e.event = 1;
    e.window = 8;
    e.x = 1439;
    e.y = 899;
    e.width = 300;
    e.height = 200;
    // The notification gives the outer corner of the border, so the client's own area starts one
    // pixel further in: 1439 + 1 and 899 + 1.
    e.border_width = 1;
    deliver(records, e, 60);
    auto kept = records.shown(8, 61);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->client, Rect(1440, 900, 300, 200)) << "inside its border";
    // The count is fresh here, so only the number 55, before the notification's 60, shows that
    // this read with its old origin 10, 10 is out of date.
    records.keepShown({f}, {records.shownSeen(8)}, 55);
    EXPECT_EQ(records.shown(8, 61)->client, Rect(1440, 900, 300, 200))
        << "a read sent before the notification tells less";
    // Map and unmap notifications share their layout up to the window, and response_type tells the
    // records which one it is.
    xcb_map_notify_event_t unmapped{};
    unmapped.response_type = XCB_UNMAP_NOTIFY;
    unmapped.event = unmapped.window = 8;
    deliver(records, unmapped, 70);
    // 71 is past both the request and the unmap, so it is the unmap itself that empties the
    // answer, not a pending request.
    EXPECT_FALSE(records.shown(8, 71).has_value()) << "an unmap is read again";
}

} // namespace
} // namespace vesk::x11
