// Spaces and screens: the active space and its key on primary and secondary displays, the
// managed-screen rule, the coordinate flip, and which screen a window or the pointer is on.
#include "unit/windowsystem/bridge_fixture.h"

#include <gmock/gmock.h>

namespace vesk::test {
namespace {

// Tests how the window server derives the active space, its key and the screen of a window or
// pointer from the state of a simulated desktop. Each test first arranges screens, spaces or
// windows on the desktop, in some cases replacing the whole spaces structure with a handmade
// value, and then queries the server. Tests about a particular display also assign the server's
// display before asking for the space or key. Screen frames and the pointer count y upwards from
// the primary's bottom edge, whereas window frames count it downwards from the primary's top edge.
class Spaces : public BridgeTest {
protected:
    // Searches the attached screens, so it has to be called before the display is removed. A
    // number that matches no screen gives an empty string.
    std::string uuid(std::uint32_t display) {
        for (const sim::SimScreen& screen : sim.desktop().screens()) {
            if (screen.displayNumber == display) {
                return screen.uuid;
            }
        }
        return {};
    }

    /// Gives display `count` spaces in all and shows the one at index `shown`.
    std::vector<SpaceId> spacesOn(std::uint32_t display, int count, int shown) {
        // The list is fetched again on each pass because addSpace() changes it. Spaces are only
        // added, so a display that already has more than `count` keeps them all.
        while (static_cast<int>(sim.desktop().spacesOf(display).size()) < count) {
            sim.desktop().addSpace(display);
        }
        // The ids keep the desktop's order, so a position in the result is also the index the
        // tests expect in a space key. An index outside the list makes at() throw.
        std::vector<SpaceId> ids;
        for (const sim::SimSpace& space : sim.desktop().spacesOf(display)) {
            ids.push_back(space.id);
        }
        sim.desktop().switchSpace(display, ids.at(static_cast<std::size_t>(shown)));
        return ids;
    }
};

// ---- Coordinates ----

TEST_F(Spaces, AxRectFlipsAroundThePrimaryScreensTopEdge) {
    struct Case {
        Rect screen;
        Rect topLeft;
    };
    // With a primary 900 high the flipped y is 900 - y - height, and x and the size stay as they
    // are. The second case gives 900 - 800 - 100 = 0, the fourth 900 + 200 - 900 = 200.
    const Case cases[] = {
        {{0, 0, 1440, 900}, {0, 0, 1440, 900}},
        {{100, 800, 300, 100}, {100, 0, 300, 100}},
        {{0, 900, 1920, 1080}, {0, -1080, 1920, 1080}}, // a screen above the primary
        {{1440, -200, 1440, 900}, {1440, 200, 1440, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.screen));
        EXPECT_EQ(server().axRect(c.screen), c.topLeft);
        // Flipping twice cancels out, since 900 - (900 - y - height) - height is y again. One
        // function therefore serves both directions.
        EXPECT_EQ(server().axRect(c.topLeft), c.screen) << "its own inverse";
    }
}

// The primary's height counts as 0 when no screen is left, so y becomes 0 - 800 - 100 = -900.
TEST_F(Spaces, AxRectWithoutScreensFlipsAroundZero) {
    sim.desktop().removeScreen(primaryDisplay);
    EXPECT_EQ(server().axRect({100, 800, 300, 100}), (Rect{100, -900, 300, 100}));
}

// ---- Active space and its key ----

TEST_F(Spaces, KeyOfThePrimaryDisplayIsTheSpaceIndex) {
    // Indexes count from zero: the last of three spaces has key "2", and switching to the first
    // must change both the id and the key at once.
    const auto ids = spacesOn(primaryDisplay, 3, 2);
    EXPECT_EQ(server().activeSpace(), ids[2]);
    EXPECT_EQ(server().activeSpaceKey(), "2");
    sim.desktop().switchSpace(primaryDisplay, ids[0]);
    EXPECT_EQ(server().activeSpace(), ids[0]);
    EXPECT_EQ(server().activeSpaceKey(), "0");
}

TEST_F(Spaces, KeyOfASecondaryDisplayCarriesItsIdentifier) {
    struct Case {
        const char* name;
        std::function<void(sim::SimScreen&)> tweak;
        std::function<std::optional<std::string>(const std::string& uuid)> key;
    };
    // The key is the identifier from the spaces structure, a slash and the index. The second case
    // shows that matching ignores letter case while the key keeps the structure's spelling, not
    // that of the screen's UUID. In the last two cases the display cannot be matched to an entry,
    // so there is no key.
    const Case cases[] = {
        {"identifier as the display's UUID",
         {},
         [](const std::string& uuid) { return uuid + "/1"; }},
        {"identifier differing only in letter case",
         [](sim::SimScreen& s) {
             s.uuid = "6d3c1f9a-0b7e-4c55-9a10-aa00bb11cc22";
             s.spacesIdentifier = "6D3C1F9A-0B7E-4C55-9A10-AA00BB11CC22";
         },
         [](const std::string&) {
             return std::optional<std::string>("6D3C1F9A-0B7E-4C55-9A10-AA00BB11CC22/1");
         }},
        {"identifier of another display",
         [](sim::SimScreen& s) { s.spacesIdentifier = "not-this-display"; },
         [](const std::string&) { return std::optional<std::string>(); }},
        {"screen without a display number", [](sim::SimScreen& s) { s.hasDisplayNumber = false; },
         [](const std::string&) { return std::optional<std::string>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t right = addScreen({1440, 0, 1440, 900}, c.tweak);
        const auto ids = spacesOn(right, 3, 1);
        // The primary display is the active one, so the fallback would tell a different space.
        spacesOn(primaryDisplay, 2, 1);
        server().display = screenOf(right);

        // Without a key the active space falls back to the one the primary shows. Both displays
        // show index 1, so only the space ids can tell the two outcomes apart.
        const auto expected = c.key(uuid(right));
        EXPECT_EQ(server().activeSpaceKey(), expected);
        EXPECT_EQ(server().activeSpace(),
                  expected ? ids[1] : sim.desktop().currentSpace(primaryDisplay));
        // The next case adds its screen at the same frame, so this one has to go first.
        sim.desktop().removeScreen(right);
    }
}

TEST_F(Spaces, KeyOfThePrimaryStaysWhenItsUsableAreaChanges) {
    // A panel that appears (or a taskbar that resizes) after the last refresh changes the
    // primary screen's usable area; the space keeps its key, so its groups stay filed under it.
    spacesOn(primaryDisplay, 3, 2);
    // This copy is 30 shorter in its usable area and so no longer equals the attached screen.
    // Recognising the primary by comparing whole screens would fail here and lose the key "2".
    Screen remembered = screenOf(primaryDisplay);
    remembered.visibleFrame.height -= 30;
    server().display = remembered;
    EXPECT_EQ(server().activeSpaceKey(), "2");
}

TEST_F(Spaces, MalformedSpacesStructure) {
    const auto ids = spacesOn(primaryDisplay, 2, 1);
    // Both the handmade current space and the space the desktop really shows are ids[1], at index
    // 1 of the handmade list.
    const Value current = Value::Dictionary{{std::string(spaces::managedSpaceID), ids[1]}};
    const Value listed = Value::Array{
        Value::Dictionary{{std::string(spaces::managedSpaceID), ids[0]}},
        Value::Dictionary{{std::string(spaces::managedSpaceID), ids[1]}},
    };
    struct Case {
        const char* name;
        Value structure;
        SpaceId space;
        std::optional<std::string> key;
    };
    // A current space that is missing or has a non-integer id is replaced by the one the desktop
    // shows, and its key is still looked up in the list. An integer id is reported even if the
    // list lacks it, as with 4242, but then has no key. One element that is not a dictionary
    // discards the whole list, including the valid entry before it.
    const Case cases[] = {
        {"not a list", Value("spaces"), ids[1], std::nullopt},
        {"a list with something else than a dictionary",
         Value::Array{Value::Dictionary{{std::string(spaces::currentSpace), current},
                                        {std::string(spaces::spaces), listed}},
                      Value(7)},
         ids[1], std::nullopt},
        {"primary's entry without an identifier is the first entry",
         Value::Array{Value::Dictionary{{std::string(spaces::currentSpace), current},
                                        {std::string(spaces::spaces), listed}}},
         ids[1], "1"},
        {"no current space", Value::Array{Value::Dictionary{{std::string(spaces::spaces), listed}}},
         ids[1], "1"},
        {"current space of an unknown id",
         Value::Array{
             Value::Dictionary{{std::string(spaces::currentSpace),
                                Value::Dictionary{{std::string(spaces::managedSpaceID), 4242}}},
                               {std::string(spaces::spaces), listed}}},
         4242, std::nullopt},
        {"no spaces list",
         Value::Array{Value::Dictionary{{std::string(spaces::currentSpace), current}}}, ids[1],
         std::nullopt},
        {"space id that is not an integer",
         Value::Array{
             Value::Dictionary{{std::string(spaces::currentSpace),
                                Value::Dictionary{{std::string(spaces::managedSpaceID), "2"}}},
                               {std::string(spaces::spaces), listed}}},
         ids[1], "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.desktop().setSpacesOverride(c.structure);
        EXPECT_EQ(server().activeSpace(), c.space);
        EXPECT_EQ(server().activeSpaceKey(), c.key);
    }
}

TEST_F(Spaces, SecondaryEntryWithoutAnIdentifierIsKeyedByIndexAlone) {
    const std::uint32_t right = addScreen({1440, 0, 1440, 900});
    const std::string rightUuid = uuid(right);
    const Value spacesOfRight = Value::Array{
        Value::Dictionary{{std::string(spaces::managedSpaceID), 40}},
        Value::Dictionary{{std::string(spaces::managedSpaceID), 41}},
    };
    // Builds one display's entry whose current space, 41, is at index 1 of its list. Only the
    // identifier varies between calls.
    auto entry = [&](Value identifier) {
        Value::Dictionary d{
            {std::string(spaces::currentSpace),
             Value::Dictionary{{std::string(spaces::managedSpaceID), 41}}},
            {std::string(spaces::spaces), spacesOfRight},
        };
        if (!identifier.isAbsent()) {
            d[std::string(spaces::displayIdentifier)] = identifier;
        }
        return Value(d);
    };
    server().display = screenOf(right);

    sim.desktop().setSpacesOverride(Value::Array{entry(Value(rightUuid))});
    EXPECT_EQ(server().activeSpaceKey(), rightUuid + "/1");
    // An identifier that is not a string never matches, so such an entry is found only through
    // the primary's first-entry rule; the secondary display then has no key.
    sim.desktop().setSpacesOverride(Value::Array{entry(Value(5))});
    EXPECT_EQ(server().activeSpaceKey(), std::nullopt);
    // The override is still in place, so the same entry now answers for the primary, whose key is
    // the bare index without an identifier.
    server().display = screenOf(primaryDisplay);
    EXPECT_EQ(server().activeSpaceKey(), "1");
}

// ---- The managed screen ----

TEST_F(Spaces, ManagedScreenIsThePrimaryUnlessTwoDisplaysHaveSpaces) {
    const std::uint32_t right = addScreen({1440, 0, 1440, 900});
    const Screen primary = screenOf(primaryDisplay);
    const Screen other = screenOf(right);
    // Both the frame and the number differ from those of any attached screen, so neither way of
    // matching can succeed.
    Screen detached = other;
    detached.frame.x = 5000;
    detached.displayNumber = 999;
    Screen panelSince = other;
    panelSince.visibleFrame.height -= 30;
    // The missing number alone makes this copy unequal to the attached screen, so comparing whole
    // screens does not find it either.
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

    // The number of entries decides, not their content: a single empty dictionary is enough to
    // switch every request to the primary.
    const Value oneEntry = Value::Array{Value::Dictionary{}};
    sim.desktop().setSpacesOverride(oneEntry);
    EXPECT_EQ(server().managed(other), primary) << "fewer than two entries: always the primary";
    // This dictionary has two members, so it would pass for two displays if its size were counted
    // without checking the type.
    sim.desktop().setSpacesOverride(Value::Dictionary{{"a", 1}, {"b", 2}});
    EXPECT_EQ(server().managed(other), primary) << "not a list counts as no entries";
}

TEST_F(Spaces, ManagedScreenWithoutScreensIsAnEmptyScreen) {
    // There is no primary left to fall back on, so the result is a default-constructed screen, not
    // an absent value.
    sim.desktop().removeScreen(primaryDisplay);
    EXPECT_EQ(server().managed(std::nullopt), Screen{});
    EXPECT_EQ(server().display, Screen{});
}

// ---- Which screen ----

TEST_F(Spaces, WindowBelongsToTheScreenHoldingMostOfIt) {
    const std::uint32_t right = addScreen({1440, 0, 1440, 900});
    const std::uint32_t above = addScreen({0, 900, 1920, 1080});
    struct Case {
        const char* name;
        Rect frame;
        std::optional<std::uint32_t> display;
    };
    // These frames are in top-left coordinates, where the screen above spans y from -1080 to 0. A
    // window at x 1100 has 340 of its width on the primary and 460 on the right. At x 1040 it has
    // 400 on each, and the tie goes to the primary, which was there first.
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
        // Listing makes the new window known to the server; an unknown number gives no screen, as
        // the last check shows. The frame changes only afterwards, so the answer must come from
        // the current frame and not from the one that was listed.
        server().list().value();
        sim.desktop().editWindow(w, [&](sim::SimWindow& window) { window.frame = c.frame; });
        std::optional<Screen> expected;
        if (c.display) {
            expected = screenOf(*c.display);
        }
        EXPECT_EQ(server().screen(w), expected);
        // focusedScreen() takes a process, not a window, so the window under test has to be the
        // focused one.
        sim.desktop().focus(w);
        EXPECT_EQ(server().focusedScreen(pid), expected);
        sim.desktop().closeWindow(w);
    }
    EXPECT_EQ(server().screen(31337), std::nullopt) << "not a known window";
}

TEST_F(Spaces, ScreenOfAWindowThatCannotBeReadIsAbsent) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber w = open(pid, {100, 100, 800, 600});
    server().list().value();
    // The window is already known when its application hangs. Its screen must then be absent, not
    // worked out from the frame seen earlier.
    sim.desktop().setHung(pid, true);
    EXPECT_EQ(server().screen(w), std::nullopt);
    EXPECT_EQ(server().focusedScreen(pid), std::nullopt);
    // No application with this pid was ever launched, which also gives an absent screen.
    EXPECT_EQ(server().focusedScreen(4242), std::nullopt);
}

TEST_F(Spaces, MouseScreenOwnsItsLeftAndTopEdges) {
    const std::uint32_t right = addScreen({1440, 0, 1440, 900});
    const std::uint32_t above = addScreen({0, 900, 1920, 1080});
    struct Case {
        Point pointer;
        std::optional<std::uint32_t> display;
    };
    // The pointer's y flips to 900 - y, and a screen holds its left and top edges but not its
    // right and bottom ones. So 900 becomes 0, inside the primary, 900.5 becomes -0.5, on the
    // screen above, and 0 becomes 900, just past the primary's last row.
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
