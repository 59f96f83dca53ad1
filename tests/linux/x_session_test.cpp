// Every window manager the suites run under comes up on a private Xvfb and frames a client
// before a test starts; the big desktops' window managers among them.
#include "linux/x_probe.h"
#include "linux/x_session.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

class XSessionTest : public ::testing::TestWithParam<XSession::WindowManager> {};

TEST_P(XSessionTest, TheWindowManagerRunsWithFourDesktopsAndFramesAClient) {
    XSession session(GetParam());
    ASSERT_TRUE(session.ready()) << session.error();
    XProbe probe(session.display());
    ASSERT_TRUE(probe.windowManagerRuns());
    EXPECT_EQ(probe.cardinal(probe.root(), "_NET_NUMBER_OF_DESKTOPS"), 4u);

    XSession::Client client = session.client({"--title", "framed"});
    ASSERT_NE(client.window, 0u) << session.error();
    ASSERT_TRUE(waitUntil([&] { return probe.isManagedAndMapped(client.window); }));
    // A frame: the window manager reparented the client into a window of its own.
    auto tree =
        xcb_query_tree_reply(probe.raw(), xcb_query_tree(probe.raw(), client.window), nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(tree->parent, probe.root());
    free(tree);
}

INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, XSessionTest,
                         ::testing::ValuesIn(desktopWindowManagers),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

} // namespace
} // namespace vesk::test
