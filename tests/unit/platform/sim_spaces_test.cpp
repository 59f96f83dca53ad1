// The simulated spaces and screens: one entry per display, the override, the desktop test, the
// screen list and the pointer.
#include "platform/sim/sim_platform.h"

#include <gtest/gtest.h>

namespace vesk::sim {
namespace {

// The member order matters: desktop and spaces refer into sim, and primary is made through
// desktop. Every test therefore starts with one 1440 by 900 screen.
class SimSpacesTest : public ::testing::Test {
protected:
    SimPlatform sim;
    SimDesktop& desktop = sim.desktop();
    Spaces& spaces = sim.spaces();
    std::uint32_t primary = desktop.addScreen({.frame = {0, 0, 1440, 900}});
};

TEST_F(SimSpacesTest, SpacesPerDisplayInScreenOrder) {
    const std::uint32_t side =
        desktop.addScreen({.frame = {1440, 0, 1920, 1080}, .displayId = "HDMI-1"});
    const SpaceId first = desktop.currentSpace(primary);
    // The false makes this a space that is not a desktop. Adding it does not switch to it, so the
    // first space stays current below.
    const SpaceId full = desktop.addSpace(primary, false);
    const SpaceId sideSpace = desktop.currentSpace(side);

    // A screen added without a displayId is named "SIM-" and its number.
    EXPECT_EQ(spaces.displays(),
              (std::vector<DisplaySpaces>{{"SIM-" + std::to_string(primary), first, {first, full}},
                                          {"HDMI-1", sideSpace, {sideSpace}}}));
    EXPECT_EQ(spaces.displayId(primary), "SIM-" + std::to_string(primary));
    EXPECT_EQ(spaces.displayId(side), "HDMI-1");
    EXPECT_EQ(spaces.displayId(77), std::nullopt);
    EXPECT_TRUE(spaces.isDesktop(first));
    EXPECT_FALSE(spaces.isDesktop(full));
    EXPECT_TRUE(spaces.isDesktop(4242)) << "an unknown space is an ordinary desktop";

    EXPECT_EQ(spaces.activeSpace(), first);
    // This space is already current on its display, but switching to it still moves the active
    // space there.
    desktop.switchSpace(side, sideSpace);
    EXPECT_EQ(spaces.activeSpace(), sideSpace);
}

TEST_F(SimSpacesTest, OverrideAndStallReplaceTheModelsSpaces) {
    desktop.overrideSpaces(std::vector<DisplaySpaces>{{"elsewhere", 7, {7}}});
    EXPECT_EQ(spaces.displays(), (std::vector<DisplaySpaces>{{"elsewhere", 7, {7}}}));
    // Overriding with no value means the spaces cannot be read. That differs from clearing the
    // override, which brings the model's own spaces back.
    desktop.overrideSpaces(std::nullopt);
    EXPECT_EQ(spaces.displays(), std::nullopt);
    desktop.clearSpacesOverride();
    EXPECT_EQ(spaces.displays()->size(), 1u);

    desktop.editWindowManager([](SimWindowManager& wm) { wm.stalled = true; });
    EXPECT_EQ(spaces.displays(), std::nullopt);
}

TEST_F(SimSpacesTest, ScreensPrimaryFirstWithVisibleFrames) {
    const std::uint32_t above = desktop.addScreen(
        {.frame = {0, 900, 1920, 1080}, .hasDisplayNumber = false, .name = "Above"});
    desktop.setPointer({10, 1000});
    std::vector<Screen> screens = sim.screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1440, 900));
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, 1440, 875)); // a menu bar on the primary
    EXPECT_EQ(screens[0].displayNumber, primary);
    // This screen has no menu bar, so its visible frame is the whole frame, where the primary
    // loses 25 of its 900 points.
    EXPECT_EQ(screens[1].visibleFrame, Rect(0, 900, 1920, 1080));
    EXPECT_EQ(screens[1].displayNumber, std::nullopt);
    EXPECT_EQ(screens[1].localizedName, "Above");
    EXPECT_NE(above, primary);
    EXPECT_EQ(sim.screens().pointerLocation(), (Point{10, 1000}));

    // New windows join the current space of the screen under most of them.
    const SpaceId aboveSpace = desktop.addSpace(above);
    // Adding a space leaves the old one current, so without this switch the window would not join
    // the new one.
    desktop.switchSpace(above, aboveSpace);
    desktop.addApp({.pid = 501});
    // Window frames count down from the primary's top edge, screen frames up from its bottom. The
    // window's -500 to -200 is therefore 1400 to 1100 in screen terms, inside the upper screen's
    // 900 to 1980.
    const WindowNumber w = desktop.addWindow({.owner = 501, .frame = {0, -500, 400, 300}});
    EXPECT_EQ(desktop.window(w)->space, aboveSpace);
}

} // namespace
} // namespace vesk::sim
