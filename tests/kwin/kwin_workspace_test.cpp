// Screens and the workspace on a real headless KWin: outputs and pointer in bottom-left points,
// applications from KWin's windows on every desktop, their activation and termination.
#include "kwin/kwin_session.h"
#include "platform/kwin/kwin_screens.h"
#include "platform/kwin/kwin_window_system.h"
#include "platform/kwin/kwin_workspace.h"
#include "platform/sim/sim_dispatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using kwin::KWinOptions;
using kwin::KWinWindowSystem;
using test::KWinSession;
using test::waitFor;

// kwin::flipped mirrors a rectangle between KWin's top-left origin and a bottom-left one: x, width
// and height stay, and the new y is flip - (y + height). The 870-high panel case gives 900 - (0 +
// 870) = 30; the taller screen gives 900 - (-200 + 1200) = -100, so negative results are valid.
TEST(KWinScreenFlip, FlipsAboutThePrimaryBottomEdge) {
    struct Case {
        Rect kwin;
        double flip;
        Rect expected;
    };
    const Case cases[] = {
        {Rect(0, 0, 1440, 900), 900, Rect(0, 0, 1440, 900)},
        {Rect(0, 0, 1440, 870), 900, Rect(0, 30, 1440, 870)},              // a panel at the bottom
        {Rect(0, 30, 1440, 870), 900, Rect(0, 0, 1440, 870)},              // a panel at the top
        {Rect(1440, -200, 1920, 1200), 900, Rect(1440, -100, 1920, 1200)}, // taller, above
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kwin::flipped(c.kwin, c.flip), c.expected);
    }
}

void ensureApplication() {
    // Static, because QCoreApplication keeps references to argc and argv, which must stay valid
    // for as long as the application object does.
    static int argc = 1;
    static char name[] = "kwin_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so whichever test runs first creates it and
    // later calls find it.
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv); // kept to the end: Qt's globals outlive the tests
    }
}

// Gives each test its own KWin session with a KWinWindowSystem connected to it. Tests call start()
// themselves rather than rely on SetUp, because each needs different outputs or desktops.
class KWinWorkspaceTest : public ::testing::Test {
protected:
    // GTEST_SKIP and the ASSERT macros return only from this function, not from the test that
    // called it. A test must therefore look at IsSkipped() straight afterwards, before it touches
    // session_ or system_.
    void start(KWinSession::Options options = {}) {
        ensureApplication();
        session_ = std::make_unique<KWinSession>(options);
        // Asked before ready(), which is also false when a tool is missing: the other order would
        // turn a machine without kwin_wayland into a failure instead of a skip.
        if (session_->unavailable()) {
            GTEST_SKIP() << session_->error();
        }
        ASSERT_TRUE(session_->ready()) << session_->error();
        system_ = std::make_unique<KWinWindowSystem>(
            dispatch_, KWinOptions{session_->directory() / "vesk_bridge.js",
                                   session_->runtime() / "vesk" / "kwin-parked.json",
                                   kwin::ParkStyle::offScreen});
        system_->setTimeout(1.0);
        std::string error;
        ASSERT_TRUE(system_->start(error)) << error;
    }

    // The window system goes first, while the KWin and the bus it talks to still run; resetting
    // the session stops both. After a skip system_ is still null and its reset does nothing.
    void TearDown() override {
        system_.reset();
        session_.reset();
    }

    // Polls the window list until one window carries appId and returns a copy of the first match.
    // On timeout it records a failure and returns nothing, so callers still have to assert on the
    // result before using it.
    std::optional<WindowInfo> waitForApp(const std::string& appId) {
        std::optional<WindowInfo> found;
        waitFor(
            [&] {
                // Lets work queued on dispatch_ run on this thread before each look at the
                // windows.
                dispatch_.runUntilIdle();
                // A list that could not be read counts as empty, so a failed query only means
                // another try until the timeout.
                for (const WindowInfo& w : system_->windows().value_or(std::vector<WindowInfo>{})) {
                    if (w.appId == appId) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            test::clientStart);
        // ADD_FAILURE rather than an ASSERT macro, since those need a function returning void. The
        // message lists what KWin does report, which tells a wrong app id from a window that never
        // came.
        if (!found) {
            std::string seen;
            for (const WindowInfo& w : system_->windows().value_or(std::vector<WindowInfo>{})) {
                seen += " [" + w.appId + " \"" + w.title + "\"]";
            }
            ADD_FAILURE() << "no window of " << appId << " within " << test::clientStart.count()
                          << " s; KWin lists" << (seen.empty() ? " none" : seen) << "\n"
                          << session_->logTails();
        }
        return found;
    }

    // Declared before system_, which is built on it, so that it is destroyed after it.
    sim::SimDispatch dispatch_;
    std::unique_ptr<KWinSession> session_;
    std::unique_ptr<KWinWindowSystem> system_;
};

TEST_F(KWinWorkspaceTest, ScreensAndPointerInBottomLeftPoints) {
    start({.outputs = 2});
    if (IsSkipped()) {
        return;
    }
    kwin::KWinScreens screens(*system_);
    const std::vector<Screen> all = screens.screens();
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0].frame, Rect(0, 0, 1440, 900));
    EXPECT_EQ(all[0].visibleFrame, all[0].frame); // no panels in the test session
    EXPECT_EQ(all[0].displayNumber, 0U);
    EXPECT_EQ(all[1].displayNumber, 1U);
    // The outputs may touch but not overlap, and both have the session's one size.
    EXPECT_FALSE(all[0].frame.intersects(all[1].frame));
    EXPECT_EQ(all[1].frame.size(), all[0].frame.size());
    EXPECT_NE(all[0].localizedName, all[1].localizedName);
    // Named as the spaces name the displays.
    kwin::KWinSpaces spaces(*system_);
    EXPECT_EQ(spaces.displayId(1), all[1].localizedName);

    // Moved down and right in KWin: right and down (y smaller) in bottom-left points.
    const Point before = screens.pointerLocation();
    // The same pointer in KWin's own coordinates. A point has no height, so its flip is just 900 -
    // y: KWin's y 450 stays 450, and 500 becomes 400.
    const std::optional<Point> kwinBefore = system_->pointer();
    ASSERT_TRUE(kwinBefore);
    EXPECT_DOUBLE_EQ(before.y, 900 - kwinBefore->y);
    ASSERT_TRUE(session_->press({"@100,50"}));
    // press() only says that the input went in; the new position shows up later, so the test polls
    // for it.
    ASSERT_TRUE(waitFor([&] { return screens.pointerLocation().x != before.x; }));
    const Point after = screens.pointerLocation();
    EXPECT_DOUBLE_EQ(after.x, before.x + 100);
    EXPECT_DOUBLE_EQ(after.y, before.y - 50);
}

TEST_F(KWinWorkspaceTest, ApplicationsFollowKWinsWindows) {
    start();
    if (IsSkipped()) {
        return;
    }
    // Both clients start before either is waited for, so their start-up overlaps. The session
    // holds its clients through unique_ptr, so the reference to the first stays valid when the
    // second is added.
    auto& alpha = session_->qtClient("Alpha", "vesk.test.alpha", 400, 300);
    auto& beta = session_->qtClient("Beta", "vesk.test.beta", 400, 300);
    auto a = waitForApp("vesk.test.alpha");
    auto b = waitForApp("vesk.test.beta");
    ASSERT_TRUE(a && b);

    kwin::KWinWorkspace workspace(*system_);
    EXPECT_EQ(workspace.currentProcessId(), ::getpid());
    const auto apps = workspace.runningApplications();
    // Searches the list taken above, not the live workspace, and gives end() for an unknown pid;
    // hence the two ASSERT_NE checks before anything is dereferenced.
    auto find = [&](ProcessId pid) {
        return std::find_if(apps.begin(), apps.end(),
                            [&](const RunningApplication& app) { return app.pid == pid; });
    };
    ASSERT_NE(find(alpha.pid()), apps.end());
    ASSERT_NE(find(beta.pid()), apps.end());
    EXPECT_EQ(find(alpha.pid())->applicationId, "vesk.test.alpha");
    EXPECT_EQ(find(alpha.pid())->activationPolicy, ActivationPolicy::regular);
    EXPECT_FALSE(find(alpha.pid())->terminated);
    EXPECT_EQ(workspace.application(beta.pid()), *find(beta.pid()));
    EXPECT_FALSE(workspace.application(987654));
    // An icon per app id, which the UI draws from the icon theme.
    const auto alphaIcon = find(alpha.pid())->icon;
    ASSERT_TRUE(alphaIcon && find(beta.pid())->icon);
    EXPECT_NE(alphaIcon, find(beta.pid())->icon);
    EXPECT_EQ(workspace.iconAppId(*alphaIcon), "vesk.test.alpha");
    EXPECT_FALSE(workspace.iconAppId(Image{987654}));

    // Declared before the subscriptions, whose callbacks hold references to them, so the vectors
    // are destroyed last.
    std::vector<RunningApplication> activated, terminated;
    Subscription onActivated = workspace.onApplicationActivated(
        [&](const RunningApplication& app) { activated.push_back(app); });
    Subscription onTerminated = workspace.onApplicationTerminated(
        [&](const RunningApplication& app) { terminated.push_back(app); });
    EXPECT_FALSE(workspace.onDidWake([] {}).isActive());

    // One of them has the focus; focusing the other activates its application once.
    ASSERT_TRUE(waitFor([&] { return workspace.activeApplication().has_value(); }));
    // Which client KWin focused depends on the order their windows appeared, so the one to focus
    // is chosen at run time.
    const bool alphaFront = workspace.activeApplication()->pid == alpha.pid();
    const WindowInfo& other = alphaFront ? *b : *a;
    const std::string otherApp = alphaFront ? "vesk.test.beta" : "vesk.test.alpha";
    Transaction focus;
    focus.focus = other.id;
    EXPECT_EQ(system_->apply(focus).focus->outcome, WriteOutcome::done);
    // The write being done does not mean the activation was already delivered; that arrives
    // through dispatch_, which each poll drains.
    ASSERT_TRUE(waitFor([&] {
        dispatch_.runUntilIdle();
        return !activated.empty();
    }));
    EXPECT_EQ(workspace.activeApplication()->pid, other.pid);
    // Exactly one: focusing the other window must not also report the application that lost focus.
    ASSERT_EQ(activated.size(), 1U);
    EXPECT_EQ(activated[0].pid, other.pid);
    EXPECT_EQ(activated[0].applicationId, otherApp);

    // Its last window gone, an application has terminated; its snapshot says so.
    beta.tell("quit");
    ASSERT_TRUE(waitFor([&] {
        dispatch_.runUntilIdle();
        return !terminated.empty();
    }));
    ASSERT_EQ(terminated.size(), 1U);
    EXPECT_EQ(terminated[0].pid, beta.pid());
    EXPECT_EQ(terminated[0].applicationId, "vesk.test.beta");
    EXPECT_TRUE(terminated[0].terminated);
    EXPECT_FALSE(workspace.application(beta.pid()));
}

// Switches KWin to the second desktop over D-Bus and checks that windows() drops the client's
// window while the workspace still reports its application.
TEST_F(KWinWorkspaceTest, ApplicationsOnAnotherDesktopStillRun) {
    start({.desktops = 2});
    if (IsSkipped()) {
        return;
    }
    auto& first = session_->qtClient("On the first", "vesk.test.first", 400, 300);
    ASSERT_TRUE(waitForApp("vesk.test.first"));
    kwin::KWinWorkspace workspace(*system_);
    int spaceChanges = 0;
    Subscription onSpace = workspace.onActiveSpaceChanged([&] { ++spaceChanges; });

    // A named connection to the address KWinSession put in the environment.
    // QDBusConnection::sessionBus() is kept for the whole process and could still point at an
    // earlier test's bus.
    QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("test-desktops"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
        QStringLiteral("setCurrentDesktop"));
    // KWin numbers desktops from 1, so 2 is the second and last one here.
    call.setArguments({2});
    // The call blocks until KWin answers; an error or a timeout gives a message of another type.
    ASSERT_EQ(bus.call(call).type(), QDBusMessage::ReplyMessage);
    QDBusConnection::disconnectFromBus(QStringLiteral("test-desktops"));
    // Compared with 1 rather than "at least 1": two notifications delivered in one drain would
    // make the wait time out.
    ASSERT_TRUE(waitFor([&] {
        dispatch_.runUntilIdle();
        return spaceChanges == 1;
    }));

    // Off the current desktop's snapshot, yet running.
    const auto shown = system_->windows().value_or(std::vector<WindowInfo>{});
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(),
                             [&](const WindowInfo& w) { return w.pid == first.pid(); }));
    const std::optional<RunningApplication> app = workspace.application(first.pid());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->applicationId, "vesk.test.first");
}

} // namespace
} // namespace vesk
