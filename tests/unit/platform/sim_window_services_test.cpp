// The simulated window list, spaces, screens and display identifiers.
#include "platform/rect_dictionary.h"
#include "platform/sim/sim_platform.h"

#include <gtest/gtest.h>

namespace vesk::sim {
namespace {

// Arranges windows, spaces and screens on a simulated desktop and reads them back through the
// window and screen services. Both sides look at the same state, so a change made through desktop
// shows in the next query. Entries come back as loosely typed Values, and overrides can make them
// malformed on purpose, to imitate a system that answers badly. The process id here owns the
// windows the tests add.
constexpr ProcessId app = 501;

class SimWindowServicesTest : public ::testing::Test {
protected:
    SimPlatform sim;
    // This reference and the next point into sim, so they have to be declared after it.
    SimDesktop& desktop = sim.desktop();
    WindowServices& services = sim.windowServices();
    std::uint32_t primary = 0;

    void SetUp() override {
        // Gives each test one 1440 × 900 screen as the primary. Its returned id is what the space
        // calls take.
        primary = desktop.addScreen({.frame = {0, 0, 1440, 900}});
        desktop.addApp({.pid = app, .bundleIdentifier = "com.example.app", .name = "App"});
    }

    // Asks for windows that are on screen and leaves out desktop elements. Tests that need the
    // others call windowList() themselves.
    Value list() {
        return services.windowList(windowlist::optionOnScreenOnly |
                                       windowlist::optionExcludeDesktopElements,
                                   windowlist::nullWindow);
    }

    // Expects an array in which each entry has a number; value() throws if one is missing. Check
    // isArray() first where the list may be malformed.
    std::vector<WindowNumber> numbers(const Value& entries) {
        std::vector<WindowNumber> result;
        for (const Value& e : *entries.asArray()) {
            result.push_back(e.member(windowlist::number).asUInt32().value());
        }
        return result;
    }
};

TEST_F(SimWindowServicesTest, WindowListEntriesFrontToBack) {
    // A new window goes in front of the existing ones, so the one added last is listed first.
    WindowNumber back =
        desktop.addWindow({.owner = app, .title = "back", .frame = {10, 20, 300, 200}});
    WindowNumber front = desktop.addWindow({.owner = app,
                                            .title = "front",
                                            .frame = {0, 0, 100, 60},
                                            .layer = 3,
                                            .alpha = std::nullopt});
    Value entries = list();
    ASSERT_TRUE(entries.isArray());
    EXPECT_EQ(numbers(entries), (std::vector<WindowNumber>{front, back}));
    // Compares the whole dictionary, so an extra or missing key fails as well. The layer of 0 and
    // alpha of 1.0 are defaults, since the window was added without them.
    EXPECT_EQ(entries.at(1), Value(Value::Dictionary{
                                 {"kCGWindowLayer", 0},
                                 {"kCGWindowAlpha", 1.0},
                                 {"kCGWindowNumber", back},
                                 {"kCGWindowOwnerPID", app},
                                 {"kCGWindowBounds", rectDictionary({10, 20, 300, 200})},
                                 {"kCGWindowName", "back"},
                                 {"kCGWindowOwnerName", "App"},
                             }));
    // A window without alpha has no alpha key.
    EXPECT_TRUE(entries.at(0).member(windowlist::alpha).isAbsent());
    EXPECT_EQ(entries.at(0).member(windowlist::layer).asInteger(), 3);
    // Brings it ahead of a window with layer 3: the list follows the stacking order and is not
    // sorted by layer.
    desktop.raise(back);
    EXPECT_EQ(numbers(list()), (std::vector<WindowNumber>{back, front}));
}

TEST_F(SimWindowServicesTest, OnScreenOptionLeavesOutHiddenWindows) {
    WindowNumber shown = desktop.addWindow({.owner = app, .frame = {0, 0, 300, 200}});
    WindowNumber hidden =
        desktop.addWindow({.owner = app, .frame = {0, 0, 300, 200}, .onScreen = false});
    WindowNumber desk =
        desktop.addWindow({.owner = app, .frame = {0, 0, 1440, 900}, .layer = -2147483603});
    SpaceId second = desktop.addSpace(primary);
    // Lives on a space that is not current, so it counts as off screen without being marked
    // hidden.
    WindowNumber elsewhere =
        desktop.addWindow({.owner = app, .frame = {0, 0, 300, 200}, .space = second});

    EXPECT_EQ(numbers(list()), (std::vector<WindowNumber>{shown}));
    // Without the exclude option the desk window appears too. It precedes shown because it was
    // added later, in spite of its low layer.
    EXPECT_EQ(numbers(services.windowList(windowlist::optionOnScreenOnly, 0)),
              (std::vector<WindowNumber>{desk, shown}));
    // Everything is listed, whatever its space or visibility, with the newest in front.
    EXPECT_EQ(numbers(services.windowList(windowlist::optionAll, 0)),
              (std::vector<WindowNumber>{elsewhere, desk, hidden, shown}));

    // Swaps what is on screen: elsewhere appears and shown drops out, though neither window was
    // edited.
    desktop.switchSpace(primary, second);
    EXPECT_EQ(numbers(list()), (std::vector<WindowNumber>{elsewhere}));
}

TEST_F(SimWindowServicesTest, ScriptedMalformedEntriesAndLists) {
    WindowNumber w = desktop.addWindow({.owner = app, .frame = {0, 0, 300, 200}});
    desktop.editWindow(w, [](SimWindow& x) {
        // Overrides replace single keys of the entry: the layer becomes a string, and an absent
        // Value takes the bounds key out.
        x.listOverrides = {{"kCGWindowLayer", "0"}, {"kCGWindowBounds", Value()}};
    });
    Value entry = list().at(0);
    EXPECT_EQ(entry.member(windowlist::layer), Value("0"));
    EXPECT_TRUE(entry.member(windowlist::bounds).isAbsent());

    // An absent Value is itself an override and makes the list call yield nothing. Only nullopt,
    // below, lifts the override.
    desktop.setWindowListOverride(Value());
    EXPECT_TRUE(list().isAbsent());
    desktop.setWindowListOverride(std::nullopt);
    EXPECT_EQ(list().count(), 1u);
}

TEST_F(SimWindowServicesTest, ManagedDisplaySpacesPerDisplay) {
    std::uint32_t side = desktop.addScreen({.frame = {1440, 0, 1920, 1080}, .uuid = "abcd-1234"});
    // Gives the same display different letter case in the two services. Each returns its own
    // spelling, so code that matches displays between them cannot rely on exact comparison.
    desktop.editScreen(side, [](SimScreen& s) { s.spacesIdentifier = "ABCD-1234"; });
    SpaceId first = desktop.currentSpace(primary);
    // Adding a space does not switch to it: the primary still reports first as its current space
    // further down.
    SpaceId full = desktop.addSpace(primary, spaces::fullscreenType);
    SpaceId sideSpace = desktop.currentSpace(side);
    Connection c = services.mainConnection();

    Value displays = services.managedDisplaySpaces(c);
    ASSERT_EQ(displays.count(), 2u);
    // Refers into displays, which has to stay alive and unchanged while main is used.
    const Value& main = displays.at(0);
    EXPECT_EQ(main.member(spaces::displayIdentifier).asString(), services.displayUUID(primary));
    EXPECT_EQ(main.member(spaces::currentSpace).member(spaces::managedSpaceID).asUInt64(), first);
    ASSERT_EQ(main.member(spaces::spaces).count(), 2u);
    EXPECT_EQ(main.member(spaces::spaces).at(1).member(spaces::managedSpaceID).asUInt64(), full);
    EXPECT_EQ(displays.at(1).member(spaces::displayIdentifier).asString(), "ABCD-1234");
    EXPECT_EQ(services.displayUUID(side), "abcd-1234");
    // An id that belongs to no screen gives nullopt rather than an empty string.
    EXPECT_EQ(services.displayUUID(77), std::nullopt);

    EXPECT_EQ(services.spaceType(c, first), spaces::desktopType);
    EXPECT_EQ(services.spaceType(c, full), spaces::fullscreenType);
    EXPECT_EQ(services.activeSpace(c), first);
    // This space was already current on its display, yet switching to it makes that display's
    // space the active one.
    desktop.switchSpace(side, sideSpace);
    EXPECT_EQ(services.activeSpace(c), sideSpace);

    desktop.setSpacesOverride(Value("not a list"));
    EXPECT_EQ(services.managedDisplaySpaces(c), Value("not a list"));
}

TEST_F(SimWindowServicesTest, ScreensPrimaryFirstWithVisibleFrames) {
    std::uint32_t above = desktop.addScreen(
        {.frame = {0, 900, 1920, 1080}, .hasDisplayNumber = false, .name = "Above"});
    desktop.setPointer({10, 1000});
    std::vector<Screen> screens = sim.screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1440, 900));
    // Screen coordinates grow upwards from the bottom left, so a menu bar of 900 - 875 = 25 points
    // lowers the height and leaves the origin at 0.
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, 1440, 875)); // a menu bar on the primary
    EXPECT_EQ(screens[0].displayNumber, primary);
    EXPECT_EQ(screens[1].visibleFrame, Rect(0, 900, 1920, 1080));
    // The services report no number for this screen, but the id returned by addScreen() still
    // works with desktop.
    EXPECT_EQ(screens[1].displayNumber, std::nullopt);
    EXPECT_EQ(screens[1].localizedName, "Above");
    EXPECT_NE(above, primary);
    EXPECT_EQ(sim.screens().pointerLocation(), (Point{10, 1000}));

    // New windows join the current space of the screen under most of them.
    SpaceId aboveSpace = desktop.addSpace(above);
    desktop.switchSpace(above, aboveSpace);
    // Window frames count downwards from the top of the primary, unlike screen frames. The span
    // from -500 to -200 becomes 1100 to 1400 in screen coordinates, inside the upper screen's 900
    // to 1980.
    WindowNumber w = desktop.addWindow({.owner = app, .frame = {0, -500, 400, 300}});
    EXPECT_EQ(desktop.window(w)->space, aboveSpace);
}

} // namespace
} // namespace vesk::sim
