// The root reader's kept answers: no round trip while nothing changed, and never an answer
// older than what another client has already done.
#include "linux/backend_fixture.h"
#include "platform/linux/x11/session.h"

#include <algorithm>
#include <cstdlib>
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
    // A window of another client that no window manager takes (override-redirect), on top:
    // its restacks reach the root's children at once, under every window manager.
    const xcb_window_t loose = xcb_generate_id(probe->raw());
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(probe->raw(), XCB_COPY_FROM_PARENT, loose, probe->root(), 10, 10, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    xcb_map_window(probe->raw(), loose);
    std::free(xcb_get_input_focus_reply(probe->raw(), xcb_get_input_focus(probe->raw()), nullptr));
    auto restackLoose = [&](std::uint32_t mode) {
        xcb_configure_window(probe->raw(), loose, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        // Done once the server answers the probe.
        std::free(
            xcb_get_input_focus_reply(probe->raw(), xcb_get_input_focus(probe->raw()), nullptr));
    };
    const Case cases[] = {
        {"a window lowered by another client", x11::rootClients, false,
         [&] { restackLoose(XCB_STACK_MODE_BELOW); },
         [&](const x11::RootFacts& r) {
             return !r.children.empty() && r.children.front() == loose;
         }},
        {"a window raised by another client", x11::rootClients, false,
         [&] { restackLoose(XCB_STACK_MODE_ABOVE); },
         [&](const x11::RootFacts& r) {
             return !r.children.empty() && r.children.back() == loose;
         }},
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

// Without a window manager a restack of this program changes the root's children before its
// events come: a read right after it asks the server and finds the order written; once a
// reply past it was read, its events are in and the stacking is kept again. The desktops stay
// kept throughout.
TEST_P(RootFactsTest, AReadRightAfterAWriteOfThisProgramSeesIt) {
    XSession::Client first = client({"--geometry", "300x200+100+100"});
    XSession::Client second = client({"--geometry", "300x200+500+100"});
    const std::uint32_t all = x11::rootClients | x11::rootDesktops | x11::rootActive;
    ASSERT_TRUE(waitUntil([&] { return repliesFor(all) == 0; }));
    for (const XSession::Client* c : {&first, &second, &first}) {
        desktop->writer().raise(c->window, desktop->writeContext());
        EXPECT_EQ(repliesFor(x11::rootDesktops), 0u);
        const std::uint64_t before = desktop->connection().replies();
        const x11::RootFacts r = desktop->root().read(x11::rootClients);
        EXPECT_GT(desktop->connection().replies(), before);
        if (!managed()) {
            ASSERT_FALSE(r.children.empty());
            EXPECT_EQ(r.children.back(), c->window);
        }
    }
    EXPECT_TRUE(waitUntil([&] { return repliesFor(all) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, RootFactsTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, RootFactsTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
