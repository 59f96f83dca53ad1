// The application object over Qt's loop: launch, the run-loop wait, terminate and exit.
#include "linux/qt_loop.h"
#include "platform/linux/shell/qt_application.h"

#include <QTimer>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Runs QtApplication over the real Qt loop with a delegate that records its callbacks in order and
// can start more work from the launch. The tests end the application from inside the loop, end it
// before the loop starts, and wait in runLoopFor while a timer is due. The Qt application must
// exist before a QtApplication is made, so each test calls ensureApplication() first.
struct Delegate final : ApplicationDelegate {
    std::function<void()> launched;
    std::vector<std::string> calls;
    void applicationDidFinishLaunching() override {
        calls.push_back("launched");
        if (launched) {
            launched();
        }
    }
    void applicationWillTerminate() override { calls.push_back("terminate"); }
};

TEST(QtApplication, RunLaunchesOnTheLoopAndTerminateEndsItOnceWithZero) {
    test::ensureApplication();
    QtApplication application;
    Delegate delegate;
    application.setDelegate(&delegate);
    delegate.launched = [&] {
        // A zero timer fires from the loop once the launch callback has returned, so the end is
        // asked for while the loop runs.
        QTimer::singleShot(0, [&] {
            application.terminate();
            application.terminate();
            application.exit(5); // too late: the first end stands
        });
    };
    application.run();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launched", "terminate"}));
    EXPECT_EQ(application.exitStatus(), 0);
}

TEST(QtApplication, AnExitBeforeTheLoopKeepsItFromRunning) {
    test::ensureApplication();
    QtApplication application;
    Delegate delegate;
    application.setDelegate(&delegate);
    application.exit(3);
    application.run();
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(application.exitStatus(), 3);
}

TEST(QtApplication, TheRunLoopWaitHandlesEventsMeanwhile) {
    test::ensureApplication();
    QtApplication application;
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    const auto start = std::chrono::steady_clock::now();
    application.runLoopFor(0.05);
    EXPECT_TRUE(handled);
    // The wait is given in seconds, so 0.05 is 50 ms; 5 ms are allowed for a timer that fires
    // early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

} // namespace
} // namespace vesk
