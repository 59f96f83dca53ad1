// The backend a session takes, and the compositor told from the owner of its socket.
#include "kwin/kwin_session.h"
#include "platform/kwin/session_choice.h"

#include <QCoreApplication>
#include <filesystem>

#include <gtest/gtest.h>

namespace vesk::kwin {
namespace {

// One row of the table. The facts are given by position: session type, Wayland socket, X display,
// desktop name, compositor process. An empty backend means the session is refused, and only then
// is errorMentions looked for.
struct ChoiceCase {
    const char* name;
    SessionFacts facts;
    std::optional<Backend> backend;
    const char* errorMentions;
};

TEST(SessionChoice, EachSessionTakesItsBackendOrSaysWhatIsSupported) {
    // The socket's owner outranks the desktop name: KDE with weston is refused, while KDE with an
    // unknown owner is still taken as KWin. The wrapper's name has fifteen characters because
    // Linux cuts process names at that length.
    const ChoiceCase cases[] = {
        {"x11", {"x11", "", ":0", "XFCE", ""}, Backend::x11, ""},
        {"x11 without a session type", {"", "", ":1", "", ""}, Backend::x11, ""},
        {"plasma wayland",
         {"wayland", "wayland-0", ":1", "KDE", "kwin_wayland"},
         Backend::kwin,
         ""},
        {"plasma's wrapper holds the socket",
         {"wayland", "wayland-0", "", "KDE", "kwin_wayland_wr"},
         Backend::kwin,
         ""},
        {"owner unknown, plasma's desktop",
         {"wayland", "wayland-0", "", "KDE", ""},
         Backend::kwin,
         ""},
        {"gnome wayland, Xwayland's DISPLAY set",
         {"wayland", "wayland-0", ":0", "GNOME", "gnome-shell"},
         std::nullopt,
         "gnome-shell"},
        {"owner unknown elsewhere",
         {"wayland", "wayland-1", "", "sway", ""},
         std::nullopt,
         "unknown compositor"},
        {"a kde desktop name is no compositor",
         {"wayland", "wayland-0", "", "KDE", "weston"},
         std::nullopt,
         "weston"},
        {"nothing", {"tty", "", "", "", ""}, std::nullopt, "neither WAYLAND_DISPLAY nor DISPLAY"},
    };
    for (const ChoiceCase& c : cases) {
        const BackendChoice choice = chooseBackend(c.facts);
        EXPECT_EQ(choice.backend, c.backend) << c.name;
        if (!c.backend) {
            EXPECT_NE(choice.error.find("X11 session or in KDE Plasma's Wayland session"),
                      std::string::npos)
                << c.name << ": " << choice.error;
            EXPECT_NE(choice.error.find(c.errorMentions), std::string::npos)
                << c.name << ": " << choice.error;
        }
    }
}

// Runs the detection against live compositors instead of made-up facts: first the session's KWin,
// then a weston beside it.
TEST(SessionChoice, CompositorIsToldFromTheSocketOwner) {
    static int argc = 1;
    static char name[] = "kwin_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv);
    }
    test::KWinSession session;
    // Skipping here, in the test body itself, ends the test, so no IsSkipped() check has to
    // follow.
    if (session.unavailable()) {
        GTEST_SKIP() << session.error();
    }
    ASSERT_TRUE(session.ready()) << session.error();
    EXPECT_EQ(waylandCompositor(session.socket()), "kwin_wayland");
    // The socket may be given as a bare name, looked up in the runtime directory, or as a full
    // path; both must lead to the same owner.
    EXPECT_EQ(waylandCompositor((session.runtime() / session.socket()).string()), "kwin_wayland");
    // Works on this process's own environment, which KWinSession has pointed at its KWin.
    EXPECT_EQ(currentSession().compositor, "kwin_wayland");
    EXPECT_EQ(chooseBackend(currentSession()).backend, Backend::kwin);
    // A socket that does not exist gives an empty name, the same value the table uses for an
    // unknown owner.
    EXPECT_EQ(waylandCompositor("no-such-socket"), "");

    // Another compositor, served on the same runtime directory.
    auto& weston = session.spawn({"weston", "--backend=headless-backend.so", "--socket=vesk-weston",
                                  "--width=640", "--height=480"});
    // Weston starts asynchronously; until its socket file exists there is no owner to find.
    ASSERT_TRUE(
        test::waitFor([&] { return std::filesystem::exists(session.runtime() / "vesk-weston"); }));
    EXPECT_EQ(waylandCompositor("vesk-weston"), "weston");
    weston.stop();
}

} // namespace
} // namespace vesk::kwin
