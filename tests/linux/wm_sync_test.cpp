// The window manager's barrier through another client's long server grab: placements are
// confirmed by the window manager again as soon as the server answers.
#include "linux/backend_fixture.h"
#include "platform/linux/x11/session.h"

namespace vesk::test {
namespace {

using WmSyncTest = BackendTest;

TEST_P(WmSyncTest, PlacementsAreConfirmedAgainAfterAnotherClientHeldTheServer) {
    if (!managed()) {
        GTEST_SKIP() << "without a window manager nothing is waited for";
    }
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    XSession::Client grabber = client({"--geometry", "100x100+600+600"});
    windowSystem().setTimeout(0.3);
    ASSERT_EQ(place(c.window, Rect(100, 100, 300, 200), true, false).outcome, WriteOutcome::done);

    // Held for 0.6 s: two placements wait for the window manager in vain meanwhile.
    ASSERT_EQ(grabber.process->command("grab"), "ok");
    for (int i = 0; i < 2; ++i) {
        WriteResult r = place(c.window, Rect(150 + 10 * i, 120, 10, 10), true, false);
        EXPECT_EQ(r.outcome, WriteOutcome::noAnswer) << describe(r);
    }
    ASSERT_EQ(grabber.process->command("ungrab"), "ok");

    x11::WmSync& sync = backend->session().sync();
    const std::uint64_t barriers = sync.waits();
    int stale = 0;
    for (int round = 0; round < 20; ++round) {
        const Point to{100.0 + 13 * round, 100.0 + 7 * (round % 5)};
        WriteResult r = place(c.window, Rect(to, Size{10, 10}), true, false);
        ASSERT_EQ(r.outcome, WriteOutcome::done) << describe(r);
        // Confirmed means the window manager has carried it out: the server shows it now.
        stale += r.frame->origin() != to || probe->frame(c.window)->origin() != to;
    }
    EXPECT_EQ(stale, 0) << "of 20 placements answered before the window manager had them";
    EXPECT_GE(sync.waits() - barriers, 20u) << "the barrier was given up";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WmSyncTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, WmSyncTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
