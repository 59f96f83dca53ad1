// Real panels on a private X server (built once with fluxbox and once without a window
// manager): where they map, how they stack, that they never take the focus, what they draw,
// the clicks they get and the ones they let through.
#include "linux/panel_session.h"
#include "linux/qt_loop.h"
#include "linux/x_probe.h"
#include "platform/linux/linux_platform.h"

#include <QDir>
#include <QImage>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

namespace vesk {
namespace {

using namespace std::chrono_literals;

// Shows panels through LinuxPlatform on a private X server and checks them from outside: XProbe
// reads pixels, stacking and focus, xdotool moves and clicks the pointer, and a plain client
// window counts the clicks that reach it. SetUp puts that white client on screen with the focus,
// and a test then lays its panels over it. Panels draw and get their events in this process, so
// waits for them run Qt's loop through spinUntil. Positions on the root count from the top and
// panel frames from the bottom, and screenHeight turns one into the other.
constexpr double screenHeight = 900;
// Pixels are compared as 0xRRGGBB, without an alpha byte.
constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t white = 0xFFFFFF;

struct Click {
    MouseEventType type;
    Point point;
    friend bool operator==(const Click&, const Click&) = default;
};

// Lets a failed comparison print the event's number and its point.
std::ostream& operator<<(std::ostream& out, const Click& c) {
    return out << static_cast<int>(c.type) << "@" << c.point;
}

// The session is borrowed from panelSession(); the probe, the backend, the client and the panels
// are made anew for each test.
class PanelOnX : public ::testing::Test {
protected:
    void SetUp() override {
        session = &test::panelSession();
        probe = std::make_unique<test::XProbe>(session->display());
        // The process id in the name keeps test programs that run side by side from sharing a
        // settings file.
        defaultsPath = "/tmp/vesk-panel-defaults-" + std::to_string(::getpid()) + ".json";
        backend = LinuxPlatform::open({session->display(), defaultsPath});
        ASSERT_NE(backend, nullptr);
        // A plain white client under where the panels go, holding the focus.
        client = session->client({"--geometry", "500x400+50+100", "--title", "below"});
        ASSERT_NE(client.window, 0u);
        ASSERT_TRUE(test::waitUntil([&] { return probe->isManagedAndMapped(client.window); }));
        // A window manager is expected to activate the new client by itself, which takes a while;
        // the check below decides whether it did. Without one nobody hands out the focus, so the
        // test sets it.
        if (session->managed()) {
            test::waitUntil([&] { return probe->activeWindow() == client.window; }, 2s);
        } else {
            probe->setInputFocus(client.window);
        }
        ASSERT_EQ(focused(), client.window);
    }
    void TearDown() override {
        // The panels came from the backend's ui(), so they go before it.
        panels.clear();
        backend.reset();
        // TearDown also runs when an assertion stopped SetUp early, possibly before there was a
        // client.
        if (client.process != nullptr) {
            client.process->stop();
        }
        ::unlink(defaultsPath.c_str());
    }

    // With a window manager the active window is asked for, without one the server's own input
    // focus.
    std::optional<xcb_window_t> focused() {
        return session->managed() ? probe->activeWindow() : probe->inputFocus();
    }

    /// A panel at a root rectangle (top-left origin) with a red left half and a clear right
    /// half, ordered in and drawn.
    Panel& show(const Rect& root, int level = 3) {
        // The fixture owns the panel through a pointer, so the returned reference stays good when
        // a later show() makes the vector grow.
        panels.push_back(backend->ui().makePanel());
        Panel& panel = *panels.back();
        panel.setLevel(level);
        // Turns the rectangle over: {100, 200, 300, 150} ends at 350 from the top, so its bottom
        // edge is at 900 - 350 = 550.
        panel.setFrame({root.x, screenHeight - root.maxY(), root.width, root.height});
        Scene scene;
        scene.add(
            RoundedRect{{0, 0, root.width / 2, root.height}, 0, {}, Color{1, 0, 0, 1}, {}, {}});
        panel.setScene(scene);
        panel.orderFrontRegardless();
        // EXPECT and not ASSERT, because ASSERT can only return from a function without a result.
        EXPECT_TRUE(test::spinUntil([&] { return probe->viewable(idOf(panel)); }));
        EXPECT_TRUE(test::spinUntil([&] {
            return probe->pixel(static_cast<int>(root.x + 5), static_cast<int>(root.y + 5)) == red;
        })) << "drawn";
        return panel;
    }

    // The cast to a reference throws if the panel is not a QtPanel. winId() makes the native
    // window if there is none yet.
    static xcb_window_t idOf(Panel& panel) {
        return static_cast<xcb_window_t>(dynamic_cast<qt::QtPanel&>(panel).window().winId());
    }

    void xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(session->run(command));
    }

    // Takes the number at the start of the client's answer; an answer without one counts as 0.
    int clientClicks() {
        std::istringstream answer(client.process->command("clicks"));
        int n = 0;
        answer >> n;
        return n;
    }

    test::XSession* session = nullptr;
    std::unique_ptr<test::XProbe> probe;
    std::unique_ptr<LinuxPlatform> backend;
    std::string defaultsPath;
    test::XSession::Client client;
    std::vector<std::unique_ptr<Panel>> panels;
};

TEST_F(PanelOnX, MapsAtItsFrameOverrideRedirectOnTopWithoutTakingTheFocus) {
    Panel& panel = show({100, 200, 300, 150});
    const xcb_window_t id = idOf(panel);
    EXPECT_EQ(probe->frame(id), Rect(100, 200, 300, 150)) << "the bottom-left frame, turned over";
    EXPECT_TRUE(probe->overrideRedirect(id));
    EXPECT_FALSE(probe->acceptsFocus(id));
    EXPECT_EQ(probe->frontToBack({client.window, id}).front(), id);
    EXPECT_EQ(focused(), client.window);
    // The clear half is cut away (no compositor here): the client shows through.
    EXPECT_EQ(probe->pixel(350, 275), white);
    EXPECT_EQ(probe->pixel(150, 275), red);

    panel.orderOut();
    EXPECT_TRUE(test::spinUntil([&] { return !probe->viewable(id); }));
    EXPECT_EQ(probe->pixel(150, 275), white);
}

TEST_F(PanelOnX, ClicksDragsAndMovesArriveAtCanvasPointsAndTheFocusStays) {
    Panel& panel = show({100, 200, 300, 150});
    std::vector<Click> got;
    panel.onMouse = [&](MouseEventType type, Point point) { got.push_back({type, point}); };

    xdotool({"mousemove", "160", "230"});
    // A condition that never holds just runs the loop for the full 100 ms, so that an unwanted
    // event has time to arrive.
    test::spinUntil([] { return false; }, 100ms);
    EXPECT_TRUE(got.empty()) << "no mouse moves unless accepted";
    xdotool({"click", "1"});
    ASSERT_TRUE(test::spinUntil([&] { return got.size() >= 2; }));
    // Points count from the panel's top-left corner: the pointer at (160, 230) less the corner at
    // (100, 200) is (60, 30).
    EXPECT_EQ(got[0], (Click{MouseEventType::leftMouseDown, {60, 30}}));
    EXPECT_EQ(got[1], (Click{MouseEventType::leftMouseUp, {60, 30}}));
    EXPECT_EQ(focused(), client.window) << "the first click does not activate anything";

    got.clear();
    xdotool({"mousedown", "1", "mousemove", "180", "240", "mouseup", "1"});
    // The number of drag events between press and release isn't fixed, so only the first and the
    // last two are looked at.
    ASSERT_TRUE(test::spinUntil([&] { return got.size() >= 3; }));
    EXPECT_EQ(got.front().type, MouseEventType::leftMouseDown);
    EXPECT_EQ(got[got.size() - 2], (Click{MouseEventType::leftMouseDragged, {80, 40}}));
    EXPECT_EQ(got.back(), (Click{MouseEventType::leftMouseUp, {80, 40}}));

    got.clear();
    panel.setAcceptsMouseMovedEvents(true);
    xdotool({"mousemove", "200", "260"});
    ASSERT_TRUE(test::spinUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got.back(), (Click{MouseEventType::mouseMoved, {100, 60}}));
    EXPECT_EQ(clientClicks(), 0) << "the panel took every click";
}

TEST_F(PanelOnX, IgnoringTheMouseLetsClicksThroughToTheWindowBelow) {
    Panel& panel = show({100, 200, 300, 150});
    int got = 0;
    panel.onMouse = [&](MouseEventType, Point) { ++got; };
    panel.setIgnoresMouseEvents(true);
    // xdotool is another process, so what the change has queued in this one is handled before the
    // click is made.
    test::spinPending();
    xdotool({"mousemove", "160", "230", "click", "1"});
    ASSERT_TRUE(test::waitUntil([&] { return clientClicks() == 1; }));
    test::spinUntil([] { return false; }, 100ms);
    EXPECT_EQ(got, 0);

    panel.setIgnoresMouseEvents(false);
    test::spinPending();
    // The pointer hasn't moved since the last click. One click gives the panel two events, the
    // press and the release.
    xdotool({"click", "1"});
    ASSERT_TRUE(test::spinUntil([&] { return got == 2; }));
    EXPECT_EQ(clientClicks(), 1);
}

TEST_F(PanelOnX, AnAlphaAnimationCompletesOnceAndAClearPanelLeavesTheScreen) {
    Panel& panel = show({100, 200, 300, 150});
    const xcb_window_t id = idOf(panel);
    int done = 0;
    panel.animateAlpha(0, 0.1, [&] { ++done; });
    ASSERT_TRUE(test::spinUntil([&] { return done == 1; }));
    // Runs on after the first completion to catch a second one.
    test::spinUntil([] { return false; }, 100ms);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(panel.isVisible()) << "ordered in at alpha 0";
    EXPECT_TRUE(test::spinUntil([&] { return !probe->viewable(id); }))
        << "without a compositor nothing is left to show";
    panel.animateAlpha(1, 0.05, nullptr);
    EXPECT_TRUE(test::spinUntil([&] { return probe->pixel(150, 275) == red; }));
}

TEST_F(PanelOnX, StaysAboveWindowsRaisedOverItAndKeepsLevelsInOrder) {
    Panel& strip = show({100, 200, 300, 150}, 4);
    // show() looks for red at (155, 225), which lies under the strip. It passes with the strip in
    // front because the strip's red half reaches to x = 250; another position for either panel
    // must keep this true.
    Panel& grid = show({150, 220, 300, 150}, 3);
    const xcb_window_t high = idOf(strip);
    const xcb_window_t low = idOf(grid);
    EXPECT_EQ(probe->frontToBack({low, high}), (std::vector<std::uint32_t>{high, low}))
        << "the higher level stays in front of a panel ordered front later";

    // The client raises itself over both panels. They are not ordered front again by the test:
    // they have to come back while the loop runs, in the order of their levels.
    client.process->command("raise");
    EXPECT_TRUE(test::spinUntil([&] {
        return probe->frontToBack({client.window, low, high}) ==
               std::vector<std::uint32_t>{high, low, client.window};
    })) << "raised back over the window";
    EXPECT_EQ(focused(), client.window);
}

TEST_F(PanelOnX, TurnsTranslucentWhenACompositorRuns) {
    // Only the claim to be the compositor is made here; nothing blends the windows.
    probe->claimCompositor(true);
    Panel& panel = show({100, 200, 300, 150});
    // Unshaped: the clear half is the panel's own (transparent, black where nothing blends).
    EXPECT_TRUE(test::spinUntil([&] { return probe->pixel(350, 275) != white; }));
    probe->claimCompositor(false);
    panel.orderFrontRegardless();
    EXPECT_TRUE(test::spinUntil([&] { return probe->pixel(350, 275) == white; }));
}

/// The strip's kind of panel: a fill of black at a tenth over all of it, and an opaque red
/// square in its top-left corner.
Scene faintFill(const Rect& root) {
    Scene scene;
    scene.add(RoundedRect{{0, 0, root.width, root.height}, 0, {}, Color{0, 0, 0, 0.1}, {}, {}});
    scene.add(RoundedRect{{0, 0, 20, 20}, 0, {}, Color{1, 0, 0, 1}, {}, {}});
    return scene;
}

/// A root rectangle of the screen as a PNG in the tests' output folder, to look at.
void screenshot(test::XProbe& probe, const std::string& name) {
    const int width = 600;
    const int height = 300;
    const auto pixels = probe.pixels(0, 150, width, height);
    // Stops before the copy below if the probe read fewer pixels than the image needs.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height));
    QImage image(width, height, QImage::Format_RGB32);
    // Copies row by row, 600 × 4 = 2400 bytes each, to wherever the image keeps that row.
    // Format_RGB32 has the layout of the pixels the probe returns.
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y * width),
                    std::size_t{4} * width);
    }
    QDir().mkpath(VESK_TEST_OUTPUT_DIR);
    const std::string wm = VESK_PANEL_WM_NAME;
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(VESK_TEST_OUTPUT_DIR) + "/panel-" +
                                                  wm + "-" + name + ".png")));
}

/// The fill's pixel over the white client: a tenth darker, never a dark block.
bool faintOverWhite(std::optional<std::uint32_t> pixel) {
    if (!pixel) {
        return false;
    }
    for (int shift : {0, 8, 16}) {
        const int channel = static_cast<int>((*pixel >> shift) & 0xFF);
        if (std::abs(channel - 230) > 3) {
            return false;
        }
    }
    return true;
}

TEST_F(PanelOnX, AFaintFillIsBlendedOverTheScreenWithOrWithoutACompositor) {
    const Rect root{100, 200, 300, 150};
    // Both passes share one client. Each ends with its panel destroyed and the compositor, if any,
    // stopped, so that the next starts from the bare client.
    for (bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "xcompmgr" : "no compositor");
        test::Child* xcompmgr = nullptr;
        if (compositor) {
            xcompmgr = &session->spawn({"xcompmgr"});
            ASSERT_TRUE(test::waitUntil([&] { return probe->compositorRuns(); }));
        }
        panels.push_back(backend->ui().makePanel());
        Panel& panel = *panels.back();
        panel.setFrame({root.x, screenHeight - root.maxY(), root.width, root.height});
        panel.setScene(faintFill(root));
        panel.orderFrontRegardless();
        EXPECT_TRUE(test::spinUntil([&] { return probe->pixel(105, 205) == red; }));
        // (250, 275) lies in the panel but outside the 20 × 20 red square, so only the fill is
        // over the client there.
        EXPECT_TRUE(test::spinUntil([&] { return faintOverWhite(probe->pixel(250, 275)); }))
            << std::hex << probe->pixel(250, 275).value_or(0);
        screenshot(*probe, compositor ? "xcompmgr" : "no-compositor");

        // Moved while shown: where it covered itself it still shows what was below, once.
        panel.setFrame({root.x + 40, screenHeight - root.maxY(), root.width, root.height});
        EXPECT_TRUE(test::spinUntil([&] { return probe->pixel(145, 205) == red; }));
        EXPECT_TRUE(test::spinUntil([&] { return faintOverWhite(probe->pixel(250, 275)); }))
            << std::hex << probe->pixel(250, 275).value_or(0);
        EXPECT_EQ(probe->pixel(120, 275), white) << "the place it left shows the client again";
        screenshot(*probe, compositor ? "xcompmgr-moved" : "no-compositor-moved");

        panels.pop_back();
        EXPECT_TRUE(test::spinUntil([&] { return probe->pixel(250, 275) == white; }));
        if (xcompmgr != nullptr) {
            xcompmgr->stop();
            ASSERT_TRUE(test::waitUntil([&] { return !probe->compositorRuns(); }));
        }
    }
}

/// Whether the fill is over the white client at every pixel of the 4 × 4 block at (x, y); the
/// bare root's weave never is.
bool faintOverWhiteBlock(test::XProbe& probe, int x, int y) {
    // A read that gives fewer than 16 pixels counts as not covered.
    const auto pixels = probe.pixels(x, y, 4, 4);
    return pixels.size() == 16 && std::all_of(pixels.begin(), pixels.end(),
                                              [](std::uint32_t p) { return faintOverWhite(p); });
}

TEST_F(PanelOnX, AFaintFillShowsTheWindowsThatMoveUnderItWhileItStays) {
    // The grab layer's kind of panel: the whole screen, kept mapped while windows move.
    const Rect root{0, 0, 1440, 900};
    panels.push_back(backend->ui().makePanel());
    Panel& panel = *panels.back();
    panel.setFrame({root.x, screenHeight - root.maxY(), root.width, root.height});
    panel.setScene(faintFill(root));
    panel.orderFrontRegardless();
    ASSERT_TRUE(test::spinUntil([&] { return probe->pixel(5, 5) == red; }));
    // The client was asked for at x = 50 with a width of 500, so 300 is over it and 900 is over
    // the bare root.
    ASSERT_TRUE(test::spinUntil([&] { return faintOverWhiteBlock(*probe, 300, 300); }));
    EXPECT_FALSE(faintOverWhiteBlock(*probe, 900, 300));

    xdotool({"windowmove", std::to_string(client.window), "700", "100"});
    // After the move the client spans x from 700 to 1200. Both places must change: the fill has to
    // show white at 900 and no longer at 300.
    const bool followed = test::spinUntil([&] {
        return faintOverWhiteBlock(*probe, 900, 300) && !faintOverWhiteBlock(*probe, 300, 300);
    });
    // Taken before the result is checked, so the picture is there when the check fails.
    screenshot(*probe, "window-moved-under");
    EXPECT_TRUE(followed) << "the fill still shows the client where it was: " << std::hex
                          << probe->pixel(300, 300).value_or(0) << " "
                          << probe->pixel(900, 300).value_or(0);
    EXPECT_TRUE(probe->viewable(idOf(panel))) << "the panel stayed mapped";
}

TEST_F(PanelOnX, StaysOnScreenAcrossDesktops) {
    if (!session->managed()) {
        GTEST_SKIP() << "desktops need a window manager";
    }
    Panel& panel = show({100, 200, 300, 150});
    xdotool({"set_desktop", "1"});
    ASSERT_TRUE(test::waitUntil(
        [&] { return probe->cardinal(probe->root(), "_NET_CURRENT_DESKTOP") == 1u; }));
    // Leaves time for a late unmapping to show before the panel is looked at.
    test::spinUntil([] { return false; }, 100ms);
    EXPECT_TRUE(probe->viewable(idOf(panel)));
    EXPECT_EQ(probe->pixel(150, 275), red);
    // The X session isn't the fixture's own, so the desktop is put back for whatever uses it next.
    xdotool({"set_desktop", "0"});
}

} // namespace
} // namespace vesk
