// Signals and termination: save, restore, flush, then exit 0 on a signal; the application's own
// termination runs the same without exiting.
#include "app_fixture.h"

#include <csignal>

namespace vesk {
namespace {

class TerminationTest : public AppTest {
protected:
    void SetUp() override {
        // The middle card on screen; the other two parked.
        launchWithThreeCards(1);
        ASSERT_EQ(static_cast<int>(isParked(a)) + static_cast<int>(isParked(b)) +
                      static_cast<int>(isParked(c)),
                  2);
        std::filesystem::remove(groupsFile());
    }

    /// What the desktop looks like the moment the process exits.
    struct AtExit {
        int status = -1;
        bool saved = false;
        int parked = -1;
        std::size_t savedCards = 0;
    };
    void watchExit() {
        shell.application().setExitHook([this](int status) {
            atExit.status = status;
            atExit.saved = std::filesystem::exists(groupsFile());
            if (atExit.saved) {
                const auto groups = GroupStore(groupsFile()).load();
                atExit.savedCards = groups.contains("0") ? groups.at("0").size() : 0;
            }
            atExit.parked = static_cast<int>(isParked(a)) + static_cast<int>(isParked(b)) +
                            static_cast<int>(isParked(c));
        });
    }

    AtExit atExit;
};

TEST_F(TerminationTest, SigtermSavesRestoresFlushesAndExitsWithZero) {
    watchExit();
    shell.signals().raise(SIGTERM);
    // Delivered on the main queue, not in the middle of other work.
    EXPECT_EQ(shell.application().exitStatus(), std::nullopt);
    sim.runUntilIdle(); // the test does not run the writer queue: only the flush does
    EXPECT_EQ(shell.application().exitStatus(), 0);
    EXPECT_EQ(atExit.status, 0);
    EXPECT_TRUE(atExit.saved);
    EXPECT_EQ(atExit.savedCards, 3u);
    EXPECT_EQ(atExit.parked, 0) << "a window was left parked";
    EXPECT_TRUE(shell.signals().killedBy().empty());
}

TEST_F(TerminationTest, SigintFromATerminalDoesTheSame) {
    watchExit();
    shell.signals().raise(SIGINT);
    sim.runUntilIdle();
    EXPECT_EQ(atExit.status, 0);
    EXPECT_TRUE(atExit.saved);
    EXPECT_EQ(atExit.parked, 0);
    EXPECT_TRUE(shell.signals().killedBy().empty());
    // Each window back at its card's frame.
    EXPECT_EQ(frameOf(a), fullFrame);
    EXPECT_EQ(frameOf(b), fullFrame);
    EXPECT_EQ(frameOf(c), fullFrame);
}

TEST_F(TerminationTest, TheApplicationsTerminationRunsTheSameWithoutExiting) {
    delegate->applicationWillTerminate();
    EXPECT_EQ(shell.application().exitStatus(), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(groupsFile()));
    EXPECT_FALSE(isParked(a) || isParked(b) || isParked(c));

    // Quitting through the application object: the callback once, then its own exit.
    watchExit();
    shell.application().terminate();
    EXPECT_EQ(shell.application().terminateCount(), 1);
    EXPECT_EQ(shell.application().exitStatus(), 0);
    EXPECT_EQ(atExit.parked, 0);
}

} // namespace
} // namespace vesk
