// Which windows list() manages: every drop reason, the recording of new windows, rejection
// stamps and their ageing, a stalled server, which windows show themselves; and the keys,
// icons and focus lookups.
#include "unit/windowsystem/bridge_fixture.h"
#include "unit/windowsystem/forwarding_services.h"

#include <limits>

#include <gmock/gmock.h>

namespace vesk::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Tests here open simulated windows, call list() and then look at three things: the numbers
// returned, owners() for what was recorded, and rejected() for what was stamped. Together these
// separate the possible fates of a window: listed and recorded, dropped without a trace, or
// stamped and hidden for a while.
class Enumeration : public BridgeTest {
protected:
    // Lies wholly inside the 1440 x 900 primary display and well above the minimum size, so a case
    // built on it differs from an ordinary window just by what it changes.
    static constexpr Rect usual{100, 100, 800, 600};

    // A stamp is an entry in rejected(), which maps a window to the time it was turned away.
    bool stamped(WindowNumber window) { return server().rejected().contains(window); }

    /// Runs the server over an InterposedWindowSystem; call before the server is made.
    void interpose() {
        // Owned by the fixture so that tests can read its counters after list() returns.
        interposed = std::make_unique<InterposedWindowSystem>(sim.windowSystem());
        Platform base = sim.platform();
        // Just the window system is swapped. The other services stay those of the simulation, so
        // windows opened through sim still reach the server.
        platform.emplace(Platform{*interposed, base.spaces, base.workspace, base.screens,
                                  base.dispatch, base.log, base.defaults, base.ui});
    }

    std::unique_ptr<InterposedWindowSystem> interposed;
};

// ---- The filter ----

struct FilterCase {
    const char* name;
    /// Changes the one window before list(); self is the program's own pid.
    std::function<void(sim::SimWindow&, ProcessId self)> tweak;
    // Stands for the recording too: a listed window must appear in owners(), a dropped one must
    // not.
    bool listed;
};

// Each entry changes one property of an otherwise ordinary window, so a failure points at one
// rule. Limits come in pairs on both sides of the boundary, such as 99 against 100 wide, and
// opacity 0 against 0.01.
const FilterCase filterCases[] = {
    {"an ordinary window", [](sim::SimWindow&, ProcessId) {}, true},
    {"a dock", [](sim::SimWindow& w, ProcessId) { w.kind = WindowKind::dock; }, false},
    {"the desktop", [](sim::SimWindow& w, ProcessId) { w.kind = WindowKind::desktop; }, false},
    {"an overlay", [](sim::SimWindow& w, ProcessId) { w.kind = WindowKind::overlay; }, false},
    {"opacity 0", [](sim::SimWindow& w, ProcessId) { w.opacity = 0; }, false},
    {"opacity 0.01", [](sim::SimWindow& w, ProcessId) { w.opacity = 0.01; }, true},
    {"opacity not a number",
     [](sim::SimWindow& w, ProcessId) { w.opacity = std::numeric_limits<double>::quiet_NaN(); },
     false},
    {"no process", [](sim::SimWindow& w, ProcessId) { w.owner = 0; }, false},
    {"owned by this program", [](sim::SimWindow& w, ProcessId self) { w.owner = self; }, false},
    {"99 wide",
     [](sim::SimWindow& w, ProcessId) {
         // One point under the minimum width of 100; the height is fine.
         w.frame = {100, 100, 99, 600};
     },
     false},
    {"59 high",
     [](sim::SimWindow& w, ProcessId) {
         // One point under the minimum height of 60; the width is fine.
         w.frame = {100, 100, 800, 59};
     },
     false},
    {"exactly 100 x 60",
     [](sim::SimWindow& w, ProcessId) {
         // Both minimums at once: the limits themselves are accepted.
         w.frame = {100, 100, 100, 60};
     },
     true},
    {"a frame that is not a number",
     [](sim::SimWindow& w, ProcessId) { w.frame.width = std::numeric_limits<double>::quiet_NaN(); },
     false},
    {"an infinite frame",
     [](sim::SimWindow& w, ProcessId) { w.frame.height = std::numeric_limits<double>::infinity(); },
     false},
    {"off the display",
     [](sim::SimWindow& w, ProcessId) {
         // Starts 560 points beyond the right edge at x = 1440.
         w.frame = {2000, 100, 800, 600};
     },
     false},
    {"touching the display's right edge",
     [](sim::SimWindow& w, ProcessId) {
         // The window's left edge is the display's right edge. They share a line but no area, and
         // that does not count as being on the display.
         w.frame = {1440, 100, 800, 600};
     },
     false},
    {"mostly below the display",
     [](sim::SimWindow& w, ProcessId) {
         // The display ends at y = 900, so 50 of the 600 points of height remain on it. With no
         // other screen to claim the window, a small part is enough.
         w.frame = {100, 850, 800, 600};
     },
     true},
    {"parked in the corner",
     [](sim::SimWindow& w, ProcessId) {
         // One point by one point is left on the display, from (1439, 899) to (1440, 900), and
         // that still counts.
         w.frame = {1439, 899, 800, 600};
         // Sets the park position to the current frame, so the window stands for one that sits
         // where it was parked.
         w.parkedFrame = w.frame;
     },
     true},
};

// One server lives through all rounds, so each round must leave the desktop without its window, or
// the next comparison with a list of one would fail.
TEST_F(Enumeration, FilterKeepsOnlyOrdinaryWindowsOnTheDisplay) {
    // The table is built before any simulation exists, so its lambdas cannot know this pid and get
    // it as an argument.
    const ProcessId self = sim.desktop().ownPid();
    for (const FilterCase& c : filterCases) {
        SCOPED_TRACE(c.name);
        const ProcessId pid = launch("com.example.editor");
        const WindowNumber w =
            open(pid, usual, [&](sim::SimWindow& window) { c.tweak(window, self); });

        // value() throws when list() has no answer, so a failed read cannot pass for a dropped
        // window.
        auto listed = server().list().value();

        EXPECT_EQ(listed == std::vector<WindowNumber>{w}, c.listed);
        // A dropped window is never recorded nor stamped.
        EXPECT_EQ(server().owners().contains(w), c.listed);
        // Stamps belong to kinds such as dialogs, tested further down; the drops in this table
        // leave none.
        EXPECT_FALSE(stamped(w));
        // Two cases give the window another owner, so ending pid need not take it along. Closing
        // it as well empties the desktop for the next round.
        sim.desktop().terminate(pid);
        sim.desktop().closeWindow(w);
    }
}

// A number of 0 means the window cannot be addressed later, so it must not enter the list or
// either record.
TEST_F(Enumeration, AWindowWithoutAnIdIsDropped) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber w = open(pid, usual);
    // The window system hands over a window it has no number for.
    struct NoId : InterposedWindowSystem {
        using InterposedWindowSystem::InterposedWindowSystem;
        std::optional<std::vector<WindowInfo>> windows() override {
            auto snapshot = InterposedWindowSystem::windows();
            // Dereferenced without a check: the server is not stalled in this test, so there is a
            // snapshot.
            for (WindowInfo& info : *snapshot) {
                info.id = 0;
            }
            return snapshot;
        }
    } noId(sim.windowSystem());
    Platform base = sim.platform();
    // Must precede the first server() call, as the server works on the platform it is made with.
    platform.emplace(Platform{noId, base.spaces, base.workspace, base.screens, base.dispatch,
                              base.log, base.defaults, base.ui});
    EXPECT_THAT(server().list().value(), IsEmpty());
    EXPECT_THAT(server().owners(), IsEmpty());
    // 0 is the number the server was shown and w the one the desktop knows; neither may be
    // stamped.
    EXPECT_FALSE(stamped(0));
    EXPECT_FALSE(stamped(w));
}

struct ExclusionCase {
    const char* name;
    std::unordered_set<std::string> excluded;
    std::string appId; ///< "" for an application without an id
    bool listed;
};

// Identifiers must match exactly, including case. An empty string in the set does not exclude
// applications that have no identifier, as the fourth case shows.
const ExclusionCase exclusionCases[] = {
    {"excluded application",
     {"com.example.mail", "com.example.editor"},
     "com.example.editor",
     false},
    {"another application excluded", {"com.example.mail"}, "com.example.editor", true},
    {"nothing excluded", {}, "com.example.editor", true},
    {"no application id", {"com.example.mail", ""}, "", true},
    {"case matters", {"com.example.EDITOR"}, "com.example.editor", true},
};

TEST_F(Enumeration, ExcludedApplicationsAreNeverListed) {
    for (const ExclusionCase& c : exclusionCases) {
        SCOPED_TRACE(c.name);
        const ProcessId pid = launch(c.appId);
        const WindowNumber w = open(pid, usual);
        // Replaced while the same server keeps running: list() goes by the set as it stands at the
        // call.
        server().excludedApps = c.excluded;

        EXPECT_EQ(server().list().value() == std::vector<WindowNumber>{w}, c.listed);
        // Ending the application also clears its window away, which the next round's list of one
        // relies on.
        sim.desktop().terminate(pid);
    }
}

TEST_F(Enumeration, WindowOnTwoScreensBelongsWhereMostOfItIs) {
    // Adjoins the primary on the right, so x = 1440 is the line the windows below straddle.
    addScreen({1440, 0, 1440, 900});
    struct Case {
        const char* name;
        double x;
        bool listed;
    };
    // The window is 800 wide. At x = 1040 it has 400 points on each side of 1440, and the tie goes
    // to the managed display. At 1041 it is 399 against 401 and the window belongs to the other
    // screen; at 1039 it is 401 against 399.
    const Case cases[] = {
        {"equal halves stay on the display", 1040, true},
        {"one point more on the other screen", 1041, false},
        {"one point more on the display", 1039, true},
    };
    const ProcessId pid = launch("com.example.editor");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber w = open(pid, {c.x, 100, 800, 600});
        EXPECT_EQ(server().list().value() == std::vector<WindowNumber>{w}, c.listed);
        sim.desktop().closeWindow(w);
    }
}

TEST_F(Enumeration, SecondaryDisplayListsItsOwnWindows) {
    const std::uint32_t right = addScreen({1440, 0, 1440, 900});
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber onPrimary = open(pid, {100, 100, 800, 600});
    // Spans x = 1600 to 2400, wholly within the right screen's 1440 to 2880.
    const WindowNumber onRight = open(pid, {1600, 100, 800, 600});
    // The display can be changed between calls; the next list() covers the new one and no longer
    // holds the primary's window.
    server().display = screenOf(right);
    EXPECT_THAT(server().list().value(), ElementsAre(onRight));
    server().display = screenOf(primaryDisplay);
    EXPECT_THAT(server().list().value(), ElementsAre(onPrimary));
}

TEST_F(Enumeration, AListedWindowShowsItselfWithMoreThanAHundredSquarePointsOnScreen) {
    struct Case {
        const char* name;
        Rect frame;
        bool iconifiedPark;
        bool showing;
    };
    // The area left on screen decides. At (1430, 890) it is 10 x 10 = 100, which is not more than
    // a hundred, so the window does not show itself. At (1340, 800) it is 100 x 100 = 10,000. Both
    // windows are listed all the same.
    const Case cases[] = {
        {"on screen", usual, false, true},
        {"parked in the corner, one point left", {1439, 899, 800, 600}, false, false},
        {"ten by ten points left", {1430, 890, 800, 600}, false, false},
        {"pulled back a hundred by a hundred", {1340, 800, 800, 600}, false, true},
        {"an iconified park listed where it was parked", usual, true, false},
    };
    const ProcessId pid = launch("com.example.editor");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowNumber w = open(pid, c.frame);
        if (c.iconifiedPark) {
            // An iconified park keeps its full frame on screen but is minimized, so its area alone
            // would wrongly say that it shows.
            sim.desktop().editWindow(w, [&](sim::SimWindow& window) {
                window.parkedFrame = c.frame;
                window.states.minimized = true;
            });
        }
        // Listed first, as the two questions below are about a window the server has listed; if
        // this fails they mean nothing.
        ASSERT_THAT(server().list().value(), ElementsAre(w));
        EXPECT_EQ(server().showsOnScreen(w), c.showing);
        EXPECT_EQ(server().isMinimized(w), c.iconifiedPark);
        sim.desktop().closeWindow(w);
    }
}

TEST_F(Enumeration, KeepsFrontToBackOrder) {
    const ProcessId a = launch("com.example.a");
    const ProcessId b = launch("com.example.b");
    const WindowNumber back = open(a, usual);
    const WindowNumber middle = open(b, usual);
    const WindowNumber front = open(a, usual);
    // A newly opened window goes on top, so the list runs from the last opened to the first.
    EXPECT_THAT(server().list().value(), ElementsAre(front, middle, back));
    // Raising moves one window to the front; the other two keep their order between them.
    sim.desktop().raise(back);
    EXPECT_THAT(server().list().value(), ElementsAre(back, front, middle));
}

TEST_F(Enumeration, AStalledServerIsNoList) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber w = open(pid, usual);
    // A window that a working read would stamp, so the empty rejected() below shows that the
    // failed read judged nothing.
    const WindowNumber dialog =
        open(pid, usual, [](auto& window) { window.kind = WindowKind::dialog; });
    windowManager([](sim::SimWindowManager& wm) { wm.stalled = true; });

    // Simulated time, so the wait can be measured to within rounding.
    const double before = sim.now();
    EXPECT_EQ(server().list(), std::nullopt) << "an unreadable list is no empty desktop";
    EXPECT_NEAR(sim.now() - before, 0.3, 1e-9) << "the read gave up after the 0.3 s timeout";
    EXPECT_THAT(server().owners(), IsEmpty());
    EXPECT_THAT(server().rejected(), IsEmpty());

    windowManager([](sim::SimWindowManager& wm) { wm.stalled = false; });
    // The same server recovers without help: the first good read lists the window and stamps the
    // dialog.
    EXPECT_THAT(server().list().value(), ElementsAre(w));
    EXPECT_TRUE(stamped(dialog));
}

TEST_F(Enumeration, AWindowOfAnApplicationThatDoesNotAnswerIsListed) {
    // The window system tells about the window without asking its application.
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber w = open(pid, usual);
    // Hangs the application alone. The server still answers, unlike in the stalled case above.
    sim.desktop().setHung(pid, true);
    EXPECT_THAT(server().list().value(), ElementsAre(w));
    EXPECT_FALSE(stamped(w));
}

// ---- Recording ----

TEST_F(Enumeration, RecordsEachNewOrdinaryWindowOnce) {
    // Comes before any use of server(), so that the counters see each of its reads.
    interpose();
    std::vector<std::pair<WindowNumber, ProcessId>> reported;
    server().onNewWindow = [&](WindowNumber w, ProcessId pid) { reported.emplace_back(w, pid); };
    const ProcessId a = launch("com.example.a");
    const ProcessId b = launch("com.example.b");
    const WindowNumber a1 = open(a, usual);
    const WindowNumber a2 = open(a, usual);
    const WindowNumber b1 = open(b, usual);

    EXPECT_THAT(server().list().value(), ElementsAre(b1, a2, a1));
    // snapshots counts windows() calls and lookups counts window() calls. One and zero mean that
    // pid and kind came with the list itself.
    EXPECT_EQ(interposed->snapshots, 1) << "new windows are taken from the snapshot alone";
    EXPECT_EQ(interposed->lookups, 0);
    // Reports follow the order of the list, front to back, not the order of opening.
    EXPECT_EQ(reported,
              (std::vector<std::pair<WindowNumber, ProcessId>>{{b1, b}, {a2, a}, {a1, a}}));
    EXPECT_EQ(server().owners().at(b1), b);
    EXPECT_EQ(server().owners().size(), 3u);

    // Reset so that the second call is counted by itself.
    interposed->snapshots = 0;
    interposed->lookups = 0;
    EXPECT_THAT(server().list().value(), ElementsAre(b1, a2, a1));
    EXPECT_EQ(interposed->snapshots, 1) << "one snapshot per call";
    EXPECT_EQ(interposed->lookups, 0) << "and nothing else";
    // Still three: windows already in owners() are not reported again.
    EXPECT_EQ(reported.size(), 3u);

    // A single newcomer among known windows must give a single report.
    const WindowNumber a3 = open(a, usual);
    EXPECT_THAT(server().list().value(), ElementsAre(a3, b1, a2, a1));
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported.back(), std::make_pair(a3, a));
}

TEST_F(Enumeration, OtherKindsOfWindowsAreStamped) {
    for (WindowKind kind : {WindowKind::dialog, WindowKind::utility}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const ProcessId pid = launch("com.example.editor");
        // An ordinary window of the same application shows that the rejection falls on the window,
        // not on its owner.
        const WindowNumber ordinary = open(pid, usual);
        const WindowNumber odd = open(pid, usual, [&](auto& w) { w.kind = kind; });
        bool reportedOdd = false;
        // Replaced in each round, since it refers to that round's locals. The flag stays true once
        // set, whatever is reported afterwards.
        server().onNewWindow = [&](WindowNumber w, ProcessId) {
            reportedOdd = reportedOdd || w == odd;
        };

        EXPECT_THAT(server().list().value(), ElementsAre(ordinary));
        EXPECT_TRUE(stamped(odd));
        // The stamp holds the time of the list() call; the clock has not moved since.
        EXPECT_EQ(server().rejected().at(odd), sim.now());
        EXPECT_FALSE(reportedOdd);
        sim.desktop().terminate(pid);
    }
}

TEST_F(Enumeration, RejectionHidesAWindowForMoreThanThreeSeconds) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber dialog = open(pid, usual, [](auto& w) { w.kind = WindowKind::dialog; });
    ASSERT_THAT(server().list().value(), IsEmpty());
    // The reference point for the steps below, which are measured from the stamp and not from one
    // another.
    const double stampedAt = server().rejected().at(dialog);

    struct Step {
        double at; ///< seconds after the stamp
        bool stampedAgain;
    };
    // Binary fractions, so that "exactly 3.0 s" is exact on the clock.
    const Step steps[] = {{0.5, false}, {2.75, false}, {3.0, false}, {3.0 + 1.0 / 1024, true}};
    // At exactly 3.0 s the old stamp still holds. 1/1024 s later it has aged out, the window is
    // judged again, is still a dialog and gets a new stamp.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        // Advances by what is still missing, so rounding does not add up over the steps.
        sim.advance(stampedAt + step.at - sim.now());
        EXPECT_THAT(server().list().value(), IsEmpty());
        EXPECT_EQ(server().rejected().at(dialog), step.stampedAgain ? sim.now() : stampedAt);
    }

    // It becomes an ordinary window: picked up once the new stamp has aged.
    sim.desktop().editWindow(dialog, [](auto& w) { w.kind = WindowKind::normal; });
    // The new stamp dates from the last step, so its three seconds start there. Exactly 3.0 s is
    // again too early, although the window is ordinary by now.
    sim.advance(3.0);
    EXPECT_THAT(server().list().value(), IsEmpty());
    sim.advance(1.0 / 1024);
    EXPECT_THAT(server().list().value(), ElementsAre(dialog));
}

// ---- Keys, icons, focus ----

TEST_F(Enumeration, KeysNameWindowsByApplicationAndTitle) {
    const ProcessId editor = launch("com.example.editor");
    const ProcessId anonymous = launch("");
    const WindowNumber titled = open(editor, usual, [](auto& w) { w.title = "Notes"; });
    const WindowNumber untitled = open(editor, usual, [](auto& w) { w.title = ""; });
    const WindowNumber noId = open(anonymous, usual);
    const WindowNumber closing = open(editor, usual, [](auto& w) { w.title = "Draft"; });
    const WindowNumber dialog = open(editor, usual, [](auto& w) { w.kind = WindowKind::dialog; });
    // Records the windows with their titles; the keys of the closed window and of the stalled
    // server below come from this listing.
    server().list().value();
    // Changed after the listing, so an answer from the record would show the old title.
    sim.desktop().editWindow(titled, [](auto& w) { w.title = "Notes (edited)"; });
    sim.desktop().closeWindow(closing);

    // titled is asked for twice and 12345 is no window. The result is a map, so the repeat adds no
    // entry and three keys remain.
    auto keys = server().keys({titled, untitled, noId, closing, dialog, 12345, titled});

    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.at(titled), (WindowKey{"com.example.editor", "Notes (edited)"}))
        << "the title as it is now";
    // An empty title still makes a key; a missing application id does not.
    EXPECT_EQ(keys.at(untitled), (WindowKey{"com.example.editor", ""}));
    EXPECT_EQ(keys.at(closing), (WindowKey{"com.example.editor", "Draft"}))
        << "a window that is gone keeps the key it was last listed with";
    EXPECT_FALSE(keys.contains(noId)) << "no application id, no key";
    EXPECT_FALSE(keys.contains(dialog)) << "not a managed window";
    EXPECT_FALSE(keys.contains(12345));

    // A stalled server: the keys of the last listing.
    windowManager([](sim::SimWindowManager& wm) { wm.stalled = true; });
    // Gives "Notes" although the call above read "Notes (edited)": keys() does not write newer
    // titles back into the record.
    EXPECT_EQ(server().keys({titled}).at(titled), (WindowKey{"com.example.editor", "Notes"}));
    windowManager([](sim::SimWindowManager& wm) { wm.stalled = false; });

    // Compare the closed window above, which kept its key: here the owner itself is gone, and the
    // recorded key is withheld.
    sim.desktop().terminate(editor);
    EXPECT_THAT(server().keys({titled}), IsEmpty()) << "its application is gone";
}

TEST_F(Enumeration, IconsComeOnePerWindow) {
    const ProcessId a = launch("com.example.a");
    const ProcessId b = launch("com.example.b");
    const WindowNumber wa = open(a, usual);
    const WindowNumber wb = open(b, usual);
    server().list().value();
    sim.desktop().terminate(b);

    // Asks for a known window twice, an unknown number, and a window whose application has ended.
    auto icons = server().icons({wa, 999, wb, wa});

    // The answer has one place per request, in the order asked, so callers can match by index.
    // Where there is no icon the place stays empty instead of being left out. The simulation's
    // icon carries the pid.
    EXPECT_THAT(icons, ElementsAre(Image{static_cast<std::uint64_t>(a)}, std::nullopt, std::nullopt,
                                   Image{static_cast<std::uint64_t>(a)}));
    EXPECT_THAT(server().icons({}), IsEmpty());
}

TEST_F(Enumeration, FocusedWindowIsTheOneWithTheKeyboardFocus) {
    const ProcessId a = launch("com.example.a");
    const ProcessId b = launch("com.example.b");
    const WindowNumber a1 = open(a, usual);
    const WindowNumber a2 = open(a, usual);
    open(b, usual);
    // Opening windows gives none of them the focus.
    EXPECT_EQ(server().focusedWindow(), std::nullopt) << "no application is active";
    // Both windows of a have now had the focus in turn; the answer must be the later one, a1.
    sim.desktop().focus(a2);
    sim.desktop().focus(a1);

    EXPECT_EQ(server().focusedWindow(), a1);
    // With a pid the question is whether that application holds the focus, so b has no answer
    // although it has a window.
    EXPECT_EQ(server().focusedWindow(a), a1);
    EXPECT_EQ(server().focusedWindow(b), std::nullopt) << "a background application has none";
    EXPECT_EQ(server().focusedWindow(4242), std::nullopt);
    windowManager([](sim::SimWindowManager& wm) { wm.stalled = true; });
    // A server that does not answer looks the same as no focus at all.
    EXPECT_EQ(server().focusedWindow(), std::nullopt);
}

} // namespace
} // namespace vesk::test
