// Signals handled on the main loop through the self-pipe.
#include "linux/qt_loop.h"
#include "platform/linux/qt/signal_pipe.h"

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::qt {
namespace {

// Raises real signals in the test process and checks that the callback runs from the Qt loop, once
// per raise and in order, and that resetting the pipe restores the default disposition.
TEST(SignalPipe, SignalsReachTheLoopInOrderAndLeaveTheirDefaultBehindAfterward) {
    test::ensureApplication();
    std::vector<int> got;
    auto pipe = SignalPipe::install({SIGUSR1, SIGUSR2}, [&](int number) { got.push_back(number); });
    ASSERT_NE(pipe, nullptr);
    ::raise(SIGUSR1);
    ::raise(SIGUSR2);
    ::raise(SIGUSR1);
    EXPECT_TRUE(got.empty()) << "nothing runs inside the handler";
    ASSERT_TRUE(test::spinUntil([&] { return got.size() == 3; }));
    EXPECT_EQ(got, (std::vector<int>{SIGUSR1, SIGUSR2, SIGUSR1}));

    pipe.reset();
    // A null new action makes sigaction only report the current one.
    struct sigaction now {};
    ::sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(SignalPipe, AHandlerMayEndThePipeWithSignalsStillWaiting) {
    test::ensureApplication();
    int calls = 0;
    // Declared before install so that the callback can capture it by reference and reset it while
    // being called.
    std::unique_ptr<SignalPipe> pipe;
    pipe = SignalPipe::install({SIGUSR1}, [&](int) {
        ++calls;
        pipe.reset();
    });
    ::raise(SIGUSR1);
    ::raise(SIGUSR1);
    ASSERT_TRUE(test::spinUntil([&] { return pipe == nullptr; }));
    // The second raise was queued before the reset; another round of the loop shows that it is
    // dropped, not delivered late.
    test::spinPending();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace vesk::qt
