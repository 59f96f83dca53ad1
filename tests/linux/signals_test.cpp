// Signals as main-queue events through the self-pipe.
#include "linux/qt_loop.h"
#include "platform/linux/shell/qt_signals.h"

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Checks QtSignals from both ends: which callbacks run on the loop, and what disposition the
// kernel holds for the signal, read here without changing it. The tests ignore a signal, attach
// sources, raise it, spin the loop, then end the sources or the owner and look at the disposition
// again.
void (*dispositionOf(int signal))(int) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(QtSignals, IgnoredSignalsReachTheirSourcesOnTheLoopInOrder) {
    test::ensureApplication();
    QtSignals signals;
    std::vector<int> got;
    signals.ignore(SIGUSR1);
    EXPECT_EQ(dispositionOf(SIGUSR1), SIG_IGN);
    auto first = signals.source(SIGUSR1, [&] { got.push_back(SIGUSR1); });
    // SIGUSR2 is never ignored first, which is what makes the two dispositions differ after
    // cancelling.
    auto second = signals.source(SIGUSR2, [&] { got.push_back(SIGUSR2); });
    ::raise(SIGUSR1);
    ::raise(SIGUSR2);
    EXPECT_TRUE(got.empty()) << "nothing runs inside the handler";
    ASSERT_TRUE(test::spinUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<int>{SIGUSR1, SIGUSR2}));

    // Ended sources: the ignored signal stays ignored, the other gets its default back.
    first.cancel();
    second.cancel();
    // This must hold before the next raise: under the default disposition SIGUSR1 would terminate
    // the test program.
    EXPECT_EQ(dispositionOf(SIGUSR1), SIG_IGN);
    EXPECT_EQ(dispositionOf(SIGUSR2), SIG_DFL);
    ::raise(SIGUSR1);
    test::spinPending();
    EXPECT_EQ(got.size(), 2u);
}

TEST(QtSignals, AHandlerMayEndEverythingWithSignalsStillWaiting) {
    test::ensureApplication();
    auto signals = std::make_unique<QtSignals>();
    int calls = 0;
    signals->ignore(SIGUSR1);
    Subscription source = signals->source(SIGUSR1, [&] {
        ++calls;
        // Destroys the owner from within its own callback, with the second SIGUSR1 still queued;
        // calls staying at 1 shows that one is dropped.
        signals.reset();
    });
    ::raise(SIGUSR1);
    ::raise(SIGUSR1);
    ASSERT_TRUE(test::spinUntil([&] { return signals == nullptr; }));
    test::spinPending();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dispositionOf(SIGUSR1), SIG_DFL) << "given back by the end";
    source.cancel(); // after its owner: does nothing
}

} // namespace
} // namespace vesk
