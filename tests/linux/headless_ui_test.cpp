// The headless UI: panels keep their state and run alpha completions on time.
#include "linux/qt_loop.h"
#include "platform/linux/headless_ui.h"
#include "platform/linux/qt/qt_dispatch.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Drives a HeadlessUi directly: panels must remember their frame and visibility, alpha completions
// must fire from the event loop, and text must be measured by characters. Timing checks use the
// same dispatcher the UI was given, so both sides share one clock. The dispatcher is declared
// first because the UI is built from it and must be destroyed before it.
class HeadlessUiTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureApplication(); }
    qt::QtDispatch dispatch;
    HeadlessUi ui{dispatch};
};

TEST_F(HeadlessUiTest, APanelStartsOrderedOutAndKeepsWhatItIsGiven) {
    auto panel = ui.makePanel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->frame(), Rect());
    panel->setFrame({10, 20, 300, 200});
    panel->orderFrontRegardless();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->frame(), Rect(10, 20, 300, 200));
    panel->orderOut();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(HeadlessUiTest, AlphaCompletionsRunAfterTheirTimeAndNeverForAGonePanel) {
    auto panel = ui.makePanel();
    bool first = false;
    bool second = false;
    double start = dispatch.now();
    double ran = 0;
    panel->animateAlpha(0, 0.03, [&] {
        first = true;
        ran = dispatch.now();
    });
    EXPECT_TRUE(test::spinUntil([&] { return first; }));
    EXPECT_GE(ran - start, 0.03);

    auto doomed = ui.makePanel();
    doomed->animateAlpha(1, 0.01, [&] { second = true; });
    doomed.reset();
    // The predicate never holds, so this turns the loop for the full 40 ms, four times the doomed
    // animation's 10 ms. Checking at once would pass even if the completion were still pending.
    test::spinUntil([] { return false; }, std::chrono::milliseconds(40));
    EXPECT_FALSE(second);
}

TEST_F(HeadlessUiTest, HasNoSymbolsAndSizesTextByCharacters) {
    EXPECT_FALSE(ui.symbol("plus", "Add").has_value());
    EXPECT_EQ(ui.appearance(), Appearance::light);
    Size ascii = ui.textSize("abc", 10, FontWeight::regular);
    // Three two-byte characters: six bytes here against three in "abc", so measuring by bytes
    // would make this wider.
    Size accented = ui.textSize("\xC3\xA9\xC3\xA9\xC3\xA9", 10, FontWeight::regular);
    EXPECT_EQ(ascii, accented) << "a character is one glyph, whatever its bytes";
    EXPECT_GT(ascii.width, ui.textSize("ab", 10, FontWeight::regular).width);
}

} // namespace
} // namespace vesk
