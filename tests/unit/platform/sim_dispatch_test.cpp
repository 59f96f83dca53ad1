// Virtual time of the simulated platform: ordering, cancellation, timers and serial queues.
#include "platform/sim/sim_dispatch.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::sim {
namespace {

// Drives a SimDispatch by hand and checks what ran, in which order and at what virtual time.
// Closures made by note() append their name and the current virtual time to runs, so a test queues
// work, turns the loop with advance() or runUntilIdle(), and compares the list. Serial queues are
// a second path: their jobs wait for drainQueues() or a sync() and carry a clock of their own,
// unless the queue was created with real threads.
struct Ran {
    std::string name;
    double time;
    // Times are compared exactly, so an expected literal such as 1000.1 must be the very double
    // that the clock arrives at.
    friend bool operator==(const Ran&, const Ran&) = default;
};

void PrintTo(const Ran& r, std::ostream* out) {
    *out << r.name << "@" << r.time;
}

class SimDispatchTest : public ::testing::Test {
protected:
    // The first value starts now(), the second date(). Both move together: after 1.2 s they read
    // 1001.2 and 1'700'000'001.2.
    SimDispatch dispatch{1000.0, 1'700'000'000.0};
    std::vector<Ran> runs;

    // The clock is read when the closure runs, not when it is made, so queued work records its run
    // time and note("x")() records the present. The closure keeps its own copy of the name but
    // points at the fixture.
    std::function<void()> note(std::string name) {
        return [this, name] { runs.push_back({name, dispatch.now()}); };
    }
};

TEST_F(SimDispatchTest, ItemsRunInDueOrderTiesInSubmissionOrder) {
    dispatch.after(0.3, note("a"));
    dispatch.after(0.1, note("b"));
    dispatch.after(0.1, note("c"));
    dispatch.async(note("d"));
    EXPECT_TRUE(runs.empty()); // nothing runs by itself
    EXPECT_EQ(dispatch.nextDue(), 1000.0);
    // The window ends at 1000.2, so d, b and c run and a, due at 1000.3, stays. Each item sees its
    // own due time, and the clock moves on to the end of the window afterwards.
    EXPECT_EQ(dispatch.advance(0.2), 3u);
    EXPECT_EQ(runs, (std::vector<Ran>{{"d", 1000.0}, {"b", 1000.1}, {"c", 1000.1}}));
    EXPECT_DOUBLE_EQ(dispatch.now(), 1000.2);
    dispatch.advance(1);
    EXPECT_EQ(runs.back(), (Ran{"a", 1000.3}));
    EXPECT_DOUBLE_EQ(dispatch.now(), 1001.2);
    EXPECT_DOUBLE_EQ(dispatch.date(), 1'700'000'001.2);
}

TEST_F(SimDispatchTest, WorkQueuedByWorkRunsInTheSameTurnWhenDue) {
    dispatch.async([&] {
        note("outer")();
        dispatch.async(note("inner async"));
        dispatch.after(0, note("inner now"));
        dispatch.after(0.5, note("inner later"));
    });
    // Work queued during the turn counts too: outer, inner async and inner now make 3. The item
    // due at 1000.5 stays pending because going idle does not move the clock.
    EXPECT_EQ(dispatch.runUntilIdle(), 3u);
    EXPECT_EQ(runs,
              (std::vector<Ran>{{"outer", 1000}, {"inner async", 1000}, {"inner now", 1000}}));
    EXPECT_EQ(dispatch.pendingCount(), 1u);
    dispatch.advance(0.5);
    EXPECT_EQ(runs.back(), (Ran{"inner later", 1000.5}));
}

TEST_F(SimDispatchTest, CancellationStopsPendingWorkOnly) {
    WorkItem early = dispatch.after(0.1, note("early"));
    WorkItem late = dispatch.after(0.4, note("late"));
    EXPECT_TRUE(late.isPending());
    late.cancel();
    EXPECT_FALSE(late.isPending());
    EXPECT_EQ(dispatch.pendingCount(), 1u);
    dispatch.advance(1);
    EXPECT_EQ(runs, (std::vector<Ran>{{"early", 1000.1}}));
    EXPECT_TRUE(early.hasRun());
    early.cancel(); // already ran: harmless
    // A cancelled item is neither pending nor run, so isPending() being false does not prove that
    // the work happened.
    EXPECT_FALSE(late.hasRun());
    EXPECT_EQ(dispatch.pendingCount(), 0u);
    EXPECT_EQ(dispatch.nextDue(), std::nullopt);
}

TEST_F(SimDispatchTest, WorkCanCancelLaterWorkDueAtTheSameTime) {
    // Declared before the closure that captures it by reference, because the handle is assigned
    // only after the cancelling item has been queued.
    WorkItem second;
    dispatch.after(0.1, [&] { second.cancel(); });
    second = dispatch.after(0.1, note("second"));
    dispatch.advance(1);
    EXPECT_TRUE(runs.empty());
}

TEST_F(SimDispatchTest, RepeatingTimerTicksUntilCancelled) {
    WorkItem timer;
    int ticks = 0;
    // The first tick comes one full interval after the call, at 1002. The closure cancels through
    // the captured handle, so the tick at 1006 is the last one although the clock runs on to 1105.
    timer = dispatch.every(2.0, [&] {
        note("tick")();
        if (++ticks == 3) {
            timer.cancel();
        }
    });
    dispatch.advance(5);
    EXPECT_EQ(runs, (std::vector<Ran>{{"tick", 1002}, {"tick", 1004}}));
    EXPECT_TRUE(timer.isPending());
    dispatch.advance(100);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.isPending());
}

TEST_F(SimDispatchTest, BadDelaysCountAsNone) {
    dispatch.after(-1, note("negative"));
    // NaN compares false with everything and would upset an ordering by due time. Here it runs at
    // once, after the negative delay that was submitted first.
    dispatch.after(std::numeric_limits<double>::quiet_NaN(), note("nan"));
    dispatch.runUntilIdle();
    EXPECT_EQ(runs, (std::vector<Ran>{{"negative", 1000}, {"nan", 1000}}));
}

TEST_F(SimDispatchTest, SerialQueueRunsWhenDrainedOnItsOwnClock) {
    auto queue = dispatch.serialQueue("com.halvorin.vesk.ax");
    // pending() and time() are reached through the simulated type. The cast is unchecked and
    // relies on the dispatcher handing out a SimSerialQueue.
    auto* sim = static_cast<SimSerialQueue*>(queue.get());
    queue->async([&] {
        note("first")();
        EXPECT_EQ(dispatch.context(), "com.halvorin.vesk.ax");
        queue->sleep(0.15);
        note("after sleep")();
    });
    queue->async(note("second"));
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(sim->pending(), 2u);
    dispatch.advance(1); // the main loop does not run serial queues
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(dispatch.drainQueues(), 2u);
    // Jobs start no earlier than the main clock; sleeping moves only the queue's clock.
    EXPECT_EQ(runs,
              (std::vector<Ran>{{"first", 1001}, {"after sleep", 1001.15}, {"second", 1001.15}}));
    EXPECT_DOUBLE_EQ(dispatch.now(), 1001);
    EXPECT_EQ(dispatch.context(), "main");
}

TEST_F(SimDispatchTest, SpendMovesTheCallingContextsClock) {
    auto queue = dispatch.serialQueue("writer");
    dispatch.after(0.2, note("timer"));
    dispatch.spend(0.3); // a blocking call on the main thread
    EXPECT_DOUBLE_EQ(dispatch.now(), 1000.3);
    EXPECT_TRUE(runs.empty()); // overdue work waits for the next turn
    // The timer was due at 1000.2 but records 1000.3: overdue work sees the present clock, which
    // does not step back.
    dispatch.runUntilIdle();
    EXPECT_EQ(runs, (std::vector<Ran>{{"timer", 1000.3}}));
    // Inside a job the same call charges the queue: its clock goes from 1000.3 to 1000.6 while the
    // main clock stays.
    queue->async([&] { dispatch.spend(0.3); });
    dispatch.drainQueues();
    EXPECT_DOUBLE_EQ(dispatch.now(), 1000.3);
    EXPECT_DOUBLE_EQ(static_cast<SimSerialQueue*>(queue.get())->time(), 1000.6);
}

TEST_F(SimDispatchTest, SyncWaitsForEarlierJobsAndNotLaterOnes) {
    auto queue = dispatch.serialQueue("writer");
    queue->async(note("earlier"));
    // Runs the queued earlier job and then its own without a drainQueues(). The job it adds itself
    // comes after it and is left waiting.
    queue->sync([&] {
        note("sync")();
        queue->async(note("later"));
    });
    EXPECT_EQ(runs, (std::vector<Ran>{{"earlier", 1000}, {"sync", 1000}}));
    dispatch.drainQueues();
    EXPECT_EQ(runs.back().name, "later");
}

TEST_F(SimDispatchTest, ThreadedQueueRunsOnItsOwnThread) {
    // The setting matters when the queue is created: this one keeps its thread after the setting
    // is turned off again.
    dispatch.setRealThreads(true);
    auto queue = dispatch.serialQueue("writer");
    dispatch.setRealThreads(false);
    std::atomic<int> count = 0;
    std::atomic<bool> otherThread = true;
    const auto mainThread = std::this_thread::get_id();
    // A plain vector is enough because jobs of a serial queue do not overlap, and the test reads
    // it only after sync() and drainQueues().
    std::vector<int> order;
    for (int i = 0; i < 500; ++i) {
        queue->async([&, i] {
            otherThread = otherThread && std::this_thread::get_id() != mainThread;
            order.push_back(i);
            queue->sleep(0.01);
            ++count;
            dispatch.async([] {}); // the main queue takes work from any thread
        });
    }
    // Returns only once the 500 jobs queued before it are done, which makes the count below
    // reliable.
    queue->sync([] {});
    EXPECT_EQ(count, 500);
    EXPECT_TRUE(otherThread);
    dispatch.drainQueues();
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(dispatch.runUntilIdle(), 500u);
    // 500 sleeps of 0.01 s add 5 s to the start at 1000. The tolerance absorbs the rounding of the
    // repeated additions.
    EXPECT_NEAR(static_cast<SimSerialQueue*>(queue.get())->time(), 1005, 1e-6);
}

} // namespace
} // namespace vesk::sim
