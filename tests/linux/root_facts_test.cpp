// The root reader's kept answers: no round trip while nothing changed, and never an answer
// older than what another client has already done.
#include "linux/backend_fixture.h"
#include "platform/linux/x11/session.h"

#include <algorithm>
#include <functional>

namespace vesk::test {
namespace {

class RootFactsTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A desktop of the test's own that no event pump reads: only the reads themselves
        // look at the events.
        desktop = x11::Session::open(session->display());
        ASSERT_NE(desktop, nullptr);
        desktop->tracker().start();
    }

    void TearDown() override {
        desktop.reset();
        BackendTest::TearDown();
    }

    /// Replies the reads of facts took.
    std::uint64_t repliesFor(std::uint32_t facts) {
        const std::uint64_t before = desktop->connection().replies();
        desktop->root().read(facts);
        return desktop->connection().replies() - before;
    }

    std::unique_ptr<x11::Session> desktop;
};

TEST_P(RootFactsTest, AReadRightAfterAnotherClientsChangeSeesIt) {
    struct Case {
        const char* name;
        std::uint32_t facts;
        bool needsWindowManager;
        std::function<void()> change;
        std::function<bool(const x11::RootFacts&)> seen;
        /// A change that comes with no event: seen once the kept answer has run out.
        bool unannounced = false;
    };
    std::uint32_t window = 0;
    const Case cases[] = {
        {"a monitor set by xrandr", x11::rootMonitors, false,
         [&] {
             ASSERT_TRUE(
                 session->run({"xrandr", "--setmonitor", "LEFT", "720/190x900/238+0+0", "none"}));
         },
         [](const x11::RootFacts& r) {
             return std::any_of(r.monitors.begin(), r.monitors.end(),
                                [](const x11::Monitor& m) { return m.rect.width == 720; });
         },
         true},
        {"a new window", x11::rootClients, false, [&] { window = client({}).window; },
         [&](const x11::RootFacts& r) {
             const auto& named = managed() ? r.clients : r.children;
             return std::find(named.begin(), named.end(), window) != named.end();
         }},
        {"a desktop switched to", x11::rootDesktops, true,
         [&] {
             // wmctrl only asks; the window manager switches when it gets to it.
             ASSERT_TRUE(session->run({"wmctrl", "-s", "1"}));
             ASSERT_TRUE(waitUntil(
                 [&] { return probe->cardinal(probe->root(), "_NET_CURRENT_DESKTOP") == 1u; }));
         },
         [](const x11::RootFacts& r) { return r.currentDesktop == 1; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.needsWindowManager && !managed()) {
            continue;
        }
        // The answer is kept (once the window manager is done with its own changes):
        // otherwise this would show nothing.
        ASSERT_TRUE(waitUntil([&] { return repliesFor(k.facts) == 0; }));
        ASSERT_FALSE(k.seen(desktop->root().read(k.facts)));
        k.change();
        if (k.unannounced) {
            EXPECT_TRUE(waitUntil([&] { return k.seen(desktop->root().read(k.facts)); },
                                  std::chrono::seconds(1)));
        } else {
            EXPECT_TRUE(k.seen(desktop->root().read(k.facts)));
        }
    }
}

TEST_P(RootFactsTest, AWriteOfThisProgramForgetsTheStackingButNotTheDesktops) {
    XSession::Client c = client({"--geometry", "300x200+100+100"});
    const std::uint32_t all = x11::rootClients | x11::rootDesktops | x11::rootActive;
    ASSERT_TRUE(waitUntil([&] { return repliesFor(all) == 0; }));
    desktop->writer().raise(c.window, desktop->writeContext());
    EXPECT_EQ(repliesFor(x11::rootDesktops), 0u);
    EXPECT_GT(repliesFor(x11::rootClients), 0u);
    EXPECT_GT(repliesFor(x11::rootActive), 0u);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, RootFactsTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, RootFactsTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
