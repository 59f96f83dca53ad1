// The write side: placements and re-centring, live coalescing, the park corner, attempts and
// log lines, batches and holds, focus, frame reads and flush. Every transaction must come from
// the writer queue.
#include "platform/sim/sim_log.h"
#include "unit/windowsystem/bridge_fixture.h"
#include "unit/windowsystem/forwarding_services.h"

#include <limits>

#include <gmock/gmock.h>

namespace vesk::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Each test asks the server for writes, runs the writer's jobs with drainQueues(), and then
// compares what reached the simulated window system. Requests do not touch a window until the
// queue is drained, so a test can look at both moments. The number drainQueues() returns is the
// number of jobs, which shows what was joined into one.
class Placement : public BridgeTest {
protected:
    // Passed as the previous frame where a test needs one that differs, and the source of "kept at
    // 100, 100" in the park logs.
    static constexpr Rect start{100, 100, 800, 600};

    /// An application with one known window at `start`; what was asked so far forgotten.
    WindowNumber known(const std::function<void(sim::SimWindow&)>& tweak = {}) {
        // Overwrites pid, so another() and the tests that use pid refer to the application of the
        // latest call.
        pid = launch("com.example.editor");
        const WindowNumber w = open(pid, start, tweak);
        // Writes for windows the server has not listed are turned away, so the window must be
        // recorded before it is placed, parked or focused.
        server().list().value();
        // Starts the test from an empty record, so counts and sequences hold just what it asks
        // itself.
        forgetCalls();
        return w;
    }

    /// Another known window of the same application.
    WindowNumber another(const std::function<void(sim::SimWindow&)>& tweak = {}) {
        // Opened under the pid that known() stored, so known() has to come first.
        const WindowNumber w = open(pid, start, tweak);
        server().list().value();
        forgetCalls();
        return w;
    }

    /// When each park of window was asked, on the writer's clock.
    std::vector<double> parkTimes(WindowNumber window) {
        std::vector<double> times;
        for (const sim::SimWrite& write : sim.windowSystem().writes()) {
            if (write.window == window && write.kind == sim::SimWrite::Kind::park) {
                // The writer's own time, which moves on during pauses and timeouts while the main
                // thread's stays put.
                times.push_back(write.time);
            }
        }
        return times;
    }

    /// Every write, with its window: "7 place (...)".
    std::vector<std::string> order() {
        // writesTo() looks at one window; this keeps the sequence across windows, which the
        // batching tests compare.
        std::vector<std::string> result;
        for (const sim::SimWrite& write : sim.windowSystem().writes()) {
            result.push_back(std::to_string(write.window) + " " + describe(write));
        }
        return result;
    }

    /// Runs the server over an InterposedWindowSystem; call before the server is made.
    void interpose() {
        // Made before known(), because known() already calls server().
        interposed = std::make_unique<InterposedWindowSystem>(sim.windowSystem());
        Platform base = sim.platform();
        platform.emplace(Platform{*interposed, base.spaces, base.workspace, base.screens,
                                  base.dispatch, base.log, base.defaults, base.ui});
    }

    /// Runs act once, the first time the writer is about to apply a transaction.
    void duringFirstWrite(std::function<void()> act) {
        // Runs inside apply(), before the transaction is forwarded. Whatever act asks for
        // therefore arrives while the writer is busy with a job it has already taken.
        interposed->beforeApply = [this, act = std::move(act)](const Transaction&) mutable {
            // Clearing the hook destroys this lambda: keep the action on the stack first.
            auto run = std::move(act);
            // Makes the action happen once; later transactions, including those act itself causes,
            // pass straight through.
            interposed->beforeApply = nullptr;
            run();
        };
    }

    // The application of the last known() call, 0 before the first.
    ProcessId pid = 0;
    std::unique_ptr<InterposedWindowSystem> interposed;
};

// The text of a write that carries both position and size. These helpers go through describe(),
// like the recorded writes, so expectations stay in step with its format.
std::string placed(const Rect& frame) {
    return describe(sim::SimWrite{
        .kind = sim::SimWrite::Kind::place, .frame = frame, .move = true, .resize = true});
}

// Only the move flag is set; the zero width and height merely fill the frame.
std::string moved(double x, double y) {
    return describe(
        sim::SimWrite{.kind = sim::SimWrite::Kind::place, .frame = {x, y, 0, 0}, .move = true});
}

// The counterpart of moved(): the resize flag alone, with the origin left at zero.
std::string sized(double width, double height) {
    return describe(sim::SimWrite{
        .kind = sim::SimWrite::Kind::place, .frame = {0, 0, width, height}, .resize = true});
}

// A park is given a corner to go to and no size.
std::string parkedAt(double x, double y) {
    return describe(sim::SimWrite{.kind = sim::SimWrite::Kind::park, .frame = {x, y, 0, 0}});
}

// Matches the entries that order() builds, with the window's number in front.
std::string on(WindowNumber window, const std::string& write) {
    return std::to_string(window) + " " + write;
}

// ---- Ordinary placement ----

TEST_F(Placement, WritesOnlyWhatChanged) {
    const Rect frame{200, 150, 600, 400};
    struct Case {
        const char* name;
        std::optional<Rect> previous;
        std::vector<std::string> writes;
    };
    // The comparison is with the previous frame the caller passes, not with the window's real one:
    // "unchanged" writes nothing although the window stands at start. A change in one coordinate
    // sends the whole position, and a change in one dimension the whole size.
    const Case cases[] = {
        {"no previous frame", std::nullopt, {placed(frame)}},
        {"unchanged", frame, {}},
        {"moved in x", Rect{0, 150, 600, 400}, {moved(200, 150)}},
        {"moved in y", Rect{200, 0, 600, 400}, {moved(200, 150)}},
        {"wider", Rect{200, 150, 500, 400}, {sized(600, 400)}},
        {"higher", Rect{200, 150, 600, 300}, {sized(600, 400)}},
        {"moved and resized", start, {placed(frame)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber w = known();
        server().place(w, frame, c.previous);
        EXPECT_THAT(writes(), IsEmpty()) << "nothing is asked on the main thread";
        // The job count does not depend on the content; the "unchanged" case still queues its job.
        EXPECT_EQ(sim.drainQueues(), 1u) << "one job, even when it asks nothing";
        EXPECT_EQ(writesTo(w), c.writes);
    }
}

TEST_F(Placement, PlacementsAskedTogetherGoOutInOneTransactionAndRecentringInASecond) {
    // Makes a come out 100 points wider than the 200 it is about to be given.
    const WindowNumber a = known([](auto& window) { window.minimumSize = {300, 0}; });
    const WindowNumber b = another();

    server().place(a, {100, 100, 200, 300}, std::nullopt, {.centered = true});
    // Differs from start in both origin and size, so b needs a full write as well.
    server().place(b, {400, 0, 600, 500}, start);
    EXPECT_EQ(sim.drainQueues(), 1u) << "one job for both";
    const auto asked = transactions();
    // Re-centring needs the size the window really took, which is known only once the first
    // transaction is answered; hence a second one.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].asked.placements.size(), 2u);
    // a is confirmed 300 wide instead of 200. Half of the 100 extra points go to each side, so x
    // moves from 100 to 50.
    EXPECT_THAT(order(), ElementsAre(on(a, placed({100, 100, 200, 300})),
                                     on(b, placed({400, 0, 600, 500})), on(a, moved(50, 100))))
        << "re-centred from the frame the window system confirmed";
    EXPECT_EQ(sim.desktop().frame(a), (Rect{50, 100, 300, 300}));
    EXPECT_EQ(sim.desktop().frame(b), (Rect{400, 0, 600, 500}));
}

TEST_F(Placement, AWindowPlacedTwiceInARowEndsAtTheSecondFrame) {
    // The minimum of 300 forces a re-centring of the first frame, 200 wide, but not of the second,
    // 400 wide.
    const WindowNumber w = known([](auto& window) { window.minimumSize = {300, 0}; });
    server().place(w, {100, 100, 200, 300}, std::nullopt, {.centered = true});
    server().place(w, {500, 100, 400, 300}, std::nullopt, {.centered = true});
    // If both shared a job, the first frame's re-centring would follow the second frame and could
    // pull the window back to (50, 100).
    EXPECT_EQ(sim.drainQueues(), 2u) << "the second placement has a job of its own";
    EXPECT_THAT(writesTo(w), ElementsAre(placed({100, 100, 200, 300}), moved(50, 100),
                                         placed({500, 100, 400, 300})));
    EXPECT_EQ(sim.desktop().frame(w), (Rect{500, 100, 400, 300}));
}

TEST_F(Placement, MoveWithoutResizeNeverRecentres) {
    // Larger than the frame asked for, so re-centring would have a reason if the size were
    // written.
    const WindowNumber w = known([](auto& window) { window.minimumSize = {900, 700}; });
    // The previous frame has the same size, so this is a pure move and no size is confirmed that
    // could be compared.
    server().place(w, {200, 150, 600, 400}, Rect{0, 0, 600, 400}, {.centered = true});
    sim.drainQueues();
    EXPECT_THAT(writesTo(w), ElementsAre(moved(200, 150)));
}

TEST_F(Placement, RecentresAWindowConfirmedMoreThanOnePointLarger) {
    const Rect frame{100, 100, 200, 300};
    struct Case {
        const char* name;
        Size minimum;
        bool centered;
        std::vector<std::string> writes;
        Rect ends;
    };
    // A width of 300 against 200 moves x by half the excess, 100 - 50 = 50. 201 is one point over,
    // which is tolerated. A height of 302 against 300 is two over, so y goes up by one, from 100
    // to 99. Without the option the window keeps its origin however large it is.
    const Case cases[] = {
        {"minimum width 300", {300, 0}, true, {placed(frame), moved(50, 100)}, {50, 100, 300, 300}},
        {"minimum width 201 is not more than a point larger",
         {201, 0},
         true,
         {placed(frame)},
         {100, 100, 201, 300}},
        {"minimum height 302",
         {0, 302},
         true,
         {placed(frame), moved(100, 99)},
         {100, 99, 200, 302}},
        {"not asked to", {300, 0}, false, {placed(frame)}, {100, 100, 300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round uses a fresh window, so the limits of the last case do not carry over.
        const WindowNumber w = known([&](auto& window) { window.minimumSize = c.minimum; });
        server().place(w, frame, std::nullopt, {.centered = c.centered});
        sim.drainQueues();
        EXPECT_EQ(writesTo(w), c.writes);
        EXPECT_EQ(sim.desktop().frame(w), c.ends);
    }
}

TEST_F(Placement, SmallerWindowStaysWhereItWasPut) {
    // Size increments snap the window below the frame it was given.
    const WindowNumber w = known([](auto& window) { window.sizeIncrement = {7, 13}; });
    // Although centred placement is asked for, it corrects windows that came out larger, not
    // smaller.
    server().place(w, {100, 100, 200, 300}, std::nullopt, {.centered = true});
    sim.drainQueues();
    EXPECT_THAT(writesTo(w), ElementsAre(placed({100, 100, 200, 300})));
    // Compares the origin alone, as the size depends on how the increments snap it.
    EXPECT_EQ(sim.desktop().frame(w).origin(), (Point{100, 100}));
}

TEST_F(Placement, APlacementThatWasNotConfirmedIsNotRecentred) {
    struct Case {
        const char* name;
        std::function<void(ProcessId, WindowNumber)> arrange;
    };
    // Two ways to fail: the owner does not answer at all, or it answers and declines the size.
    const Case cases[] = {
        {"no answer from a hung application",
         [&](ProcessId owner, WindowNumber) { sim.desktop().setHung(owner, true); }},
        {"a resize refused",
         [&](ProcessId, WindowNumber w) {
             sim.desktop().editWindow(w, [](auto& window) { window.refusesResize = true; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Well above the 200 x 300 asked for, so a confirmed placement would be re-centred; that
        // no move follows is due to the failure.
        const WindowNumber w = known([](auto& window) { window.minimumSize = {900, 900}; });
        // Applied after known(), which sets pid and needs an ordinary window to record.
        c.arrange(pid, w);
        server().place(w, {100, 100, 200, 300}, std::nullopt, {.centered = true});
        sim.drainQueues();
        EXPECT_THAT(writesTo(w), ElementsAre(placed({100, 100, 200, 300})));
        EXPECT_THAT(windowLog(), IsEmpty()) << "placements are not retried nor logged";
    }
}

TEST_F(Placement, UnknownWindowQueuesNothing) {
    // There is a recorded window, so the server is in normal use and it is the number 4242 alone
    // that it does not know.
    known();
    server().place(4242, {0, 0, 500, 500}, std::nullopt, {.centered = true});
    server().place(4242, {0, 0, 500, 500}, std::nullopt, {.centered = true, .latestOnly = true});
    server().focus(4242);
    // Not even an empty job, unlike an unchanged placement of a known window, which still queues
    // one.
    EXPECT_EQ(sim.drainQueues(), 0u);
    EXPECT_THAT(writes(), IsEmpty());
}

// ---- Live placement ----

TEST_F(Placement, LiveFramesCoalesceIntoOneDrainWritingTheNewest) {
    const WindowNumber w = known();
    server().place(w, {10, 10, 500, 400}, std::nullopt, {.latestOnly = true});
    server().place(w, {20, 20, 510, 410}, std::nullopt, {.latestOnly = true});
    // An ordinary placement with this previous frame would write nothing. A live one ignores it:
    // the frames before may have been replaced without being written, so the caller's last frame
    // says nothing about where the window is.
    server().place(w, {30, 30, 520, 420}, Rect{30, 30, 520, 420}, {.latestOnly = true});

    EXPECT_THAT(writes(), IsEmpty());
    // The first frame queues the job and the later ones replace the frame it will pick up.
    EXPECT_EQ(sim.drainQueues(), 1u) << "one drain job for the three frames";
    EXPECT_THAT(writesTo(w), ElementsAre(placed({30, 30, 520, 420})))
        << "only the third frame, position and size although previous matched";

    forgetCalls();
    // The drain has emptied the slot, so this frame cannot count on a waiting job.
    server().place(w, {40, 40, 530, 430}, std::nullopt, {.latestOnly = true});
    EXPECT_EQ(sim.drainQueues(), 1u) << "an empty slot queues a fresh job";
    EXPECT_THAT(writesTo(w), ElementsAre(placed({40, 40, 530, 430})));
}

TEST_F(Placement, LiveFramesOfDifferentWindowsAreKeptApart) {
    const WindowNumber a = known();
    const WindowNumber b = another();
    server().place(a, {10, 10, 500, 400}, std::nullopt, {.latestOnly = true});
    server().place(b, {700, 10, 500, 400}, std::nullopt, {.latestOnly = true});
    // Replaces a's waiting frame; b's, asked for in between, must stay untouched.
    server().place(a, {20, 20, 500, 400}, std::nullopt, {.latestOnly = true});
    // One job per window, not per frame: three frames, two jobs.
    EXPECT_EQ(sim.drainQueues(), 2u);
    EXPECT_THAT(writesTo(a), ElementsAre(placed({20, 20, 500, 400})));
    EXPECT_THAT(writesTo(b), ElementsAre(placed({700, 10, 500, 400})));
}

TEST_F(Placement, FrameStoredWhileTheDrainWritesIsWrittenNext) {
    // Precedes known(), so the writer's transactions pass through the hook.
    interpose();
    const WindowNumber w = known();
    // The main thread asks for a new frame while the job is inside its first write.
    duringFirstWrite([&] {
        server().place(w, {60, 60, 560, 460}, std::nullopt, {.latestOnly = true});
    });
    server().place(w, {50, 50, 550, 450}, std::nullopt, {.latestOnly = true});

    // The running job had taken its entry, so the new frame queued a second job; whichever
    // looks first writes it, and each frame is written exactly once.
    EXPECT_EQ(sim.drainQueues(), 2u);
    EXPECT_THAT(writesTo(w), ElementsAre(placed({50, 50, 550, 450}), placed({60, 60, 560, 460})));
    EXPECT_EQ(sim.desktop().frame(w), (Rect{60, 60, 560, 460}));
}

TEST_F(Placement, LiveFrameAskedAfterAnOrdinaryWriteIsWrittenAfterIt) {
    struct Case {
        const char* name;
        std::function<void(WindowNumber)> ordinary; ///< asked for while the drain writes
        std::string between;                        ///< what it writes
    };
    // A placement and a park both act as a barrier: a live frame asked for after them may not be
    // written before them.
    const Case cases[] = {
        {"placement",
         [&](WindowNumber w) {
             server().place(w, {70, 70, 570, 470});
         },
         placed({70, 70, 570, 470})},
        {"park", [&](WindowNumber w) { server().park(w); }, parkedAt(1439, 899)},
    };
    interpose();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber w = known();
        // Armed again in each round, since the hook removes itself when it runs. The ordinary
        // write and the live frame (80, 80) are then both asked for while (60, 60) is being
        // written.
        duringFirstWrite([&] {
            c.ordinary(w);
            server().place(w, {80, 80, 580, 480}, std::nullopt, {.latestOnly = true});
        });
        server().place(w, {60, 60, 560, 460}, std::nullopt, {.latestOnly = true});
        sim.drainQueues();

        // The first drain job must not take the live frame asked for after the ordinary write.
        EXPECT_THAT(writesTo(w),
                    ElementsAre(placed({60, 60, 560, 460}), c.between, placed({80, 80, 580, 480})));
        EXPECT_EQ(sim.desktop().frame(w), (Rect{80, 80, 580, 480})) << "the last frame asked for";
    }
}

TEST_F(Placement, OrdinaryWriteSupersedesAPendingLiveFrame) {
    const WindowNumber w = known();
    // Stays in its slot, unwritten, when the ordinary placement arrives and makes it out of date.
    server().place(w, {60, 60, 560, 460}, std::nullopt, {.latestOnly = true});
    server().place(w, {70, 70, 570, 470});
    server().place(w, {80, 80, 580, 480}, std::nullopt, {.latestOnly = true});
    // Three jobs but two writes: the first finds that its frame has been dropped, and it must not
    // take (80, 80) early, before the ordinary (70, 70).
    EXPECT_EQ(sim.drainQueues(), 3u);
    EXPECT_THAT(writesTo(w), ElementsAre(placed({70, 70, 570, 470}), placed({80, 80, 580, 480})));
}

TEST_F(Placement, LiveFrameRecentresWhenAsked) {
    const WindowNumber w = known([](auto& window) { window.minimumSize = {300, 0}; });
    // The two options work together: 300 confirmed against 200 asked moves the live frame 50
    // points left as well.
    server().place(w, {100, 100, 200, 300}, std::nullopt, {.centered = true, .latestOnly = true});
    sim.drainQueues();
    EXPECT_THAT(writesTo(w), ElementsAre(placed({100, 100, 200, 300}), moved(50, 100)));
}

// ---- Parking ----

TEST_F(Placement, ParkCornerKeepsClearOfOtherScreens) {
    struct Case {
        const char* name;
        std::vector<Rect> others; ///< screen frames besides the primary (bottom-left origin)
        bool onFirstOther;        ///< manage the first other screen instead of the primary
        double width;
        // The origin the window should get, measured from the primary's top-left corner with y
        // downwards, unlike the screen frames above.
        Point target;
    };
    // Parking leaves one point on the managed screen. At the right corner that is x = 1440 - 1 =
    // 1439, y = 900 - 1 = 899. A neighbour on the right would be covered from there, so a window
    // 1000 wide goes to the left corner, x = 0 - 1000 + 1 = -999. When both corners are equally
    // bad the right one wins. For the screen above, whose bottom edge is y = 0, the row is -1 and
    // the column 1920 - 1 = 1919.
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
        // The window opens on the primary, so the primary must be the managed display while
        // known() lists it; the switch to the case's screen comes afterwards.
        server().display = screenOf(primaryDisplay);
        const WindowNumber w = known([&](auto& window) { window.frame.width = c.width; });
        server().display = screenOf(c.onFirstOther ? added.front() : primaryDisplay);

        server().park(w);
        EXPECT_THAT(writes(), IsEmpty());
        EXPECT_EQ(sim.drainQueues(), 1u);
        EXPECT_THAT(writesTo(w), ElementsAre(parkedAt(c.target.x, c.target.y)));
        EXPECT_EQ(sim.desktop().frame(w).origin(), c.target);
        // The size is unchanged: parking moves the window and does not shrink it.
        EXPECT_EQ(server().frame(w), Rect(c.target, Size{c.width, 600}));
        EXPECT_THAT(windowLog(), IsEmpty());
        // Takes away this case's screens, as the next one lists its own and the first counts on a
        // single screen.
        for (std::uint32_t display : added) {
            sim.desktop().removeScreen(display);
        }
    }
}

TEST_F(Placement, ParkAssumesAHugeWindowWhenItsSizeIsUnknown) {
    interpose();
    // With a neighbour on the right the corner depends on the width, so the size has to be looked
    // up.
    const std::uint32_t right = addScreen({1440, 0, 1440, 900});
    const WindowNumber w = known();
    // window() now has no answer for w, while list() has already recorded it.
    interposed->unknown = {w};
    interposed->lookups = 0;

    server().park(w);
    sim.drainQueues();
    // A width of 8000 is assumed: 0 - 8000 + 1 = -7999. A guess that is too large keeps even a
    // wide window off the right screen.
    EXPECT_THAT(writesTo(w), ElementsAre(parkedAt(-7999, 899)));
    EXPECT_EQ(interposed->lookups, 1);

    // On the only screen the size cannot matter: it is not asked.
    sim.desktop().removeScreen(right);
    interposed->lookups = 0;
    server().park(w);
    sim.drainQueues();
    EXPECT_EQ(interposed->lookups, 0);
}

TEST_F(Placement, AFrameThatIsNotANumberCountsAsUnknown) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One bad component at a time, in the size or the origin, is enough to spoil the whole frame.
    const Rect cases[] = {
        {100, 100, nan, 600},
        {100, 100, 800, inf},
        {nan, 100, 800, 600},
        {100, -inf, 800, 600},
    };
    interpose();
    // Makes the width matter for the park corner, so that the fallback to the huge window can be
    // seen.
    addScreen({1440, 0, 1440, 900});
    for (const Rect& frame : cases) {
        SCOPED_TRACE(testing::PrintToString(frame));
        const WindowNumber w = known([](auto& window) { window.minimumSize = {300, 0}; });
        // Changes what window() tells, which frame(), screen() and the park's size lookup rely on.
        interposed->reported = [&](WindowInfo& info) { info.frame = frame; };
        // Changes the confirmed frame as well, the one re-centring is worked out from.
        interposed->afterApply = [&](TransactionResult& result) {
            for (WriteResult& placed : result.placements) {
                placed.frame = frame;
            }
        };

        EXPECT_EQ(server().frame(w), std::nullopt);
        EXPECT_EQ(server().screen(w), std::nullopt);
        // Parking assumes the huge window; a placement confirmed at such a frame is not
        // re-centred.
        server().park(w);
        // The minimum width of 300 would normally cause a move to (50, 100); with no usable frame
        // to compare, the write stands alone.
        server().place(w, {100, 100, 200, 300}, std::nullopt, {.centered = true});
        sim.drainQueues();
        EXPECT_THAT(writesTo(w), ElementsAre(parkedAt(-7999, 899), placed({100, 100, 200, 300})));
        // Both hooks refer to this round's frame, so they are taken off before the round ends.
        interposed->reported = nullptr;
        interposed->afterApply = nullptr;
        forgetCalls();
    }
}

TEST_F(Placement, ParkTriesThreeTimesAndLogsEachFailure) {
    struct Case {
        const char* name;
        std::function<void(WindowNumber)> arrange;
        std::string reason;
        // 0.15 s is the pause between attempts. A stalled server adds the 0.3 s the writer waits
        // for an answer, 0.45 s in all.
        double apart; ///< writer time between two attempts
    };
    // The log gives the position the window was left at. A refused move leaves it at start, (100,
    // 100). Confinement pushes an 800 x 600 window back until it fits, 1440 - 800 = 640 and 900 -
    // 600 = 300. A stalled server has no position to report, just the timeout.
    const Case cases[] = {
        {"the move refused",
         [&](WindowNumber w) {
             sim.desktop().editWindow(w, [](auto& window) { window.refusesMove = true; });
         },
         "kept at 100, 100", 0.15},
        {"kept on screen",
         [&](WindowNumber) {
             windowManager([](sim::SimWindowManager& wm) {
                 wm.confinement = sim::SimWindowManager::Confinement::workArea;
             });
         },
         "kept on screen at 640, 300", 0.15},
        {"a stalled server",
         [&](WindowNumber) { windowManager([](sim::SimWindowManager& wm) { wm.stalled = true; }); },
         "no answer within 0.3 s", 0.3 + 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the confinement or stall of the round before; known() could not list its window
        // on a stalled server.
        windowManager([](sim::SimWindowManager& wm) { wm = {}; });
        const WindowNumber w = known();
        c.arrange(w);
        const double queued = sim.now();

        server().park(w);
        sim.drainQueues();

        const std::vector<double> times = parkTimes(w);
        ASSERT_EQ(times.size(), 3u);
        // Starts at 1, as each interval needs the attempt before it.
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_NEAR(times[i] - times[i - 1], c.apart, 1e-9) << "the writer paused";
        }
        const std::string prefix = "park " + std::to_string(w) + " attempt ";
        EXPECT_THAT(windowLog(), ElementsAre(prefix + "0: " + c.reason, prefix + "1: " + c.reason,
                                             prefix + "2: " + c.reason));
        for (const sim::SimLogEntry& entry : sim.log().entries()) {
            EXPECT_EQ(entry.subsystem, "com.halvorin.vesk");
            EXPECT_EQ(entry.level, LogLevel::error);
        }
        // The pauses and timeouts were spent on the writer's clock; the main thread's has not
        // moved.
        EXPECT_EQ(sim.now(), queued) << "the main thread did not wait";
    }
}

TEST_F(Placement, AParkLeftUnansweredCountsAsNoAnswer) {
    interpose();
    const WindowNumber w = known();
    // A window system that answers none of the parks it was asked.
    interposed->afterApply = [](TransactionResult& result) { result.parks.clear(); };
    server().park(w);
    sim.drainQueues();
    // A missing answer is treated as a failure that may pass, so it uses up all three attempts.
    EXPECT_EQ(parkTimes(w).size(), 3u);
    EXPECT_THAT(windowLog(), ElementsAre("park " + std::to_string(w) + " attempt 0: no answer",
                                         "park " + std::to_string(w) + " attempt 1: no answer",
                                         "park " + std::to_string(w) + " attempt 2: no answer"));
}

TEST_F(Placement, ParksAskedTogetherGoOutInOneTransaction) {
    const WindowNumber a = known();
    const WindowNumber b = another();
    const WindowNumber c = another();

    for (WindowNumber w : {a, b, c}) {
        server().park(w);
    }
    EXPECT_EQ(sim.drainQueues(), 1u) << "one job for the three";
    const auto asked = transactions();
    ASSERT_EQ(asked.size(), 1u);
    // The parks keep the order in which they were asked. Sharing one corner is fine, since windows
    // may overlap there.
    EXPECT_EQ(asked[0].asked.parks,
              (std::vector<Park>{{a, {1439, 899}}, {b, {1439, 899}}, {c, {1439, 899}}}));
    for (WindowNumber w : {a, b, c}) {
        EXPECT_EQ(sim.desktop().frame(w).origin(), (Point{1439, 899}));
    }
    EXPECT_THAT(windowLog(), IsEmpty());
}

TEST_F(Placement, OnlyTheParksThatFailedAreTriedAgain) {
    struct Case {
        const char* name;
        bool refuses;              ///< the middle window refuses every move
        bool gone;                 ///< the last window closed before the park ran
        std::vector<int> attempts; ///< parks asked of each window
        double duration;           ///< writer time the job took
    };
    // A refusal may pass, so it gets three attempts with two pauses of 0.15 s between them, 0.3 s
    // in all. A window that is gone cannot come back, so it gets one attempt and no pause.
    const Case cases[] = {
        {"one refuses", true, false, {1, 3, 1}, 2 * 0.15},
        {"one is gone", false, true, {1, 1, 1}, 0},
        {"one refuses, one is gone", true, true, {1, 3, 1}, 2 * 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber a = known();
        // In the middle of the batch, so a retry that picked its windows by position instead of by
        // result would show.
        const WindowNumber b = another([&](auto& w) { w.refusesMove = c.refuses; });
        const WindowNumber last = another();
        if (c.gone) {
            // Closed after it was listed: the server still knows the number and queues the park,
            // and the failure comes to light on the writer.
            sim.desktop().closeWindow(last);
        }
        const std::vector<WindowNumber> windows{a, b, last};
        for (WindowNumber w : windows) {
            server().park(w);
        }
        sim.drainQueues();
        // The first attempt's time is the common start for the checks below.
        const double started = transactions().front().time;

        for (std::size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<double> times = parkTimes(windows[i]);
            // ASSERT, because times.front() below needs at least one entry.
            ASSERT_EQ(times.size(), static_cast<std::size_t>(c.attempts[i]));
            EXPECT_EQ(times.front(), started) << "every first attempt goes out at once";
        }
        for (WindowNumber w : {a, b}) {
            // b is left out when it refuses, as it never reaches the corner.
            if (!(c.refuses && w == b)) {
                EXPECT_EQ(sim.desktop().frame(w).origin(), (Point{1439, 899}));
            }
        }
        const std::string refused = "park " + std::to_string(b) + " attempt ";
        const std::string kept = ": kept at 100, 100";
        const std::string gone = "park " + std::to_string(last) + " attempt 0: no such window";
        std::vector<std::string> expectedLog;
        // Attempt 0 logs both failures in the order of the parks, b before the last window. After
        // that just b is tried, so two more lines follow for it alone.
        if (c.refuses && c.gone) {
            expectedLog = {refused + "0" + kept, gone, refused + "1" + kept, refused + "2" + kept};
        } else if (c.refuses) {
            expectedLog = {refused + "0" + kept, refused + "1" + kept, refused + "2" + kept};
        } else {
            expectedLog = {gone};
        }
        EXPECT_EQ(windowLog(), expectedLog);
        // The last log line belongs to the last attempt, so its distance from the start is the sum
        // of the pauses.
        EXPECT_NEAR(sim.log().entries().back().time - started, c.duration, 1e-9);
    }
}

TEST_F(Placement, WritesKeepTheirOrderOutsideAHold) {
    const WindowNumber a = known();
    const WindowNumber b = another();
    const WindowNumber c = another();

    // A placement after a park waits for a job of its own; the park after it may join it, as
    // parks go out after placements.
    server().park(a);
    server().place(b, {10, 10, 500, 400});
    server().focus(b);
    server().park(c);
    server().focus(c);
    // A transaction sends placements first, then the focus, then parks. So park(a) stands alone,
    // the placement and focus of b share a job with park(c), and focus(c) needs a third, as it
    // would overtake the park of c in the same one.
    EXPECT_EQ(sim.drainQueues(), 3u);
    EXPECT_THAT(order(), ElementsAre(on(a, parkedAt(1439, 899)), on(b, placed({10, 10, 500, 400})),
                                     on(b, "focus"), on(c, parkedAt(1439, 899)), on(c, "focus")));
}

TEST_F(Placement, ParkAskedWhileTheBatchBeforeItRunsIsNotLost) {
    interpose();
    const WindowNumber a = known();
    const WindowNumber c = another();
    const WindowNumber d = another();

    // d is asked for when the batch with a and c has already been taken by the writer, too late to
    // join it.
    duringFirstWrite([&] { server().park(d); });
    server().park(a);
    server().park(c);
    // Were it added to the batch being written, nobody would look at it again and d would stay
    // where it was.
    EXPECT_EQ(sim.drainQueues(), 2u) << "the late park has a job of its own";
    for (WindowNumber w : {a, c, d}) {
        EXPECT_EQ(sim.desktop().frame(w).origin(), (Point{1439, 899}));
    }
    EXPECT_THAT(writesTo(d), ElementsAre(parkedAt(1439, 899)));
    EXPECT_THAT(windowLog(), IsEmpty());
}

TEST_F(Placement, EverythingAskedDuringAHoldIsOneTransaction) {
    const WindowNumber a = known();
    const WindowNumber b = another();
    const WindowNumber c = another();
    const WindowNumber d = another();

    // A writer that starts each job the moment it is queued, drained after every request.
    std::size_t ranWhileHeld = 0;
    {
        // Lives to the end of the block; its destruction releases what was collected as a single
        // job.
        const WindowServer::WriteHold hold(server());
        for (WindowNumber w : {c, d}) {
            server().park(w);
            // Drained after each request, so a job that slipped past the hold would be counted
            // here.
            ranWhileHeld += sim.drainQueues();
        }
        // Replaced by focus(b) below: a transaction carries one focus, and the later request wins.
        server().focus(a);
        for (WindowNumber w : {a, b}) {
            server().place(w, {10, 10, 500, 400}, start);
            ranWhileHeld += sim.drainQueues();
        }
        server().focus(b);
        // Asked to come back after its park: it is no longer parked; placed twice: the newer
        // frame.
        server().place(d, {700, 10, 500, 400});
        server().place(a, {20, 20, 500, 400}, start);
    }
    EXPECT_EQ(ranWhileHeld, 0u) << "nothing reaches the writer while writes are held";
    EXPECT_EQ(sim.drainQueues(), 1u);
    const auto asked = transactions();
    ASSERT_EQ(asked.size(), 1u);
    // The order of the requests gives way to placements, focus, parks: c was asked for first and
    // goes out last. a keeps its place before b although its frame was replaced later.
    EXPECT_THAT(order(),
                ElementsAre(on(a, placed({20, 20, 500, 400})), on(b, placed({10, 10, 500, 400})),
                            on(d, placed({700, 10, 500, 400})), on(b, "focus"),
                            on(c, parkedAt(1439, 899))));

    // The main thread's wait for the writer covers what is held too.
    forgetCalls();
    {
        const WindowServer::WriteHold hold(server());
        server().park(a);
        // Called inside the hold: if it waited just for queued jobs, it would return with the park
        // still held back.
        server().flush();
        EXPECT_THAT(order(), ElementsAre(on(a, parkedAt(1439, 899))));
    }
    // Checked after the block, so the end of the hold finds nothing to queue a second time.
    EXPECT_EQ(sim.drainQueues(), 0u) << "the flush left nothing held";
}

TEST_F(Placement, ParkOfAWindowThatIsGoneTriesOnceWithoutPausing) {
    const WindowNumber w = known();
    // Closed after known() recorded it, so the park is accepted and fails on the writer.
    sim.desktop().closeWindow(w);
    const double queued = sim.now();
    server().park(w);
    sim.drainQueues();

    EXPECT_THAT(windowLog(),
                ElementsAre("park " + std::to_string(w) + " attempt 0: no such window"));
    ASSERT_EQ(sim.log().entries().size(), 1u);
    // The log entry carries the writer's time; had there been a pause or a timeout, it would lie
    // after queued.
    EXPECT_EQ(sim.log().entries().front().time, queued) << "the writer never paused";
}

TEST_F(Placement, ParkOfAnUnknownWindowLogsAndQueuesNothing) {
    known();
    server().park(4242);
    // The failure is logged by park() itself, with no job. Compare the closed window above, which
    // was known and so reached the writer.
    EXPECT_EQ(sim.drainQueues(), 0u);
    EXPECT_THAT(windowLog(), ElementsAre("park 4242: unknown window"));
    ASSERT_EQ(sim.log().entries().size(), 1u);
    EXPECT_EQ(sim.log().entries().front().level, LogLevel::error);
    EXPECT_EQ(sim.log().entries().front().subsystem, "com.halvorin.vesk");
}

// ---- Focus, frame, flush ----

TEST_F(Placement, FocusRaisesTheWindowAndBringsTheApplicationForward) {
    const WindowNumber w = known();
    const ProcessId other = launch("com.example.other");
    const WindowNumber front = open(other, start);
    // Puts another application's window in front, so that raising w and activating its application
    // both make a visible difference.
    sim.desktop().focus(front);
    forgetCalls();

    server().focus(w);
    // Like the other writes, focus is just queued here and happens on the writer.
    EXPECT_THAT(writes(), IsEmpty());
    sim.drainQueues();

    EXPECT_THAT(writes(), ElementsAre("focus"));
    EXPECT_EQ(transactions().at(0).answered.focus->outcome, WriteOutcome::done);
    // Raising the window is not enough: its application has to become the active one, or the
    // keyboard would stay with the other.
    EXPECT_EQ(sim.desktop().activeApplication(), pid);
    EXPECT_EQ(sim.desktop().stacking().front(), w);
    EXPECT_EQ(server().focusedWindow(), w);
}

TEST_F(Placement, FrameIsReadNow) {
    const WindowNumber w = known();
    EXPECT_EQ(server().frame(w), start);
    // A change made by the user, not through the server, so a frame remembered from earlier would
    // give the old answer.
    sim.desktop().userResize(w, {10, 20, 640, 480});
    EXPECT_EQ(server().frame(w), (Rect{10, 20, 640, 480}));
    EXPECT_EQ(server().frame(4242), std::nullopt);
    windowManager([](sim::SimWindowManager& wm) { wm.stalled = true; });
    // No answer means no frame; the one read a moment ago is not offered in its place.
    EXPECT_EQ(server().frame(w), std::nullopt);
}

TEST_F(Placement, FlushWaitsForEveryQueuedJobAndTheWindowSystem) {
    const WindowNumber w = known();
    // One write of each sort, so that flush() has an ordinary job, a live drain, a park and a
    // focus to wait for.
    server().place(w, {0, 0, 700, 500});
    server().place(w, {5, 5, 700, 500}, std::nullopt, {.latestOnly = true});
    server().park(w);
    server().focus(w);

    // Takes the place of drainQueues(): by the time it returns, the queued jobs have run.
    server().flush();

    // The writes keep the order of the requests. The live frame is not dropped by the park that
    // follows it, as it was queued first and a park does not stand in for a size.
    EXPECT_THAT(writesTo(w), ElementsAre(placed({0, 0, 700, 500}), placed({5, 5, 700, 500}),
                                         parkedAt(1439, 899), "focus"));
    // The window system is flushed once, from the writer's context and not from the main thread.
    EXPECT_EQ(sim.windowSystem().flushes(), std::vector<std::string>{std::string(writerLabel)})
        << "after the writes, on the writer";
    EXPECT_EQ(sim.drainQueues(), 0u) << "nothing left";
    EXPECT_EQ(sim.desktop().frame(w).origin(), (Point{1439, 899}));
}

} // namespace
} // namespace vesk::test
