// The write side: placement writes and re-centring, live coalescing, the park corner, attempts
// and log lines, focus, frame reads and flush. Every write must come from the writer queue.
#include "platform/sim/sim_log.h"
#include "unit/windowsystem/bridge_fixture.h"
#include "unit/windowsystem/forwarding_services.h"

#include <limits>

#include <gmock/gmock.h>

namespace vesk::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Fixture for tests of the server's write side. A test gets a window from known(), asks the server
// to place, park or focus it, runs the writer's jobs with sim.drainQueues() and then compares the
// recorded writes, their virtual times and the log. Until the queues are drained or flushed
// nothing has been written, so a check made before that shows that the main thread only queued
// work.
class Placement : public BridgeTest {
protected:
    // Where a known window stands before a test moves it. It is also passed as the previous frame
    // where both position and size should count as changed.
    static constexpr Rect start{100, 100, 800, 600};

    /// An application with one known window at `start`; calls so far forgotten.
    WindowNumber known(const std::function<void(sim::SimWindow&)>& tweak = {}) {
        // Each call launches another application and overwrites pid, so a test that loops over
        // cases gets an untouched window every time. A test needing several windows of one
        // application calls this once and then open(pid, ...).
        pid = launch("com.example.editor");
        const WindowNumber w = open(pid, start, tweak);
        // Listing is how the server learns of the window: place, park and focus queue nothing for
        // a number it does not know. Tests that open more windows afterwards must list again for
        // the same reason.
        server().list().value();
        // The calls made by the listing would otherwise mix with those a test compares exactly.
        forgetCalls();
        return w;
    }

    // Gives the virtual time of each position write to one window, in the order written. A park
    // writes the position once per attempt, so the length is the number of attempts and the gaps
    // are the sleeps between them.
    std::vector<double> positionWriteTimes(WindowNumber window) {
        std::vector<double> times;
        for (const sim::AxCall& call : sim.accessibility().writes()) {
            if (call.element.id == window && call.name == ax::position) {
                times.push_back(call.time);
            }
        }
        return times;
    }

    /// Runs the server over an InterposedAccessibility; call before the server is made.
    void interpose() {
        // The interposer wraps the simulated accessibility, so forwarded calls are still recorded
        // there. Reads it fails or answers itself are not forwarded and leave no record.
        interposed = std::make_unique<InterposedAccessibility>(sim.accessibility());
        Platform base = sim.platform();
        // Only the accessibility service is swapped; the other services stay those of the
        // simulation, so windows, queues and log are shared with the rest of the fixture.
        platform.emplace(Platform{*interposed, base.windowServices, base.workspace, base.screens,
                                  base.dispatch, base.log, base.defaults, base.ui});
    }

    /// Runs act once, the first time the writer is about to write a position.
    void duringFirstWrite(std::function<void()> act) {
        // The hook runs before the write is forwarded, so act happens while the window still has
        // its old position and the job has already chosen what to write. The lambda is mutable
        // because act is moved out of it.
        interposed->beforeWrite = [this, act = std::move(act)](const Element&,
                                                               std::string_view attribute) mutable {
            // Other attributes pass through and leave the hook armed.
            if (attribute == ax::position) {
                // Clearing the hook destroys this lambda: keep the action on the stack first.
                auto run = std::move(act);
                // The hook is cleared before the action runs, so a write that the action brings
                // about cannot trigger it a second time.
                interposed->beforeWrite = nullptr;
                run();
            }
        };
    }

    // Application launched by the latest known(); earlier ones are no longer reachable through it.
    ProcessId pid = 0;
    // Null until interpose() has run, so duringFirstWrite(), failingReads and answeredReads need
    // that call first.
    std::unique_ptr<InterposedAccessibility> interposed;
};

// Builds the expected text of a write by filling in a call and passing it through the same
// describe() that other checks apply to recorded calls, so expectations do not depend on how a
// value is formatted.
std::string written(std::string_view attribute, Value value) {
    sim::AxCall call;
    call.name = std::string(attribute);
    call.value = std::move(value);
    return describe(call);
}

std::string position(double x, double y) {
    return written(ax::position, Point{x, y});
}

std::string size(double width, double height) {
    return written(ax::size, Size{width, height});
}

// ---- Ordinary placement ----

TEST_F(Placement, WritesOnlyWhatChanged) {
    // Every case asks for this same frame of a window that really stands at start. The expected
    // writes therefore follow from the previous frame passed in alone: in the unchanged case
    // nothing is written although the window is elsewhere.
    const Rect frame{200, 150, 600, 400};
    struct Case {
        const char* name;
        std::optional<Rect> previous;
        std::vector<std::string> writes;
    };
    // Position and size are each written whole: a change in x alone still writes both coordinates,
    // and a change in width alone writes both dimensions.
    const Case cases[] = {
        {"no previous frame", std::nullopt, {position(200, 150), size(600, 400)}},
        {"unchanged", frame, {}},
        {"moved in x", Rect{0, 150, 600, 400}, {position(200, 150)}},
        {"moved in y", Rect{200, 0, 600, 400}, {position(200, 150)}},
        {"wider", Rect{200, 150, 500, 400}, {size(600, 400)}},
        {"higher", Rect{200, 150, 600, 300}, {size(600, 400)}},
        {"moved and resized", start, {position(200, 150), size(600, 400)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber w = known();
        server().place(w, frame, c.previous, false, false);
        EXPECT_THAT(writes(), IsEmpty()) << "nothing is written on the main thread";
        // The job is queued without regard to whether anything differs, so the count is one even
        // in the unchanged case.
        EXPECT_EQ(sim.drainQueues(), 1u) << "one job, even when it writes nothing";
        EXPECT_EQ(writesTo(w), c.writes);
    }
}

// Ordinary placements of different windows queued back to back share one job, which works in
// phases across all of them: positions, sizes, then re-centring.
TEST_F(Placement, PlacementsAskedTogetherWriteAllPositionsThenAllSizes) {
    // The minimum keeps window a 300 wide when 200 is asked for. The excess of 100 is split
    // evenly, so re-centring moves x from 100 to 100 - 100 / 2 = 50.
    const WindowNumber a = known([](auto& window) { window.minimumSize = {300, 0}; });
    const WindowNumber b = open(pid, start);
    server().list().value();
    forgetCalls();

    server().place(a, {100, 100, 200, 300}, std::nullopt, true, false);
    server().place(b, {400, 0, 600, 500}, start, false, false);
    EXPECT_EQ(sim.drainQueues(), 1u) << "one job for both";
    std::vector<std::string> order;
    // Writes of both windows are collected in one list, prefixed with the window number, because
    // the order between windows is what matters here; writesTo() would hide it.
    for (const sim::AxCall& call : sim.accessibility().writes()) {
        order.push_back(std::to_string(call.element.id) + " " + describe(call));
    }
    const auto on = [](WindowNumber w, const std::string& write) {
        return std::to_string(w) + " " + write;
    };
    EXPECT_THAT(order,
                ElementsAre(on(a, position(100, 100)), on(b, position(400, 0)),
                            on(a, size(200, 300)), on(b, size(600, 500)), on(a, position(50, 100))))
        << "re-centring comes last, after every size is written";
    EXPECT_EQ(sim.desktop().frame(b), (Rect{400, 0, 600, 500}));
}

// The same window may not appear twice in one job. With shared phases, the re-centring of the
// first placement to x 50 would come after the second position had been written, and the window
// would end in the wrong place.
TEST_F(Placement, AWindowPlacedTwiceInARowEndsAtTheSecondFrame) {
    const WindowNumber w = known([](auto& window) { window.minimumSize = {300, 0}; });
    server().place(w, {100, 100, 200, 300}, std::nullopt, true, false);
    // At 400 wide the window is above its minimum of 300, so the second placement has no excess to
    // centre and writes only twice.
    server().place(w, {500, 100, 400, 300}, std::nullopt, true, false);
    EXPECT_EQ(sim.drainQueues(), 2u) << "the second placement has a job of its own";
    EXPECT_THAT(writesTo(w), ElementsAre(position(100, 100), size(200, 300), position(50, 100),
                                         position(500, 100), size(400, 300)));
    EXPECT_EQ(sim.desktop().frame(w), (Rect{500, 100, 400, 300}));
}

// Re-centring belongs to a size write. Here the previous size equals the one asked for, so only
// the position is written, even though centring is asked for and the window's minimum is far
// larger than the frame.
TEST_F(Placement, MoveWithoutResizeNeverRecentres) {
    const WindowNumber w = known([](auto& window) { window.minimumSize = {900, 700}; });
    server().place(w, {200, 150, 600, 400}, Rect{0, 0, 600, 400}, true, false);
    sim.drainQueues();
    EXPECT_THAT(writesTo(w), ElementsAre(position(200, 150)));
}

// After the size write the window is read back, and when it stayed more than one point larger than
// asked it is moved by half the excess. Width 300 instead of 200 gives x 100 - 50 = 50; height 302
// instead of 300 gives y 100 - 1 = 99.
TEST_F(Placement, RecentresAWindowKeptMoreThanOnePointLarger) {
    const Rect frame{100, 100, 200, 300};
    struct Case {
        const char* name;
        Size minimum;
        bool centered;
        std::vector<std::string> writes;
        Rect ends;
    };
    // The second case sits exactly on the limit: 201 - 200 is one point, not more than one, so no
    // further write follows.
    const Case cases[] = {
        {"minimum width 300",
         {300, 0},
         true,
         {position(100, 100), size(200, 300), position(50, 100)},
         {50, 100, 300, 300}},
        {"minimum width 201 is not more than a point larger",
         {201, 0},
         true,
         {position(100, 100), size(200, 300)},
         {100, 100, 201, 300}},
        {"minimum height 302",
         {0, 302},
         true,
         {position(100, 100), size(200, 300), position(100, 99)},
         {100, 99, 200, 302}},
        {"not asked to",
         {300, 0},
         false,
         {position(100, 100), size(200, 300)},
         {100, 100, 300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber w = known([&](auto& window) { window.minimumSize = c.minimum; });
        server().place(w, frame, std::nullopt, c.centered, false);
        sim.drainQueues();
        EXPECT_EQ(writesTo(w), c.writes);
        EXPECT_EQ(sim.desktop().frame(w), c.ends);
    }
}

// Centring only makes up for a window that is too large. One that ends up smaller than its frame
// keeps the frame's origin and gets no third write.
TEST_F(Placement, SmallerWindowStaysWhereItWasPut) {
    // Size increments snap the window below the frame it was given.
    const WindowNumber w = known([](auto& window) { window.sizeIncrement = {7, 13}; });
    server().place(w, {100, 100, 200, 300}, std::nullopt, true, false);
    sim.drainQueues();
    EXPECT_THAT(writesTo(w), ElementsAre(position(100, 100), size(200, 300)));
    EXPECT_EQ(sim.desktop().frame(w).origin(), (Point{100, 100}));
}

TEST_F(Placement, UnreadableSizeSkipsRecentring) {
    interpose();
    const WindowNumber w = known([](auto& window) { window.minimumSize = {900, 900}; });
    // Set after known(), so that the listing still reads the window normally and only the
    // read-back after the size write fails. Without a size the excess is unknown, and the job
    // leaves the window at the position already written.
    interposed->failingReads = {std::string(ax::size)};
    server().place(w, {100, 100, 200, 300}, std::nullopt, true, false);
    sim.drainQueues();
    EXPECT_THAT(writesTo(w), ElementsAre(position(100, 100), size(200, 300)));
}

// A number the server has no element for is dropped before anything is queued, for ordinary and
// live placement and for focus alike. The zero job count shows that the writer is not even woken.
TEST_F(Placement, UnknownWindowQueuesNothing) {
    known();
    server().place(4242, {0, 0, 500, 500}, std::nullopt, true, false);
    server().place(4242, {0, 0, 500, 500}, std::nullopt, true, true);
    server().focus(4242);
    EXPECT_EQ(sim.drainQueues(), 0u);
    EXPECT_THAT(writes(), IsEmpty());
}

// ---- Live placement ----

TEST_F(Placement, LiveFramesCoalesceIntoOneDrainWritingTheNewest) {
    // A live frame goes into a slot kept for its window. While the slot is full, a newer frame
    // replaces the older one without queuing another job, so the writer skips what is already out
    // of date.
    const WindowNumber w = known();
    server().place(w, {10, 10, 500, 400}, std::nullopt, false, true);
    server().place(w, {20, 20, 510, 410}, std::nullopt, false, true);
    // The previous frame passed here equals the new one, yet the window still stands at start
    // because the frames before were replaced in the slot. That is why a live frame writes both
    // attributes and does not trust the previous frame.
    server().place(w, {30, 30, 520, 420}, Rect{30, 30, 520, 420}, false, true);

    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_EQ(sim.drainQueues(), 1u) << "one drain job for the three frames";
    EXPECT_THAT(writesTo(w), ElementsAre(position(30, 30), size(520, 420)))
        << "only the third frame, both attributes although previous matched";

    forgetCalls();
    // The drain emptied the slot, so this frame has no job waiting for it and must queue one;
    // otherwise it would never be written.
    server().place(w, {40, 40, 530, 430}, std::nullopt, false, true);
    EXPECT_EQ(sim.drainQueues(), 1u) << "an empty slot queues a fresh job";
    EXPECT_THAT(writesTo(w), ElementsAre(position(40, 40), size(530, 430)));
}

TEST_F(Placement, LiveFramesOfDifferentWindowsAreKeptApart) {
    const WindowNumber a = known();
    const WindowNumber b = open(pid, start);
    server().list().value();
    forgetCalls();
    server().place(a, {10, 10, 500, 400}, std::nullopt, false, true);
    server().place(b, {700, 10, 500, 400}, std::nullopt, false, true);
    server().place(a, {20, 20, 500, 400}, std::nullopt, false, true);
    // Three frames, two windows, two jobs: the third frame takes the place of the first in the
    // slot of window a and leaves that of b alone.
    EXPECT_EQ(sim.drainQueues(), 2u);
    EXPECT_THAT(writesTo(a), ElementsAre(position(20, 20), size(500, 400)));
    EXPECT_THAT(writesTo(b), ElementsAre(position(700, 10), size(500, 400)));
}

TEST_F(Placement, FrameStoredWhileTheDrainWritesIsWrittenNext) {
    interpose();
    const WindowNumber w = known();
    // The main thread asks for a new frame while the job is inside its first write.
    duringFirstWrite([&] { server().place(w, {60, 60, 560, 460}, std::nullopt, false, true); });
    // The job takes {50, 50, 550, 450} out of the slot and the hook stores {60, 60, 560, 460}
    // before the first write goes out. The older frame is still written completely, position and
    // size, and the newer one follows.
    server().place(w, {50, 50, 550, 450}, std::nullopt, false, true);

    // The running job had taken its entry, so the new frame queued a second job; whichever
    // looks first writes it, and each frame is written exactly once.
    EXPECT_EQ(sim.drainQueues(), 2u);
    EXPECT_THAT(writesTo(w),
                ElementsAre(position(50, 50), size(550, 450), position(60, 60), size(560, 460)));
    EXPECT_EQ(sim.desktop().frame(w), (Rect{60, 60, 560, 460}));
}

// A running drain may pick up a newer live frame, but not past an ordinary write asked for in
// between. Otherwise the ordinary write would land last and undo the frame asked for after it.
TEST_F(Placement, LiveFrameAskedAfterAnOrdinaryWriteIsWrittenAfterIt) {
    struct Case {
        const char* name;
        std::function<void(WindowNumber)> ordinary; ///< asked for while the drain writes
        std::vector<std::string> between;           ///< what it writes
    };
    const Case cases[] = {
        {"placement",
         [&](WindowNumber w) {
             server().place(w, {70, 70, 570, 470}, std::nullopt, false, false);
         },
         {position(70, 70), size(570, 470)}},
        {"park", [&](WindowNumber w) { server().park(w); }, {position(1439, 899)}},
    };
    interpose();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber w = known();
        // Both requests are made from inside the first position write, so they arrive in the order
        // ordinary, live while the job for {60, 60, 560, 460} is still busy.
        duringFirstWrite([&] {
            c.ordinary(w);
            server().place(w, {80, 80, 580, 480}, std::nullopt, false, true);
        });
        server().place(w, {60, 60, 560, 460}, std::nullopt, false, true);
        sim.drainQueues();

        // The first drain job must not take the live frame asked for after the ordinary write.
        std::vector<std::string> expected{position(60, 60), size(560, 460)};
        // The order is fixed by the requests: the first live frame, then what the ordinary request
        // writes (two attributes for a placement, the position alone for a park), then the second
        // live frame.
        expected.insert(expected.end(), c.between.begin(), c.between.end());
        expected.insert(expected.end(), {position(80, 80), size(580, 480)});
        EXPECT_EQ(writesTo(w), expected);
        EXPECT_EQ(sim.desktop().frame(w), (Rect{80, 80, 580, 480})) << "the last frame asked for";
    }
}

// An ordinary placement makes the live frame waiting before it pointless, so {60, 60, 560, 460} is
// never written. Its job still runs, which is why three jobs are counted for two written frames.
TEST_F(Placement, OrdinaryWriteSupersedesAPendingLiveFrame) {
    const WindowNumber w = known();
    server().place(w, {60, 60, 560, 460}, std::nullopt, false, true);
    server().place(w, {70, 70, 570, 470}, std::nullopt, false, false);
    server().place(w, {80, 80, 580, 480}, std::nullopt, false, true);
    EXPECT_EQ(sim.drainQueues(), 3u);
    EXPECT_THAT(writesTo(w),
                ElementsAre(position(70, 70), size(570, 470), position(80, 80), size(580, 480)));
}

TEST_F(Placement, LiveFrameRecentresWhenAsked) {
    const WindowNumber w = known([](auto& window) { window.minimumSize = {300, 0}; });
    // Same numbers as for an ordinary placement: 300 wide instead of 200, so the window moves 50
    // to the left once the size has been read back.
    server().place(w, {100, 100, 200, 300}, std::nullopt, true, true);
    sim.drainQueues();
    EXPECT_THAT(writesTo(w), ElementsAre(position(100, 100), size(200, 300), position(50, 100)));
}

// ---- Parking ----

TEST_F(Placement, ParkCornerKeepsClearOfOtherScreens) {
    struct Case {
        const char* name;
        std::vector<Rect> others; ///< screen frames besides the primary (bottom-left origin)
        bool onFirstOther;        ///< manage the first other screen instead of the primary
        double width;
        Point target;
    };
    // Screen frames count y upwards and targets count it downwards from the top of the primary
    // screen. On the 1440 by 900 primary, the right corner is 1440 - 1 = 1439 and 900 - 1 = 899;
    // the left corner for a window 1000 wide is 0 - 1000 + 1 = -999. A screen above the primary
    // ends at y 0 in the downward count, hence -1.
    const Case cases[] = {
        {"single screen", {}, false, 800, {1439, 899}},
        {"screen of the same height to the right",
         {{1440, 0, 1440, 900}},
         false,
         1000,
         {-999, 899}},
        {"screen to the left", {{-1440, 0, 1440, 900}}, false, 1000, {1439, 899}},
        {"screens on both sides: equal scores keep the right corner",
         {{-1440, 0, 1440, 900}, {1440, 0, 1440, 900}},
         false,
         1000,
         {1439, 899}},
        {"screen below: both corners reach it alike",
         {{0, -900, 1440, 900}},
         false,
         1000,
         {1439, 899}},
        {"managing the right screen", {{1440, 0, 1440, 900}}, true, 1000, {2879, 899}},
        {"managing a screen above", {{0, 900, 1920, 1080}}, true, 1000, {1919, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> added;
        for (const Rect& frame : c.others) {
            added.push_back(addScreen(frame));
        }
        // The case before may have managed a screen that has since been removed, so the window is
        // listed with the primary display in charge, and the display under test is chosen only
        // afterwards.
        server().display = screenOf(primaryDisplay);
        const WindowNumber w = known([&](auto& window) { window.frame.width = c.width; });
        server().display = screenOf(c.onFirstOther ? added.front() : primaryDisplay);

        server().park(w);
        EXPECT_THAT(writes(), IsEmpty());
        EXPECT_EQ(sim.drainQueues(), 1u);
        EXPECT_THAT(writesTo(w), ElementsAre(position(c.target.x, c.target.y)));
        EXPECT_EQ(sim.desktop().frame(w).origin(), c.target);
        EXPECT_THAT(windowLog(), IsEmpty());
        // The next case must start from the primary screen alone, as its neighbours decide which
        // corner is taken.
        for (std::uint32_t display : added) {
            sim.desktop().removeScreen(display);
        }
    }
}

TEST_F(Placement, ParkAssumesAHugeWindowWhenItsSizeCannotBeRead) {
    interpose();
    // The neighbour on the right makes the server prefer the left corner, where the target depends
    // on the window's width; on a single screen the assumed size would not show.
    addScreen({1440, 0, 1440, 900});
    const WindowNumber w = known();
    interposed->failingReads = {std::string(ax::size)};

    server().park(w);
    sim.drainQueues();
    // With the size unreadable the width is taken as 8000: 0 - 8000 + 1 = -7999. A real window is
    // narrower, so it ends up wholly off the screen and not partly across it.
    EXPECT_THAT(writesTo(w), ElementsAre(position(-7999, 899)));
}

// A read may succeed and still hold a value of the wrong type or a number that is not finite. Such
// an answer is treated like a failed read, so it never enters the arithmetic for a target.
TEST_F(Placement, GeometryThatIsNotANumberCountsAsUnreadable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::string_view attribute;
        Value answer;
    };
    const Case cases[] = {
        {"width not a number", ax::size, Size{nan, 600}},
        {"infinite height", ax::size, Size{800, inf}},
        {"x not a number", ax::position, Point{nan, 100}},
        {"infinite y", ax::position, Point{100, -inf}},
        {"size that is a string", ax::size, Value("800 x 600")},
        {"position that is a size", ax::position, Size{100, 100}},
    };
    interpose();
    addScreen({1440, 0, 1440, 900});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber w = known();
        interposed->answeredReads = {{std::string(c.attribute), c.answer}};

        EXPECT_EQ(server().frame(w), std::nullopt);
        EXPECT_EQ(server().screen(w), std::nullopt);
        // Only a bad size affects these two requests before they write, so the position cases stop
        // at the reads above.
        if (c.attribute == ax::size) {
            // Parking assumes the huge window; re-centring is skipped.
            server().park(w);
            server().place(w, {100, 100, 200, 300}, std::nullopt, true, false);
            sim.drainQueues();
            // The first position is the park with the assumed width of 8000. The placement then
            // writes its two attributes and no third, as there is no usable size to compare.
            EXPECT_THAT(writesTo(w),
                        ElementsAre(position(-7999, 899), position(100, 100), size(200, 300)));
        }
        // Must be empty before the next known(), whose listing would otherwise read the nonsense
        // too.
        interposed->answeredReads.clear();
    }
}

// A park counts as done when the x read back is close enough to the target, whatever status the
// write returned. Being 1.5 points off is accepted and 2 points off is not; y is not compared, so
// 300 points there still pass on the first attempt.
TEST_F(Placement, ParkTriesThreeTimesAndLogsEachFailure) {
    struct Case {
        const char* name;
        std::function<void(sim::SimWindow&)> tweak;
        std::function<Point(Point)> policy; ///< where a requested position really lands
        int attempts;
        AxStatus status;
    };
    // A status of 0 with three attempts means that the write reported success and only the
    // read-back showed the window elsewhere. The log then reads AX 0 for each attempt.
    const Case cases[] = {
        {"read back 1.5 points off",
         {},
         [](Point p) {
             return Point{p.x - 1.5, p.y};
         },
         1,
         0},
        {"only x is compared",
         {},
         [](Point p) {
             return Point{p.x, p.y - 300};
         },
         1,
         0},
        {"read back 2 points off",
         {},
         [](Point p) {
             return Point{p.x - 2, p.y};
         },
         3,
         0},
        {"clamped on screen",
         {},
         [](Point) {
             return Point{640, 300};
         },
         3,
         0},
        {"move refused", [](auto& w) { w.refusesMove = true; }, {}, 3, ax::failure},
        {"move silently ignored",
         [](auto& w) {
             w.refusesMove = true;
             w.refusalStatus = ax::success;
         },
         {},
         3,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a policy passes an empty function, which takes away the policy of the
        // case before. The explicit std::function type is needed because a lambda and an empty
        // initializer have no common type for the conditional.
        sim.desktop().setMovePolicy(
            c.policy ? [&](const sim::SimWindow&, Point p) { return c.policy(p); }
                     : std::function<Point(const sim::SimWindow&, Point)>());
        const WindowNumber w = known(c.tweak);

        server().park(w);
        sim.drainQueues();

        const std::vector<double> times = positionWriteTimes(w);
        ASSERT_EQ(times.size(), static_cast<std::size_t>(c.attempts));
        // Three attempts have two gaps. The times are virtual, so the difference is exact up to
        // rounding.
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_NEAR(times[i] - times[i - 1], 0.15, 1e-9) << "the writer sleeps between tries";
        }
        std::vector<std::string> expected;
        // Each failed attempt logs one line, counted from 0; a park that succeeds at once logs
        // nothing.
        if (c.attempts == 3) {
            for (int attempt = 0; attempt < 3; ++attempt) {
                expected.push_back("park " + std::to_string(w) + " attempt " +
                                   std::to_string(attempt) + ": AX " + std::to_string(c.status));
            }
        }
        EXPECT_EQ(windowLog(), expected);
        for (const sim::SimLogEntry& entry : sim.log().entries()) {
            EXPECT_EQ(entry.subsystem, "com.halvorin.vesk");
            EXPECT_EQ(entry.level, LogLevel::error);
        }
    }
}

TEST_F(Placement, ParkOfAHungApplicationEndsAfterABoundedWait) {
    struct Case {
        const char* name;
        bool otherScreen;
        int callsPerAttempt;
    };
    // When another screen could be covered, the size is read first to choose the corner. On the
    // only screen the corner does not depend on it, which spares one timed-out call per attempt.
    const Case cases[] = {
        {"beside another screen: size, position, read-back", true, 3},
        {"on the only screen the size cannot matter: position, read-back", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::uint32_t> added;
        if (c.otherScreen) {
            added = addScreen({1440, 0, 1440, 900});
        }
        const WindowNumber w = known();
        sim.desktop().setHung(pid, true);
        // Taken on the main thread's clock, to show below that the writer's waiting does not
        // advance it.
        const double queued = sim.now();
        server().park(w);
        sim.drainQueues();

        const std::string prefix = "park " + std::to_string(w) + " attempt ";
        EXPECT_THAT(windowLog(), ElementsAre(prefix + "0: AX -25204", prefix + "1: AX -25204",
                                             prefix + "2: AX -25204"));
        // Three attempts of timed-out calls and two sleeps, from the job's first call (the
        // writer's clock runs ahead of the main thread's after the case before).
        const auto entries = sim.log().entries();
        ASSERT_EQ(entries.size(), 3u);
        const double started = sim.accessibility().calls().front().time;
        // Every call times out after 0.3 seconds and there is no sleep after the last attempt: 3 *
        // 3 * 0.3 + 2 * 0.15 = 3.0 seconds beside another screen, 3 * 2 * 0.3 + 0.3 = 2.1 on the
        // only one.
        EXPECT_NEAR(entries.back().time - started, 3 * c.callsPerAttempt * 0.3 + 2 * 0.15, 1e-9);
        EXPECT_EQ(sim.now(), queued) << "the main thread did not wait";
        sim.desktop().setHung(pid, false);
        if (added) {
            sim.desktop().removeScreen(*added);
        }
    }
}

// Parks queued back to back share a job that first writes every position and then reads them back,
// so a slow answer for one window does not delay the move of the others.
TEST_F(Placement, ParksAskedTogetherAreAllWrittenBeforeAnyIsReadBack) {
    const WindowNumber a = known();
    const WindowNumber b = open(pid, start);
    const WindowNumber c = open(pid, start);
    server().list().value();
    forgetCalls();

    for (WindowNumber w : {a, b, c}) {
        server().park(w);
    }
    EXPECT_EQ(sim.drainQueues(), 1u) << "one job for the three";

    std::vector<std::string> order;
    // Looks at all calls and not just the writes, since the reads have to be placed among them.
    for (const sim::AxCall& call : sim.accessibility().calls()) {
        if (call.name == ax::position) {
            const char* kind = call.kind == sim::AxCall::Kind::write ? "write " : "read ";
            order.push_back(kind + std::to_string(call.element.id));
        }
    }
    const auto named = [](const char* kind, WindowNumber w) {
        return std::string(kind) + std::to_string(w);
    };
    EXPECT_THAT(order, ElementsAre(named("write ", a), named("write ", b), named("write ", c),
                                   named("read ", a), named("read ", b), named("read ", c)));
    for (WindowNumber w : {a, b, c}) {
        EXPECT_EQ(sim.desktop().frame(w).origin(), (Point{1439, 899}));
    }
    EXPECT_THAT(windowLog(), IsEmpty());
}

// After the first round only the windows that missed their target go into the next one. A window
// that no longer exists is logged once and dropped, since trying again cannot bring it back.
TEST_F(Placement, OnlyTheParksThatFailedAreTriedAgain) {
    struct Case {
        const char* name;
        bool refuses;              ///< the middle window refuses every move
        bool gone;                 ///< the last window closed before the park ran
        std::vector<int> attempts; ///< position writes of each window
        double duration;           ///< virtual time the job took
    };
    // The duration comes from the sleeps alone: a refusing window costs two of 0.15 seconds,
    // however many others share the job, and a vanished one costs none.
    const Case cases[] = {
        {"one refuses", true, false, {1, 3, 1}, 2 * 0.15},
        {"one is gone", false, true, {1, 1, 1}, 0},
        {"one refuses, one is gone", true, true, {1, 3, 1}, 2 * 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber a = known();
        const WindowNumber b = open(pid, start, [&](auto& w) { w.refusesMove = c.refuses; });
        const WindowNumber last = open(pid, start);
        server().list().value();
        forgetCalls();
        if (c.gone) {
            // Closed after the listing, so the server still holds its element and queues the park;
            // the failure appears only when the writer uses it.
            sim.desktop().closeWindow(last);
        }
        const std::vector<WindowNumber> windows{a, b, last};
        for (WindowNumber w : windows) {
            server().park(w);
        }
        sim.drainQueues();
        const double started = sim.accessibility().calls().front().time;

        std::vector<std::string> expectedLog;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<double> times = positionWriteTimes(windows[i]);
            ASSERT_EQ(times.size(), static_cast<std::size_t>(c.attempts[i]));
            EXPECT_EQ(times.front(), started) << "every first attempt goes out at once";
        }
        for (WindowNumber w : {a, b}) {
            if (!(c.refuses && w == b)) {
                EXPECT_EQ(sim.desktop().frame(w).origin(), (Point{1439, 899}));
            }
        }
        const std::string refused = "park " + std::to_string(b) + " attempt ";
        const std::string failure = ": AX " + std::to_string(ax::failure);
        const std::string gone = "park " + std::to_string(last) + " attempt 0: AX " +
                                 std::to_string(ax::invalidUIElement);
        if (c.refuses && c.gone) {
            // Failures are logged round by round, in window order within a round, so the line for
            // the vanished window falls between attempts 0 and 1 of the refusing one.
            expectedLog = {refused + "0" + failure, gone, refused + "1" + failure,
                           refused + "2" + failure};
        } else if (c.refuses) {
            expectedLog = {refused + "0" + failure, refused + "1" + failure,
                           refused + "2" + failure};
        } else {
            expectedLog = {gone};
        }
        EXPECT_EQ(windowLog(), expectedLog);
        // The last line belongs to the final failed attempt, so its distance from the first call
        // covers the whole time spent retrying.
        EXPECT_NEAR(sim.log().entries().back().time - started, c.duration, 1e-9);
    }
}

// Parks join one job only while nothing else has been queued between them. Adding c to the job of
// a would move it ahead of the placement of b.
TEST_F(Placement, ParksKeepTheirPlaceAmongOtherJobs) {
    const WindowNumber a = known();
    const WindowNumber b = open(pid, start);
    const WindowNumber c = open(pid, start);
    server().list().value();
    forgetCalls();

    // A placement between two parks is not overtaken by the second.
    server().park(a);
    server().place(b, {10, 10, 500, 400}, std::nullopt, false, false);
    server().park(c);
    EXPECT_EQ(sim.drainQueues(), 3u);
    std::vector<WindowNumber> order;
    for (const sim::AxCall& call : sim.accessibility().writes()) {
        order.push_back(static_cast<WindowNumber>(call.element.id));
    }
    // Window b appears twice because its placement writes position and size.
    EXPECT_THAT(order, ElementsAre(a, b, b, c));
}

// Once the job has started and taken its batch, a new park must not be added to that batch, where
// nobody would look for it. The hook asks for d during the write for a, with c still to be written
// by the same job.
TEST_F(Placement, ParkAskedWhileTheBatchBeforeItRunsIsNotLost) {
    interpose();
    const WindowNumber a = known();
    const WindowNumber c = open(pid, start);
    const WindowNumber d = open(pid, start);
    server().list().value();
    forgetCalls();

    duringFirstWrite([&] { server().park(d); });
    server().park(a);
    server().park(c);
    EXPECT_EQ(sim.drainQueues(), 2u) << "the late park has a job of its own";
    for (WindowNumber w : {a, c, d}) {
        EXPECT_EQ(sim.desktop().frame(w).origin(), (Point{1439, 899}));
    }
    EXPECT_THAT(writesTo(d), ElementsAre(position(1439, 899)));
    EXPECT_THAT(windowLog(), IsEmpty());
}

// Grouping normally depends on requests arriving before the writer starts. A WriteHold keeps them
// back until it is destroyed, so they form whole batches however quickly the writer runs.
TEST_F(Placement, HeldWritesReachAnEagerWriterAsWholeBatches) {
    const WindowNumber a = known();
    const WindowNumber b = open(pid, start);
    const WindowNumber c = open(pid, start);
    const WindowNumber d = open(pid, start);
    server().list().value();
    forgetCalls();
    const auto on = [](WindowNumber w, const std::string& write) {
        return std::to_string(w) + " " + write;
    };
    const auto order = [&] {
        std::vector<std::string> result;
        for (const sim::AxCall& call : sim.accessibility().writes()) {
            result.push_back(std::to_string(call.element.id) + " " + describe(call));
        }
        return result;
    };

    // A writer that starts each job the moment it is queued, drained after every request.
    std::size_t ranWhileHeld = 0;
    {
        const WindowServer::WriteHold hold(server());
        for (WindowNumber w : {a, b}) {
            server().place(w, {10, 10, 500, 400}, start, false, false);
            // Draining after every request would, without the hold, run each one as a job of its
            // own and give four jobs and no phases across windows.
            ranWhileHeld += sim.drainQueues();
        }
        for (WindowNumber w : {c, d}) {
            server().park(w);
            ranWhileHeld += sim.drainQueues();
        }
    }
    EXPECT_EQ(ranWhileHeld, 0u) << "nothing reaches the writer while writes are held";
    // The hold ended with the scope above and released its requests in the order asked, placements
    // before parks.
    EXPECT_EQ(sim.drainQueues(), 2u) << "one job for the placements, one for the parks";
    EXPECT_THAT(order(), ElementsAre(on(a, position(10, 10)), on(b, position(10, 10)),
                                     on(a, size(500, 400)), on(b, size(500, 400)),
                                     on(c, position(1439, 899)), on(d, position(1439, 899))));

    // The main thread's wait for the writer covers what is held too.
    forgetCalls();
    {
        const WindowServer::WriteHold hold(server());
        server().park(a);
        // Flush is called while the hold is still alive. If it waited only for jobs already
        // queued, the park would still be held back and the check inside the scope would find no
        // write.
        server().flush();
        EXPECT_THAT(order(), ElementsAre(on(a, position(1439, 899))));
    }
    EXPECT_EQ(sim.drainQueues(), 0u) << "the flush left nothing held";
}

TEST_F(Placement, ParkOfAWindowThatIsGoneTriesOnceWithoutPausing) {
    const WindowNumber w = known();
    // The server listed the window before it closed, so it still has an element for it and the
    // park reaches the writer, unlike one for an unknown number.
    sim.desktop().closeWindow(w);
    const double queued = sim.now();
    server().park(w);
    sim.drainQueues();

    EXPECT_THAT(windowLog(), ElementsAre("park " + std::to_string(w) + " attempt 0: AX " +
                                         std::to_string(ax::invalidUIElement)));
    ASSERT_EQ(sim.log().entries().size(), 1u);
    // A sleep between attempts would have moved the writer's clock, so an entry at the time of the
    // request means there was none.
    EXPECT_EQ(sim.log().entries().front().time, queued) << "the writer never paused";
}

// The line is logged by the request itself: no job ran that could have written it.
TEST_F(Placement, ParkOfAnUnknownWindowLogsAndQueuesNothing) {
    known();
    server().park(4242);
    EXPECT_EQ(sim.drainQueues(), 0u);
    EXPECT_THAT(windowLog(), ElementsAre("park 4242: no AX element"));
    ASSERT_EQ(sim.log().entries().size(), 1u);
    EXPECT_EQ(sim.log().entries().front().level, LogLevel::error);
    EXPECT_EQ(sim.log().entries().front().subsystem, "com.halvorin.vesk");
}

// ---- Focus, frame, flush ----

TEST_F(Placement, FocusRaisesMakesMainAndBringsTheApplicationForward) {
    const WindowNumber w = known();
    const ProcessId other = launch("com.example.other");
    const WindowNumber front = open(other, start);
    // Another application is brought to the front first, so that the checks at the end can only
    // pass if focus() really changed it.
    sim.desktop().focus(front);
    forgetCalls();

    server().focus(w);
    EXPECT_THAT(writes(), IsEmpty());
    sim.drainQueues();

    const auto calls = sim.accessibility().writes();
    // Raising and making main address the window, but bringing forward addresses the application's
    // element. All three are needed: the first two order the windows within reach of the
    // application, the third makes it frontmost.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(describe(calls[0]), "AXRaise");
    EXPECT_EQ(calls[0].element, sim::windowElement(pid, w));
    EXPECT_EQ(describe(calls[1]), "AXMain true");
    EXPECT_EQ(calls[1].element, sim::windowElement(pid, w));
    EXPECT_EQ(describe(calls[2]), "AXFrontmost true");
    EXPECT_EQ(calls[2].element, sim::applicationElement(pid));
    EXPECT_EQ(sim.desktop().frontmost(), pid);
    EXPECT_EQ(sim.desktop().stacking().front(), w);
    EXPECT_EQ(server().focusedWindow(), w);
}

TEST_F(Placement, FrameIsReadNow) {
    const WindowNumber w = known();
    EXPECT_EQ(server().frame(w), start);
    // The resize happens behind the server's back, with no listing after it, so a remembered frame
    // would give the wrong answer.
    sim.desktop().userResize(w, {10, 20, 640, 480});
    EXPECT_EQ(server().frame(w), (Rect{10, 20, 640, 480}));
    EXPECT_EQ(server().frame(4242), std::nullopt);
    sim.desktop().setHung(pid, true);
    // An application that does not answer gives no frame, not the last one known.
    EXPECT_EQ(server().frame(w), std::nullopt);
}

// Four kinds of request stay four separate pieces of work, since each stands between the others,
// and a single flush must run them all before it returns.
TEST_F(Placement, FlushWaitsForEveryQueuedJob) {
    const WindowNumber w = known();
    server().place(w, {0, 0, 700, 500}, std::nullopt, false, false);
    server().place(w, {5, 5, 700, 500}, std::nullopt, false, true);
    server().park(w);
    server().focus(w);

    server().flush();

    // Two writes for the placement, two for the live frame, one for the park and two for focus.
    // The third write of focus goes to the application's element and is not counted for the
    // window.
    EXPECT_EQ(writesTo(w).size(), 2u + 2u + 1u + 2u);
    EXPECT_EQ(sim.drainQueues(), 0u) << "nothing left";
    // The park was asked for after both placements and focus does not move a window, so the park
    // corner is where it ends.
    EXPECT_EQ(sim.desktop().frame(w).origin(), (Point{1439, 899}));
}

} // namespace
} // namespace vesk::test
