// Other clients' properties are hostile input: broken titles, icons, extents and pids must give
// sane answers, never a crash or a hang.
#include "linux/backend_fixture.h"
#include "platform/ax_names.h"
#include "platform/rect_dictionary.h"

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

// Takes the pid from the process the test started, so the element is right even when the client's
// own pid property is not.
Element windowElement(const XSession::Client& c) {
    return Element{Element::Kind::window, c.process->pid(), c.window};
}

TEST_P(HostileClientTest, TitlesComeBackAsBoundedValidUtf8) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string expected; // empty: only bounded and valid
    };
    // Fluxbox itself takes seconds over a title of megabytes; 64 KiB is huge enough for it.
    const std::string huge = managed() ? "65536" : "4194304";
    // The hex 41420043 is A, B, NUL, C, and the title must end at the NUL, giving "AB". The lone
    // byte e9 is a letter in Latin-1 but an incomplete sequence in UTF-8, so exactly one
    // replacement character is expected.
    const Case cases[] = {
        {"invalid sequences", {"--title-hex", "fffe41c328eda080"}, ""},
        {"embedded nul", {"--title-hex", "41420043"}, "AB"},
        {"huge", {"--title-size", huge}, ""},
        {"latin-1 fallback", {"--title-hex", "e9", "--no-wm-name"}, replacement},
    };
    Accessibility& ax = backend->platform().accessibility;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XSession::Client window = client(c.arguments);
        AxResult title = ax.copyAttribute(windowElement(window), ax::title);
        ASSERT_TRUE(title.ok());
        std::string text = *title.value.asString();
        EXPECT_TRUE(isValidUtf8(text));
        // The bound counts bytes, not characters. Together with the check above it also rules out
        // a cut through the middle of a multi-byte character.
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
        // Even a refused icon leaves the application with a handle; the refusal shows only in the
        // store having no pixels for it.
        ASSERT_TRUE(application->icon.has_value());
        auto image = backend->desktop().icons().image(*application->icon);
        // openbox sets an icon of its own on a window whose icon it cannot read.
        bool replaced = c.replacedByOpenbox && GetParam() == XSession::WindowManager::openbox;
        // For "64,64,10" this expects pixels under openbox, which supplies its own, and none
        // elsewhere. "2048,1,2048" holds as many pixels as it claims and is refused for its width
        // alone, under openbox too.
        ASSERT_EQ(image.has_value(), c.kept || replaced);
        if (c.kept) {
            EXPECT_EQ(image->width, 16u);
            EXPECT_EQ(image->pixels.size(), 256u);
        } else if (!replaced) {
            // A refused icon leaves the class's themed icon.
            EXPECT_TRUE(backend->desktop().icons().themeClass(*application->icon));
        }
        window.process->stop();
    }
}

TEST_P(HostileClientTest, AbsurdOrShortFrameExtentsDoNotDistortTheFrame) {
    Accessibility& ax = backend->platform().accessibility;
    for (const char* extents : {"--extents", "--extents-short"}) {
        SCOPED_TRACE(extents);
        std::vector<std::string> arguments{"--geometry", "300x200+100+100", extents};
        // Only --extents takes a value. Its first number, 4000000000, is beyond a signed 32-bit
        // integer and would turn into -294967296 if read as one.
        if (std::string(extents) == "--extents") {
            arguments.push_back("4000000000,0,99999,7");
        }
        XSession::Client window = client(arguments);
        auto position = ax.copyAttribute(windowElement(window), ax::position).value.asPoint();
        auto size = ax.copyAttribute(windowElement(window), ax::size).value.asSize();
        ASSERT_TRUE(position && size);
        // The frame window itself (or the window, without a window manager) is the truth.
        EXPECT_EQ(Rect(*position, *size), probe->frame(window.window));
        // The window list is a second route to the same geometry and must agree with the probe
        // just as accessibility does.
        Value list = backend->platform().windowServices.windowList(windowlist::optionOnScreenOnly,
                                                                   windowlist::nullWindow);
        bool found = false;
        for (const Value& entry : *list.asArray()) {
            if (entry.member(windowlist::number).asUInt32() == window.window) {
                found = true;
                EXPECT_EQ(rectFromDictionary(entry.member(windowlist::bounds)),
                          probe->frame(window.window));
            }
        }
        // Without this, a list that lacks the window would pass, since the loop would have
        // compared nothing.
        EXPECT_TRUE(found);
        window.process->stop();
    }
}

// One client claims pid 1 and the other claims none. In both cases the window list must name the
// process the test started, so the property can neither mislead the lookup nor be required by it.
TEST_P(HostileClientTest, TheProcessIdComesFromTheServerNotFromTheClaim) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--pid", "1"}, std::vector<std::string>{"--no-pid"}}) {
        SCOPED_TRACE(arguments.front());
        XSession::Client window = client(arguments);
        Value list = backend->platform().windowServices.windowList(windowlist::optionOnScreenOnly,
                                                                   windowlist::nullWindow);
        bool found = false;
        for (const Value& entry : *list.asArray()) {
            if (entry.member(windowlist::number).asUInt32() == window.window) {
                found = true;
                EXPECT_EQ(entry.member(windowlist::ownerPID).asInt32(), window.process->pid());
            }
        }
        EXPECT_TRUE(found);
        window.process->stop();
    }
}

TEST_P(HostileClientTest, AWindowWithoutClassHasNoBundleIdentifier) {
    // The part after the comma is the class, so a lone comma leaves it empty. That must come out
    // as no identifier at all, not as an empty string that unrelated windows would share.
    XSession::Client window = client({"--class", ","});
    auto application = backend->platform().workspace.application(window.process->pid());
    ASSERT_TRUE(application.has_value());
    EXPECT_FALSE(application->bundleIdentifier.has_value());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HostileClientTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);

} // namespace
} // namespace vesk::test
