// The KWin services built together on a real headless KWin: what a start sets up, and a second
// instance on the same session refused with the reason.
#include "kwin/kwin_session.h"
#include "platform/kwin/config_entry.h"
#include "platform/kwin/kwin_backend.h"
#include "platform/sim/sim_dispatch.h"

#include <QCoreApplication>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using kwin::KWinBackend;
using kwin::KWinBackendOptions;
using test::KWinSession;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "kwin_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv); // kept to the end: Qt's globals outlive the tests
    }
}

std::string metaBinding(const std::filesystem::path& kwinrc) {
    std::ifstream in(kwinrc);
    std::stringstream text;
    text << in.rdbuf();
    return kwin::configEntry(text.str(), "ModifierOnlyShortcuts", "Meta").value_or("");
}

TEST(KWinBackendTest, StartsEverythingOnceAndGivesMetaBackAtTheEnd) {
    ensureApplication();
    KWinSession session;
    if (session.unavailable()) {
        GTEST_SKIP() << session.error();
    }
    ASSERT_TRUE(session.ready()) << session.error();
    sim::SimDispatch dispatch;
    // The standard places, inside the session's runtime and configuration directories.
    std::optional<KWinBackendOptions> options = KWinBackendOptions::standard();
    ASSERT_TRUE(options);
    ASSERT_TRUE(options->taps);
    EXPECT_EQ(options->taps->kwinrc, session.directory() / "config" / "kwinrc");
    EXPECT_EQ(options->taps->previous.parent_path(), session.directory() / "state" / "vesk");
    EXPECT_EQ(options->windows.marksFile.parent_path(), session.runtime() / "vesk");

    std::string error;
    auto backend = KWinBackend::open(dispatch, *options, 1.0, error);
    ASSERT_TRUE(backend) << error;
    EXPECT_TRUE(backend->windows().isTrusted(false));
    EXPECT_EQ(metaBinding(options->taps->kwinrc),
              "com.halvorin.vesk.KWinInput,/Input,com.halvorin.vesk.KWinInput,ModifierTapped");
    InputServices input = backend->input();
    EXPECT_EQ(&input.hotKeys, &backend->keys());
    // A tap that hears nothing, not none: the engine starts once a tap exists.
    const auto tap =
        input.eventTaps.createScrollTap([](const ScrollEvent&) { return EventVerdict::pass; });
    ASSERT_NE(tap, nullptr);
    EXPECT_TRUE(tap->isEnabled());
    EXPECT_FALSE(input.multitouch.createDeviceList());
    EXPECT_EQ(input.actuators.openDefault(), nullptr);

    std::string second;
    EXPECT_FALSE(KWinBackend::open(dispatch, *options, 1.0, second));
    EXPECT_NE(second.find("is taken"), std::string::npos) << second;
    // The refused one took nothing from the running one.
    EXPECT_NE(metaBinding(options->taps->kwinrc), "");

    backend.reset();
    EXPECT_EQ(metaBinding(options->taps->kwinrc), "");
}

} // namespace
} // namespace vesk
