// Other clients' properties are hostile input: broken titles, icons, extents and pids must give
// sane answers, never a crash or a hang.
#include "linux/backend_fixture.h"

#include <QString>

namespace vesk::test {
namespace {

using HostileClientTest = BackendTest;

// Starts clients with broken or false properties and reads them back through accessibility, the
// workspace and the window list. What the test knows for itself serves as the yardstick: the id of
// the process it started and the frame the probe reports. The suite runs under each entry of
// allWindowManagers, and some expectations depend on which one is running. This constant is U+FFFD
// in UTF-8, the character expected where a byte cannot be decoded.
const std::string replacement = "\xEF\xBF\xBD";

// Decoding puts U+FFFD in place of malformed sequences, so encoding again gives back the same
// bytes only if the input was valid. A U+FFFD already in the text survives the round trip and
// counts as valid.
bool isValidUtf8(const std::string& s) {
    QByteArray bytes(s.data(), static_cast<qsizetype>(s.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

TEST_P(HostileClientTest, TitlesComeBackAsBoundedValidUtf8) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string expected; // empty: only bounded and valid
    };
    // Fluxbox itself takes seconds over a title of megabytes; 64 KiB is huge enough for it.
    const std::string huge = managed() ? "65536" : "4194304";
    const Case cases[] = {
        {"invalid sequences", {"--title-hex", "fffe41c328eda080"}, ""},
        {"embedded nul", {"--title-hex", "41420043"}, "AB"},
        {"huge", {"--title-size", huge}, ""},
        {"latin-1 fallback", {"--title-hex", "e9", "--no-wm-name"}, replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XSession::Client window = client(c.arguments);
        auto info = windowSystem().window(window.window);
        ASSERT_TRUE(info.has_value());
        const std::string& text = info->title;
        EXPECT_TRUE(isValidUtf8(text));
        EXPECT_LE(text.size(), 1024u);
        if (!c.expected.empty()) {
            EXPECT_EQ(text, c.expected);
        }
        window.process->stop();
    }
}

TEST_P(HostileClientTest, IconsThatClaimMoreThanTheyHoldAreRefused) {
    struct Case {
        const char* icon;
        bool kept;
        /// openbox puts an icon of its own in place of one it cannot read either.
        bool replacedByOpenbox;
    };
    const Case cases[] = {
        {"64,64,10", false, true},                // claims 4096 pixels, holds 10
        {"0,0,0", false, true},                   // zero size
        {"4294967295,4294967295,4", false, true}, // absurd size
        {"2048,1,2048", false, false},            // wider than any icon
        {"16,16,256", true, false},               // well formed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        XSession::Client window = client({"--icon", c.icon});
        auto application = backend->platform().workspace.application(window.process->pid());
        ASSERT_TRUE(application.has_value());
        ASSERT_TRUE(application->icon.has_value());
        auto image = backend->session().icons().image(*application->icon);
        // openbox sets an icon of its own on a window whose icon it cannot read.
        bool replaced = c.replacedByOpenbox && GetParam() == XSession::WindowManager::openbox;
        ASSERT_EQ(image.has_value(), c.kept || replaced);
        if (c.kept) {
            EXPECT_EQ(image->width, 16u);
            EXPECT_EQ(image->pixels.size(), 256u);
        } else if (!replaced) {
            // A refused icon leaves the class's themed icon.
            EXPECT_TRUE(backend->session().icons().themeClass(*application->icon));
        }
        window.process->stop();
    }
}

TEST_P(HostileClientTest, AbsurdOrShortFrameExtentsDoNotDistortTheFrame) {
    if (GetParam() == XSession::WindowManager::marco) {
        // Mutter writes its own extents over the client's after it frames the window; marco
        // leaves them. The frame window is then all there is to measure, and marco's carries
        // an invisible resize border (10 px on each side) that nothing a client can read tells
        // apart from the decoration: marco puts the visible corner where asked, so the frame
        // window read back (here and in the probe) stands 10 px up and left of it.
        GTEST_SKIP() << "marco: the client's absurd or short extents stay, and its frame window "
                        "carries an invisible 10 px border no property tells";
    }
    for (const char* extents : {"--extents", "--extents-short"}) {
        SCOPED_TRACE(extents);
        std::vector<std::string> arguments{"--geometry", "300x200+100+100", extents};
        if (std::string(extents) == "--extents") {
            arguments.push_back("4000000000,0,99999,7");
        }
        XSession::Client window = client(arguments);
        if (GetParam() == XSession::WindowManager::mutter) {
            // Mutter writes its own extents over the client's a moment after it frames the
            // window: what is checked there is that its rewrite is followed.
            EXPECT_TRUE(waitUntil([&] {
                auto e = probe->cardinals(window.window, "_NET_FRAME_EXTENTS");
                return e.size() == 4 && e[0] < 100 && e[2] < 100;
            })) << "mutter left the client's extents";
        }
        auto info = windowSystem().window(window.window);
        ASSERT_TRUE(info.has_value());
        // The frame window itself (or the window, without a window manager) is the truth.
        EXPECT_EQ(info->frame, probe->frame(window.window));
        auto entry = listed(window.window);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->frame, probe->frame(window.window));
        // A placement honours the frame the window really has.
        WriteResult placed = place(window.window, Rect(200, 150, 320, 240));
        EXPECT_EQ(placed.outcome, WriteOutcome::done) << describe(placed);
        EXPECT_EQ(placed.frame, probe->frame(window.window));
        EXPECT_EQ(probe->frame(window.window)->origin(), (Point{200, 150}));
        window.process->stop();
    }
}

TEST_P(HostileClientTest, TheProcessIdComesFromTheServerNotFromTheClaim) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--pid", "1"}, std::vector<std::string>{"--no-pid"}}) {
        SCOPED_TRACE(arguments.front());
        XSession::Client window = client(arguments);
        auto entry = listed(window.window);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->pid, window.process->pid());
        window.process->stop();
    }
}

TEST_P(HostileClientTest, AWindowWithoutClassHasNoApplicationIdentifier) {
    XSession::Client window = client({"--class", ","});
    auto application = backend->platform().workspace.application(window.process->pid());
    ASSERT_TRUE(application.has_value());
    EXPECT_FALSE(application->applicationId.has_value());
    auto info = windowSystem().window(window.window);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->appId, "");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HostileClientTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, HostileClientTest,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
