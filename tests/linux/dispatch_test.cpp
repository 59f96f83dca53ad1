// The main queue on Qt's event loop and the writer queue on its own thread.
#include "linux/qt_loop.h"
#include "platform/linux/qt/qt_dispatch.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace vesk::qt {
namespace {

using test::spinUntil;

class DispatchTest : public ::testing::Test {
protected:
    // Qt's loop runs only inside spinUntil, so work posted by a test waits until the test spins.
    void SetUp() override { test::ensureApplication(); }
    QtDispatch dispatch;
};

TEST_F(DispatchTest, DelayedWorkRunsInOrderOnTheMainThreadUnlessCancelled) {
    std::vector<int> order;
    // Posted out of order on purpose: 3 is due last though it comes first, and 1 and 2, due after
    // the same delay, must keep the order they were posted in.
    dispatch.after(0.03, [&] { order.push_back(3); });
    WorkItem cancelled = dispatch.after(0.01, [&] { order.push_back(99); });
    dispatch.after(0.01, [&] { order.push_back(1); });
    dispatch.after(0.01, [&] { order.push_back(2); });
    dispatch.async([&] { order.push_back(0); });
    // The loop has not run yet, so the item can't have fired before it is cancelled.
    cancelled.cancel();
    EXPECT_TRUE(cancelled.isCancelled());
    // Had 99 run, it would be among the first four entries and fail the comparison below.
    EXPECT_TRUE(spinUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(cancelled.hasRun());
}

TEST_F(DispatchTest, ARepeatingItemRunsUntilCancelled) {
    int ticks = 0;
    WorkItem timer = dispatch.every(0.005, [&] { ++ticks; });
    EXPECT_TRUE(spinUntil([&] { return ticks >= 3; }));
    timer.cancel();
    int stopped = ticks;
    // The condition is never true, so this spins for the full 40 ms, time for about eight more
    // ticks of 5 ms.
    spinUntil([] { return false; }, std::chrono::milliseconds(40));
    EXPECT_EQ(ticks, stopped);
}

TEST_F(DispatchTest, AsyncFromAnotherThreadRunsOnTheMainThread) {
    // A default id stands for no thread, so it also tells that the work has not run yet.
    std::thread::id ran;
    std::thread other([&] { dispatch.async([&] { ran = std::this_thread::get_id(); }); });
    other.join();
    EXPECT_TRUE(spinUntil([&] { return ran != std::thread::id(); }));
    EXPECT_EQ(ran, std::this_thread::get_id());
}

TEST_F(DispatchTest, TheSerialQueueRunsJobsInOrderOffTheMainThread) {
    auto queue = dispatch.serialQueue("com.halvorin.vesk.ax");
    EXPECT_EQ(queue->label(), "com.halvorin.vesk.ax");
    std::mutex lock;
    std::vector<int> order;
    std::atomic<bool> offMain = true;
    const auto main = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i) {
        // i is captured by value, since the loop moves on while the jobs wait.
        queue->async([&, i] {
            offMain = offMain && std::this_thread::get_id() != main;
            std::lock_guard guard(lock);
            order.push_back(i);
        });
    }
    auto start = dispatch.now();
    // The queue is serial, so this job runs after the 50 before it, and when sync returns they are
    // all done. It also times the queue's sleep.
    queue->sync([&] { queue->sleep(0.02); });
    EXPECT_GE(dispatch.now() - start, 0.02);
    std::lock_guard guard(lock);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
    EXPECT_TRUE(offMain);
}

TEST_F(DispatchTest, ClocksAreMonotonicAndWallTime) {
    double a = dispatch.now();
    double b = dispatch.now();
    // Two readings may fall within one tick of the clock, so equal values pass.
    EXPECT_LE(a, b);
    // std::time drops the fraction, so a difference of up to a second is normal.
    EXPECT_NEAR(dispatch.date(), static_cast<double>(std::time(nullptr)), 2.0);
}

} // namespace
} // namespace vesk::qt
