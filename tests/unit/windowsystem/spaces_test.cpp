// Spaces and screens: the active space and its key on primary and secondary displays, the
// managed-screen rule, the coordinate flip, and which screen a window or the pointer is on.
#include "unit/windowsystem/bridge_fixture.h"

#include <gmock/gmock.h>

namespace vesk::test {
namespace {

// Sets up displays, spaces, windows and the pointer on a simulated desktop, then compares what the
// server reports with values worked out by hand. Tests of the active space choose a display by
// assigning server().display, and some replace the desktop's list of spaces to imitate incomplete
// answers. Two coordinate systems meet here: screens and the pointer measure y upwards from the
// primary's bottom edge, while window frames measure it downwards from the primary's top edge.
// Expected screens are read back through screenOf() rather than written out.
class Spaces : public BridgeTest {
protected:
    std::string displayId(std::uint32_t display) {
        for (const sim::SimScreen& screen : sim.desktop().screens()) {
            if (screen.displayNumber == display) {
                return screen.displayId;
            }
        }
        return {};
    }

    /// Gives display `count` spaces in all and shows the one at index `shown`.
    std::vector<SpaceId> spacesOn(std::uint32_t display, int count, int shown) {
        // Spaces are only added, never removed, so a display that already has more than `count`
        // keeps them. The size is read again on each turn to take in the space just added.
        while (static_cast<int>(sim.desktop().spacesOf(display).size()) < count) {
            sim.desktop().addSpace(display);
        }
        std::vector<SpaceId> ids;
        for (const sim::SimSpace& space : sim.desktop().spacesOf(display)) {
            ids.push_back(space.id);
        }
        // The returned ids keep the desktop's order, so an index into them is the number expected
        // in a space key. An index outside the list throws here instead of switching to a wrong
        // space.
        sim.desktop().switchSpace(display, ids.at(static_cast<std::size_t>(shown)));
        return ids;
    }
};

// ---- Coordinates ----

TEST_F(Spaces, AxRectFlipsAroundThePrimaryScreensTopEdge) {
    // The flip is y' = 900 - y - height, with 900 the primary's height; x and the size stay as
    // they are. For the second row 900 - 800 - 100 = 0, and for the screen above 900 - 900 - 1080
    // = -1080. Applying it twice restores y, which is why each row is checked in both directions.
    struct Case {
        Rect screen;
        Rect topLeft;
    };
    const Case cases[] = {
        {{0, 0, 1440, 900}, {0, 0, 1440, 900}},
        {{100, 800, 300, 100}, {100, 0, 300, 100}},
        {{0, 900, 1920, 1080}, {0, -1080, 1920, 1080}}, // a screen above the primary
        {{1440, -200, 1440, 900}, {1440, 200, 1440, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.screen));
        EXPECT_EQ(server().axRect(c.screen), c.topLeft);
        EXPECT_EQ(server().axRect(c.topLeft), c.screen) << "its own inverse";
    }
}

TEST_F(Spaces, AxRectWithoutScreensFlipsAroundZero) {
    // With no primary the height in the flip counts as 0, so y becomes 0 - 800 - 100 = -900.
    sim.desktop().removeScreen(primaryDisplay);
    EXPECT_EQ(server().axRect({100, 800, 300, 100}), (Rect{100, -900, 300, 100}));
}

// ---- Active space and its key ----

TEST_F(Spaces, KeyOfThePrimaryDisplayIsTheSpaceIndex) {
    // Keys count from zero: the third of three spaces is shown, so its key is "2". The primary's
    // key is the bare index, with no display name before it.
    const auto ids = spacesOn(primaryDisplay, 3, 2);
    EXPECT_EQ(server().activeSpace(), ids[2]);
    EXPECT_EQ(server().activeSpaceKey(), "2");
    sim.desktop().switchSpace(primaryDisplay, ids[0]);
    EXPECT_EQ(server().activeSpace(), ids[0]);
    EXPECT_EQ(server().activeSpaceKey(), "0");
}

// A secondary display's key is its name, a slash and the index of its current space, as in
// "HDMI-1/1". When no key can be formed, the active space falls back to the primary's current one,
// so the key and the space have to be checked together.
TEST_F(Spaces, KeyOfASecondaryDisplayCarriesItsName) {
    struct Case {
        const char* name;
        std::function<void(sim::SimScreen&)> tweak;
        /// The entries the window system gives instead of its own, from the right display's
        /// name and spaces.
        std::function<std::vector<DisplaySpaces>(const DisplaySpaces& right)> entries;
        std::function<std::optional<std::string>(const std::string& name)> key;
    };
    const Case cases[] = {
        {"named as the window system names it",
         [](sim::SimScreen& s) { s.displayId = "HDMI-1"; },
         {},
         [](const std::string&) { return std::optional<std::string>("HDMI-1/1"); }},
        {"an entry of another display",
         {},
         [](const DisplaySpaces& right) {
             // Only the name differs from the right entry; the current space and the list remain
             // valid. A secondary display is therefore matched strictly by name, even when the
             // list holds a single entry.
             DisplaySpaces other = right;
             other.displayId = "DP-9";
             return std::vector<DisplaySpaces>{other};
         },
         [](const std::string&) { return std::optional<std::string>(); }},
        {"an entry without a name",
         {},
         [](const DisplaySpaces& right) {
             DisplaySpaces unnamed = right;
             unnamed.displayId.clear();
             return std::vector<DisplaySpaces>{unnamed};
         },
         [](const std::string&) { return std::optional<std::string>(); }},
        {"screen without a display number",
         [](sim::SimScreen& s) { s.hasDisplayNumber = false; },
         {},
         [](const std::string&) { return std::optional<std::string>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case attaches its own right-hand screen, since the tweak alters the screen itself,
        // and detaches it at the end so that the next case starts with the primary alone.
        const std::uint32_t right = addScreen({1440, 0, 1440, 900}, c.tweak);
        const auto ids = spacesOn(right, 3, 1);
        // The primary display is the active one, so the fallback would tell a different space.
        spacesOn(primaryDisplay, 2, 1);
        // Assigned after all spaces are set up, so the server holds the screen as the desktop now
        // describes it.
        server().display = screenOf(right);
        if (c.entries) {
            // The true entry is handed to the case, which returns the altered list. Cases without
            // such a function keep the desktop's own answer.
            sim.desktop().overrideSpaces(c.entries(DisplaySpaces{displayId(right), ids[1], ids}));
        }

        const auto expected = c.key(displayId(right));
        EXPECT_EQ(server().activeSpaceKey(), expected);
        // An expected key means the right display was recognised, so its second space is active;
        // otherwise the primary's current space is expected.
        EXPECT_EQ(server().activeSpace(),
                  expected ? ids[1] : sim.desktop().currentSpace(primaryDisplay));
        sim.desktop().clearSpacesOverride();
        sim.desktop().removeScreen(right);
    }
}

TEST_F(Spaces, KeyOfThePrimaryStaysWhenItsUsableAreaChanges) {
    // A panel that appears (or a taskbar that resizes) after the last refresh changes the
    // primary screen's usable area; the space keeps its key, so its groups stay filed under it.
    spacesOn(primaryDisplay, 3, 2);
    // A copy that differs from the attached screen only in its usable height. Comparing whole
    // screens would no longer recognise it as the primary, and the key "2" would be lost.
    Screen remembered = screenOf(primaryDisplay);
    remembered.visibleFrame.height -= 30;
    server().display = remembered;
    EXPECT_EQ(server().activeSpaceKey(), "2");
}

TEST_F(Spaces, SpacesTheWindowSystemDoesNotTellInFull) {
    const auto ids = spacesOn(primaryDisplay, 2, 1);
    const std::string primary = displayId(primaryDisplay);
    struct Case {
        const char* name;
        // No value stands for a window system that gives no answer, which is distinct from an
        // answer with an empty list; both leave the space without a key.
        std::optional<std::vector<DisplaySpaces>> displays;
        SpaceId space;
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {"no answer", std::nullopt, ids[1], std::nullopt},
        {"no displays", std::vector<DisplaySpaces>{}, ids[1], std::nullopt},
        {"the primary's entry under another name is the first entry",
         std::vector<DisplaySpaces>{{"DP-9", ids[1], ids}}, ids[1], "1"},
        {"a current space not among the display's spaces",
         std::vector<DisplaySpaces>{{primary, 4242, ids}}, 4242, std::nullopt},
        {"no spaces", std::vector<DisplaySpaces>{{primary, ids[1], {}}}, ids[1], std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each override replaces the one before it. The desktop itself stays on ids[1], which is
        // still the active space when the list is missing or empty. When an entry is present its
        // current space wins, as 4242 shows, and the key is then absent because 4242 has no index
        // in the list.
        sim.desktop().overrideSpaces(c.displays);
        EXPECT_EQ(server().activeSpace(), c.space);
        EXPECT_EQ(server().activeSpaceKey(), c.key);
    }
}

// ---- The managed screen ----

TEST_F(Spaces, ManagedScreenIsThePrimaryUnlessTwoDisplaysHaveSpaces) {
    const std::uint32_t right = addScreen({1440, 0, 1440, 900});
    const Screen primary = screenOf(primaryDisplay);
    const Screen other = screenOf(right);
    // Both the number and the frame are changed, so neither a lookup by number nor a comparison of
    // whole screens can find it.
    Screen detached = other;
    detached.frame.x = 5000;
    detached.displayNumber = 999;
    // Keeps the display number but not the usable area. The expected result is the attached
    // screen, not this copy, so callers get current measurements back.
    Screen panelSince = other;
    panelSince.visibleFrame.height -= 30;
    // Dropping the number also makes the copy unequal to the attached screen, so the comparison
    // that remains fails as well and the primary is chosen.
    Screen unnumbered = other;
    unnumbered.displayNumber.reset();

    EXPECT_EQ(server().managed(other), other);
    EXPECT_EQ(server().managed(primary), primary);
    EXPECT_EQ(server().managed(std::nullopt), primary);
    EXPECT_EQ(server().managed(detached), primary) << "a screen that is not attached";
    EXPECT_EQ(server().managed(panelSince), other)
        << "the same display with an older usable area: the display as it is now";
    EXPECT_EQ(server().managed(unnumbered), primary)
        << "without a display number only an equal screen is the same";

    // Both screens stay attached while the list shrinks to one blank entry, which shows that the
    // rule counts entries in the spaces list and not screens.
    sim.desktop().overrideSpaces(std::vector<DisplaySpaces>{{}});
    EXPECT_EQ(server().managed(other), primary) << "fewer than two entries: always the primary";
    sim.desktop().overrideSpaces(std::nullopt);
    EXPECT_EQ(server().managed(other), primary) << "no answer counts as no entries";
}

TEST_F(Spaces, ManagedScreenWithoutScreensIsAnEmptyScreen) {
    sim.desktop().removeScreen(primaryDisplay);
    EXPECT_EQ(server().managed(std::nullopt), Screen{});
    EXPECT_EQ(server().display, Screen{});
}

// ---- Which screen ----

TEST_F(Spaces, WindowBelongsToTheScreenHoldingMostOfIt) {
    // The top-left frames below see this screen at y 0 to 900 and the one above at y -1080 to 0,
    // which is why a window at y -700 lies on the upper screen.
    const std::uint32_t right = addScreen({1440, 0, 1440, 900});
    const std::uint32_t above = addScreen({0, 900, 1920, 1080});
    struct Case {
        const char* name;
        Rect frame;
        std::optional<std::uint32_t> display;
    };
    // Overlap decides, not the window's corner: at x 1100 a width of 800 leaves 340 on the primary
    // and 460 on the right. At x 1040 both sides get 400, and the tie goes to the primary.
    const Case cases[] = {
        {"on the primary", {100, 100, 800, 600}, primaryDisplay},
        {"mostly on the right", {1100, 100, 800, 600}, right},
        {"equal overlap: the earlier screen", {1040, 100, 800, 600}, primaryDisplay},
        {"on the screen above", {100, -700, 800, 600}, above},
        {"off every screen", {5000, 5000, 800, 600}, std::nullopt},
    };
    const ProcessId pid = launch("com.example.editor");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber w = open(pid, {100, 100, 800, 600});
        // Listing comes first so that the server knows the window, and while it is still on the
        // primary. The frame changes afterwards, so an answer taken from the listed frame would
        // fail the cases that end elsewhere.
        server().list().value();
        sim.desktop().editWindow(w, [&](sim::SimWindow& window) { window.frame = c.frame; });
        std::optional<Screen> expected;
        if (c.display) {
            expected = screenOf(*c.display);
        }
        EXPECT_EQ(server().screen(w), expected);
        // focusedScreen() is asked by process, so the window needs focus before the same
        // expectation can be checked by that second route.
        sim.desktop().focus(w);
        EXPECT_EQ(server().focusedScreen(pid), expected);
        sim.desktop().closeWindow(w);
    }
    EXPECT_EQ(server().screen(31337), std::nullopt) << "not a known window";
}

TEST_F(Spaces, ScreenOfAWindowThatCannotBeReadIsAbsent) {
    const ProcessId pid = launch("com.example.editor");
    const ProcessId other = launch("com.example.other");
    const WindowNumber w = open(pid, {100, 100, 800, 600});
    // Given the same frame as the ordinary window, so its missing screen can only come from its
    // kind, not from its position.
    const WindowNumber dialog = open(pid, {100, 100, 800, 600}, [](sim::SimWindow& window) {
        window.kind = WindowKind::dialog;
    });
    server().list().value();
    sim.desktop().focus(w);
    EXPECT_EQ(server().focusedScreen(other), std::nullopt) << "it has no focused window";
    EXPECT_EQ(server().screen(dialog), std::nullopt) << "not a managed window";
    // Stalled last, after the window has been listed and focused. The absent results then come
    // from the failed read, and not from an unknown window or missing focus; a remembered position
    // must not be returned either.
    windowManager([](sim::SimWindowManager& wm) { wm.stalled = true; });
    EXPECT_EQ(server().screen(w), std::nullopt);
    EXPECT_EQ(server().focusedScreen(pid), std::nullopt);
}

// A screen owns x from its left edge up to but not including its right edge, and y from just above
// its bottom edge up to and including its top edge. Neighbouring screens thus never both claim a
// point: x 1440 is the right screen's and y 900 is the primary's.
TEST_F(Spaces, MouseScreenOwnsItsLeftAndTopEdges) {
    const std::uint32_t right = addScreen({1440, 0, 1440, 900});
    const std::uint32_t above = addScreen({0, 900, 1920, 1080});
    struct Case {
        Point pointer;
        std::optional<std::uint32_t> display;
    };
    const Case cases[] = {
        {{700, 450}, primaryDisplay},
        {{0, 900}, primaryDisplay}, // the primary's top edge
        {{0, 900.5}, above},
        {{1440, 100}, right}, // the right screen's left edge
        {{1439.5, 100}, primaryDisplay},
        {{100, 0}, std::nullopt}, // the bottom edge belongs to no screen
        {{-1, 100}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pointer));
        // The pointer is given in screen coordinates with y upwards, unlike the window frames
        // above, so y 900.5 is already on the upper screen and y 0 is the primary's excluded
        // bottom edge.
        sim.desktop().setPointer(c.pointer);
        std::optional<Screen> expected;
        if (c.display) {
            expected = screenOf(*c.display);
        }
        EXPECT_EQ(server().mouseScreen(), expected);
    }
}

} // namespace
} // namespace vesk::test
