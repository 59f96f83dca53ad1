// The Qt UI service off screen: panel state and animations on the dispatch's clock, frame
// conversion, symbols, appearance and text metrics.
#include "linux/qt_loop.h"
#include "linux/ui_support.h"
#include "platform/linux/qt/qt_dispatch.h"
#include "platform/linux/qt/qt_ui.h"

#include <QWindow>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace std::chrono_literals;

// Runs a real QtUi on a real QtDispatch, with a fake desktop standing in for the screens. Panels
// are made through the Ui interface, then read back as QtPanel for what they present right now:
// alpha, scene and native window. Animations advance only while the event loop turns, so a test
// starts one, spins with spinUntil and compares dispatch.now() with a start time taken earlier.
// The later tests call the service directly for frame conversion, symbols, appearance and text
// sizes.
class QtUiTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureApplication(); }
    // The cast is to a reference, so a panel of another kind throws std::bad_cast and fails the
    // test at once instead of handing back null.
    static qt::QtPanel& qtPanel(Panel& panel) { return dynamic_cast<qt::QtPanel&>(panel); }

    // ui is built from dispatch and desktop, so both must be declared above it: members are
    // constructed in this order and destroyed in reverse, ui first.
    qt::QtDispatch dispatch;
    test::FakeUiDesktop desktop;
    qt::QtUi ui{dispatch, desktop};
};

TEST_F(QtUiTest, APanelStartsEmptyOrderedOutAtAlphaOneAndKeepsWhatItIsGiven) {
    auto panel = ui.makePanel();
    qt::QtPanel& qt = qtPanel(*panel);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->frame(), Rect());
    EXPECT_EQ(qt.alpha(), 1);
    EXPECT_TRUE(qt.presentedScene().empty());
    panel->setFrame({10, 20, 300, 200});
    panel->orderFrontRegardless();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->frame(), Rect(10, 20, 300, 200));
    panel->orderOut();
    EXPECT_FALSE(panel->isVisible());
    // Ordering out only hides the panel. The service lists it until its owner destroys it.
    EXPECT_EQ(ui.panels().size(), 1u);
    panel.reset();
    EXPECT_TRUE(ui.panels().empty());
}

TEST_F(QtUiTest, AlphaAnimatesOnTheClockAndEachCompletionRunsOnceAtItsTime) {
    auto panel = ui.makePanel();
    qt::QtPanel& qt = qtPanel(*panel);
    // A new panel is at alpha 1, so it is put at 0 first; otherwise the animation to 1 would have
    // nothing to cover.
    panel->setAlpha(0);
    int done = 0;
    const double start = dispatch.now();
    double ran = 0;
    panel->animateAlpha(1, 0.2, [&] {
        ++done;
        ran = dispatch.now();
    });
    // A quarter of the 0.2 seconds has passed here, far enough from both ends for the strict
    // comparisons below.
    ASSERT_TRUE(test::spinUntil([&] { return dispatch.now() - start > 0.05; }));
    EXPECT_GT(qt.alpha(), 0);
    EXPECT_LT(qt.alpha(), 1) << "mid-animation";
    ASSERT_TRUE(test::spinUntil([&] { return done > 0; }));
    // start was read before the animation began, so a completion on time can't measure less than
    // the full duration.
    EXPECT_GE(ran - start, 0.2);
    EXPECT_EQ(qt.alpha(), 1);
    // The condition never holds, so this just turns the loop for 50 ms, giving a wrongly repeated
    // completion the chance to show.
    test::spinUntil([] { return false; }, 50ms);
    EXPECT_EQ(done, 1);

    // A later change takes over, and the first completion still runs at its own time.
    int first = 0;
    int second = 0;
    panel->animateAlpha(0, 0.05, [&] { ++first; });
    // Set before the loop turns again, so the fade to 0 is cut off at its beginning. Its
    // completion stays due at 0.05 seconds, ahead of the second one at 0.1, which is why waiting
    // for second is enough to check first.
    panel->setAlpha(0.5);
    EXPECT_EQ(qt.alpha(), 0.5);
    panel->animateAlpha(0.2, 0.1, [&] { ++second; });
    ASSERT_TRUE(test::spinUntil([&] { return second > 0; }));
    EXPECT_EQ(first, 1);
    EXPECT_NEAR(qt.alpha(), 0.2, 1e-9);
}

TEST_F(QtUiTest, CompletionsOfAGonePanelNeverRun) {
    bool ran = false;
    auto panel = ui.makePanel();
    panel->orderFrontRegardless();
    panel->animateAlpha(0, 0.01, [&] { ran = true; });
    panel->animateScene(Scene{}, 0.05);
    // No loop turn lies between starting the animations and this reset, so both are still pending
    // when the panel goes. The 60 ms spin then outlasts both durations, 10 and 50 ms.
    panel.reset();
    test::spinUntil([] { return false; }, 60ms);
    EXPECT_FALSE(ran);
}

TEST_F(QtUiTest, SceneAnimationsMoveTheShapesAndALaterSceneTakesOver) {
    auto panel = ui.makePanel();
    qt::QtPanel& qt = qtPanel(*panel);
    // Scenes from this differ only in the shape's x, so a position between 0 and 100 can come only
    // from interpolation.
    auto scene = [](double x) {
        Scene s;
        s.add(RoundedRect{{x, 0, 10, 10}, 0, {}, Color::white(), {}, {}});
        return s;
    };
    panel->setScene(scene(0));
    const double start = dispatch.now();
    panel->animateScene(scene(100), 0.2);
    ASSERT_TRUE(test::spinUntil([&] { return dispatch.now() - start > 0.05; }));
    const double x = std::get<RoundedRect>(qt.presentedScene().shapes[0]).frame.x;
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 100);
    // Replaces the running animation: the new scene must be presented at once, without a loop
    // turn.
    panel->setScene(scene(7));
    EXPECT_EQ(qt.presentedScene(), scene(7));
}

TEST_F(QtUiTest, FramesBecomeRootGeometryAroundThePrimaryMonitor) {
    // The platform's screens have their origin at the primary monitor's bottom-left corner.
    desktop.primary = {100, 50, 1440, 900};
    struct Case {
        Rect frame;
        double ratio;
        QRect native;
    };
    // Native x is 100 + x and native y is 50 + 900 - (y + height), each then divided by the ratio.
    // The first case gives y = 950 - 100 = 850; the second 950 - 537.5 = 412.5, rounded to 413. At
    // ratio 2 the first case's numbers are all halved.
    for (const Case& c : {
             Case{{0, 0, 150, 100}, 1, {100, 850, 150, 100}},
             Case{{1274, 362.5, 150, 175}, 1, {1374, 413, 150, 175}},
             Case{{-200, 900, 50, 50}, 1, {-100, 0, 50, 50}},
             Case{{0, 0, 150, 100}, 2, {50, 425, 75, 50}},
         }) {
        EXPECT_EQ(ui.nativeRect(c.frame, c.ratio), c.native) << c.frame;
    }
    auto panel = ui.makePanel();
    panel->setFrame({0, 0, 150, 100});
    // The panel was never shown: setFrame alone has to place the native window.
    EXPECT_EQ(qtPanel(*panel).window().geometry(), QRect(100, 850, 150, 100));
}

TEST_F(QtUiTest, IgnoringTheMouseMakesTheWindowTransparentForInput) {
    auto panel = ui.makePanel();
    QWindow& window = qtPanel(*panel).window();
    EXPECT_FALSE(window.flags() & Qt::WindowTransparentForInput);
    panel->setIgnoresMouseEvents(true);
    EXPECT_TRUE(window.flags() & Qt::WindowTransparentForInput);
    // Changing the input flag must leave the window's other flags in place.
    EXPECT_TRUE(window.flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window.flags() & Qt::X11BypassWindowManagerHint);
    panel->setIgnoresMouseEvents(false);
    EXPECT_FALSE(window.flags() & Qt::WindowTransparentForInput);
}

TEST_F(QtUiTest, SymbolsAreKnownByNameWithOneHandleEach) {
    for (const char* name :
         {"plus", "arrow.up.and.down.and.arrow.left.and.right", "exclamationmark.triangle",
          "arrow.up.arrow.down", "arrow.up", "hand.tap", "plus.circle.fill", "minus.circle.fill",
          "arrow.down.circle.fill", "exclamationmark.triangle.fill", "plus.rectangle.on.rectangle",
          "rectangle.split.2x1", "rectangle.on.rectangle.slash", "arrow.up.square",
          "arrow.down.square"}) {
        EXPECT_TRUE(ui.symbol(name, "").has_value()) << name;
    }
    // A handle belongs to the pair of name and description: the same pair gives the same handle
    // again, another description a different one.
    EXPECT_EQ(ui.symbol("plus", "Ayrı kart"), ui.symbol("plus", "Ayrı kart"));
    EXPECT_NE(ui.symbol("plus", "Ayrı kart"), ui.symbol("plus", "Ekle"));
    EXPECT_FALSE(ui.symbol("no.such.symbol", "").has_value());
    EXPECT_EQ(ui.images().symbolName(*ui.symbol("hand.tap", "")), "hand.tap");
}

TEST_F(QtUiTest, AppearanceFollowsThePaletteAndIsLightByDefault) {
    EXPECT_EQ(ui.appearance(), Appearance::light);
    QPalette dark;
    // A dark window colour under light text is what makes a palette dark.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    EXPECT_EQ(qt::QtUi::appearanceOf(dark), Appearance::dark);
}

TEST_F(QtUiTest, TextSizesComeFromTheFontWithTheLabelsPadding) {
    const Size one = ui.textSize("W", 12, FontWeight::medium);
    const Size two = ui.textSize("WW", 12, FontWeight::medium);
    const Size empty = ui.textSize("", 12, FontWeight::medium);
    EXPECT_EQ(empty.width, 4) << "the padding alone";
    EXPECT_GT(two.width, one.width);
    // Both differences are the advance of one W: the second letter's, and the first's once the
    // padding is taken off. The tolerance leaves room for rounding.
    EXPECT_NEAR(two.width - one.width, one.width - empty.width, 1.5);
    EXPECT_GT(ui.textSize("W", 24, FontWeight::medium).height, one.height + 8);
    // Not strictly greater, because a font may give both weights the same advances.
    EXPECT_GE(ui.textSize("Wide text", 12, FontWeight::bold).width,
              ui.textSize("Wide text", 12, FontWeight::regular).width);
    // Two-byte characters are one glyph each, like their one-byte neighbours.
    EXPECT_NEAR(ui.textSize("\xC3\xA9\xC3\xA9", 12, FontWeight::regular).width,
                ui.textSize("ee", 12, FontWeight::regular).width, 1.5);
}

} // namespace
} // namespace vesk
