// Which windows list() manages: every drop reason, the walk, rejection stamps and their ageing,
// hung applications; and the keys, icons and focus lookups.
#include "platform/rect_dictionary.h"
#include "unit/windowsystem/bridge_fixture.h"
#include "unit/windowsystem/forwarding_services.h"

#include <algorithm>
#include <limits>

#include <gmock/gmock.h>

namespace vesk::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Checks which windows list() returns on a simulated desktop, and what it leaves behind in the
// server. A window passes the cheap tests on its window-list entry first; one not yet known then
// causes a walk of its application's accessibility windows, which either records its element and
// owner or stamps it as rejected for a while. The cases observe this through the recorded
// accessibility calls, the rejection stamps and the simulated clock, which moves only when the
// simulation moves it. The keys and icons cases call list() first, because those lookups build on
// the owners it recorded.
class Enumeration : public BridgeTest {
protected:
    static constexpr Rect usual{100, 100, 800, 600};

    /// How many times the application's "AXWindows" were read.
    int walks(ProcessId pid) {
        // The count covers the calls logged since forgetCalls() last emptied the log, so a case
        // that lists repeatedly has to clear it to see the walks of one call.
        auto calls = sim.accessibility().calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& call) {
            return call.name == ax::windows && call.element == sim::applicationElement(pid);
        }));
    }

    bool stamped(WindowNumber window) { return server().rejected().contains(window); }
};

// ---- The window-list filter ----

struct FilterCase {
    const char* name;
    /// Changes the one window before list(); self is the program's own pid.
    std::function<void(sim::SimWindow&, ProcessId self)> tweak;
    bool listed;
};

void override(sim::SimWindow& w, std::string_view key, Value value) {
    // Puts a raw value into the window's list entry. That lets a case give a key the wrong type,
    // an out-of-range number or, with an empty Value, nothing at all, which the typed fields of
    // SimWindow can't all express.
    w.listOverrides[std::string(key)] = std::move(value);
}

// Each case departs from an ordinary window in one respect, so a drop can have only that cause.
// The types matter: the layer has to be an integer, so 0.0 is dropped, while alpha is read as
// either kind of number, so both 0.0 and 0 hide a window. A missing or non-numeric alpha counts as
// visible, but a missing layer, number, owner or bounds drops the entry.
const FilterCase filterCases[] = {
    {"an ordinary window", [](sim::SimWindow&, ProcessId) {}, true},
    {"layer 3", [](sim::SimWindow& w, ProcessId) { w.layer = 3; }, false},
    {"layer 0 as a float",
     [](sim::SimWindow& w, ProcessId) { override(w, windowlist::layer, 0.0); }, false},
    {"no layer", [](sim::SimWindow& w, ProcessId) { override(w, windowlist::layer, Value()); },
     false},
    {"alpha 0", [](sim::SimWindow& w, ProcessId) { w.alpha = 0.0; }, false},
    {"alpha 0 as an integer",
     [](sim::SimWindow& w, ProcessId) { override(w, windowlist::alpha, 0); }, false},
    {"alpha 0.01", [](sim::SimWindow& w, ProcessId) { w.alpha = 0.01; }, true},
    {"no alpha", [](sim::SimWindow& w, ProcessId) { w.alpha.reset(); }, true},
    {"alpha that is not a number",
     [](sim::SimWindow& w, ProcessId) { override(w, windowlist::alpha, "opaque"); }, true},
    {"no number", [](sim::SimWindow& w, ProcessId) { override(w, windowlist::number, Value()); },
     false},
    {"negative number", [](sim::SimWindow& w, ProcessId) { override(w, windowlist::number, -5); },
     false},
    {"number beyond 32 bits",
     [](sim::SimWindow& w, ProcessId) { override(w, windowlist::number, std::int64_t{1} << 32); },
     false},
    {"no owner", [](sim::SimWindow& w, ProcessId) { override(w, windowlist::ownerPID, Value()); },
     false},
    {"owner beyond 32 bits",
     [](sim::SimWindow& w, ProcessId) {
         // The sum is made in 64 bits, giving 2147483648 without overflow, one more than a 32-bit
         // process id can hold.
         override(w, windowlist::ownerPID,
                  std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1);
     },
     false},
    {"owned by this program",
     [](sim::SimWindow& w, ProcessId self) { override(w, windowlist::ownerPID, self); }, false},
    {"no bounds", [](sim::SimWindow& w, ProcessId) { override(w, windowlist::bounds, Value()); },
     false},
    {"bounds that are not a rectangle",
     [](sim::SimWindow& w, ProcessId) { override(w, windowlist::bounds, "100,100,800,600"); },
     false},
    {"99 wide",
     [](sim::SimWindow& w, ProcessId) {
         // One point below the smallest accepted width of 100; the height is ample, so the width
         // alone decides.
         w.frame = {100, 100, 99, 600};
     },
     false},
    {"59 high",
     [](sim::SimWindow& w, ProcessId) {
         w.frame = {100, 100, 800, 59};
     },
     false},
    {"exactly 100 x 60",
     [](sim::SimWindow& w, ProcessId) {
         // Both minimums are inclusive.
         w.frame = {100, 100, 100, 60};
     },
     true},
    {"off the display",
     [](sim::SimWindow& w, ProcessId) {
         // Spans x from 2000 to 2800, wholly beyond the display's right edge at 1440.
         override(w, windowlist::bounds, rectDictionary({2000, 100, 800, 600}));
     },
     false},
    {"touching the display's right edge",
     [](sim::SimWindow& w, ProcessId) {
         // Starts exactly where the display ends, so the two share an edge but no area, which
         // isn't enough to belong to it.
         override(w, windowlist::bounds, rectDictionary({1440, 100, 800, 600}));
     },
     false},
    {"mostly below the display",
     [](sim::SimWindow& w, ProcessId) {
         // Only a strip at the top is on the display, but no other screen holds more of the
         // window, so it stays listed.
         override(w, windowlist::bounds, rectDictionary({100, 850, 800, 600}));
     },
     true},
};

TEST_F(Enumeration, FilterKeepsOnlyOrdinaryWindowsOnTheDisplay) {
    // The program's own pid is known only at run time, so the table's tweaks receive it as an
    // argument.
    const ProcessId self = sim.desktop().ownPid();
    for (const FilterCase& c : filterCases) {
        SCOPED_TRACE(c.name);
        // A fresh application for each case starts with no walks and no stamps, so nothing from
        // the previous case can leak into the counts below.
        const ProcessId pid = launch("com.example.editor");
        const WindowNumber w =
            open(pid, usual, [&](sim::SimWindow& window) { c.tweak(window, self); });

        auto listed = server().list().value();

        EXPECT_EQ(listed == std::vector<WindowNumber>{w}, c.listed);
        if (!c.listed) {
            // A dropped entry is no candidate: its application is not walked and it is not
            // stamped.
            EXPECT_EQ(walks(pid), 0);
            EXPECT_FALSE(stamped(w));
        }
        // Ending the application takes its windows away, which the next case needs because it
        // compares the whole list with its one window.
        sim.desktop().terminate(pid);
    }
}

struct ExclusionCase {
    const char* name;
    std::unordered_set<std::string> excluded;
    std::string bundle; ///< "" for an application without a bundle identifier
    bool listed;
};

// Identifiers are matched exactly, case included. An application without one can't match an
// exclusion, so its windows stay listed.
const ExclusionCase exclusionCases[] = {
    {"excluded application",
     {"com.example.mail", "com.example.editor"},
     "com.example.editor",
     false},
    {"another application excluded", {"com.example.mail"}, "com.example.editor", true},
    {"nothing excluded", {}, "com.example.editor", true},
    {"no bundle identifier", {"com.example.mail"}, "", true},
    {"case matters", {"com.example.EDITOR"}, "com.example.editor", true},
};

TEST_F(Enumeration, ExcludedApplicationsAreNeverListed) {
    for (const ExclusionCase& c : exclusionCases) {
        SCOPED_TRACE(c.name);
        const ProcessId pid = launch(c.bundle);
        const WindowNumber w = open(pid, usual);
        // The set is replaced on the same server in each pass, so list() has to consult the
        // current set rather than one taken at creation.
        server().excludedApps = c.excluded;

        EXPECT_EQ(server().list().value() == std::vector<WindowNumber>{w}, c.listed);
        sim.desktop().terminate(pid);
    }
}

TEST_F(Enumeration, CheapTestsRunBeforeTheApplicationLookup) {
    CountingWorkspace workspace(sim.workspace());
    Platform counted = sim.platform();
    // The platform is rebuilt with the counting workspace before this test first uses server(), so
    // that the lookups made by list() pass through it. The other services are handed on unchanged.
    platform.emplace(Platform{counted.accessibility, counted.windowServices, workspace,
                              counted.screens, counted.dispatch, counted.log, counted.defaults,
                              counted.ui});
    // A set that isn't empty gives list() a reason to look up bundle identifiers, and it names
    // none of the applications launched here, so no window is dropped by it.
    server().excludedApps = {"com.example.mail"};

    const ProcessId dialogs = launch("com.example.dialogs");
    const WindowNumber dialog = open(dialogs, usual, [](auto& w) { w.subrole = "AXDialog"; });
    server().list().value(); // stamps the dialog
    ASSERT_TRUE(stamped(dialog));
    // The call that stamped the dialog had to look its application up; that lookup must not count.
    // The dialog stays open, so it's present in each list() call that follows.
    workspace.lookups.clear();

    struct Cheap {
        const char* name;
        std::function<void(sim::SimWindow&)> tweak;
    };
    const Cheap cheap[] = {
        {"layer", [](auto& w) { w.layer = 8; }},
        {"alpha", [](auto& w) { w.alpha = 0.0; }},
        {"number", [](auto& w) { override(w, windowlist::number, "7"); }},
    };
    for (const Cheap& c : cheap) {
        SCOPED_TRACE(c.name);
        const ProcessId pid = launch("com.example.cheap");
        open(pid, usual, c.tweak);
        server().list().value();
        // Each tweak fails a test that needs nothing but the window-list entry, so the workspace
        // shouldn't be asked about this pid. A pid that was never looked up reads as 0.
        EXPECT_EQ(workspace.lookups[pid], 0);
        sim.desktop().terminate(pid);
    }
    // The clock isn't advanced in this test, so the stamp is still fresh and the dialog is dropped
    // on it alone.
    EXPECT_EQ(workspace.lookups[dialogs], 0) << "a rejected window needs no lookup";

    const ProcessId passing = launch("com.example.editor");
    open(passing, usual);
    // The second window makes the count below meaningful: a lookup per window would give 2.
    open(passing, usual);
    server().list().value();
    EXPECT_EQ(workspace.lookups[passing], 1) << "one lookup per application and call";
}

TEST_F(Enumeration, WindowOnTwoScreensBelongsWhereMostOfItIs) {
    addScreen({1440, 0, 1440, 900});
    struct Case {
        const char* name;
        double x;
        bool listed;
    };
    // The screens meet at x = 1440 and the window is 800 wide. At 1040 it has 400 points on each
    // side and the tie goes to the managed display; at 1041 the split is 399 to 401 and it's lost;
    // at 1039 it's 401 to 399.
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
        // The application is shared by all cases, so the window itself has to go before the next
        // one is compared with the whole list.
        sim.desktop().closeWindow(w);
    }
}

TEST_F(Enumeration, SecondaryDisplayListsItsOwnWindows) {
    const std::uint32_t right = addScreen({1440, 0, 1440, 900});
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber onPrimary = open(pid, {100, 100, 800, 600});
    const WindowNumber onRight = open(pid, {1600, 100, 800, 600});
    server().display = screenOf(right);
    EXPECT_THAT(server().list().value(), ElementsAre(onRight));
    // Switching back lists the other window at once, with no time passing. A window on another
    // display is therefore only skipped, not stamped as rejected.
    server().display = screenOf(primaryDisplay);
    EXPECT_THAT(server().list().value(), ElementsAre(onPrimary));
}

TEST_F(Enumeration, KeepsFrontToBackOrder) {
    const ProcessId a = launch("com.example.a");
    const ProcessId b = launch("com.example.b");
    // The two applications' windows are interleaved, so a list grouped by application would come
    // out in the wrong order.
    const WindowNumber back = open(a, usual);
    const WindowNumber middle = open(b, usual);
    const WindowNumber front = open(a, usual);
    EXPECT_THAT(server().list().value(), ElementsAre(front, middle, back));
    sim.desktop().raise(back);
    // All three windows are already known here, so the order has to come from the current window
    // list and not from the order in which they were recorded.
    EXPECT_THAT(server().list().value(), ElementsAre(back, front, middle));
}

TEST_F(Enumeration, AnUnreadableOrMalformedWindowListIsNoList) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber w = open(pid, usual);
    // The override replaces the whole window list, so the entry is built by hand. It leaves out
    // alpha, which counts as visible.
    Value entry = Value::Dictionary{{std::string(windowlist::layer), 0},
                                    {std::string(windowlist::number), w},
                                    {std::string(windowlist::ownerPID), pid},
                                    {std::string(windowlist::bounds), rectDictionary(usual)}};
    struct Case {
        const char* name;
        Value list;
    };
    // In the last case a good entry sits beside a bad one: a single malformed entry invalidates
    // the whole list instead of being skipped.
    const Case cases[] = {
        {"absent", Value()},
        {"a dictionary", entry},
        {"a list with one entry that is not a dictionary", Value::Array{entry, Value(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.desktop().setWindowListOverride(c.list);
        EXPECT_FALSE(server().list()) << "an unreadable list is no empty desktop";
        // The log isn't cleared between cases, so a total still at 1 after each shows that none of
        // the unreadable lists led to a walk.
        EXPECT_EQ(sim.accessibility().calls().size(), 1u) << "only the timeout at creation";
        EXPECT_THAT(server().rejected(), IsEmpty());
    }
    // The same entry on its own is accepted, which shows that the failures came from the lists
    // around it and left nothing behind that hides the window.
    sim.desktop().setWindowListOverride(Value::Array{entry});
    EXPECT_THAT(server().list().value(), ElementsAre(w));
}

// ---- The accessibility walk ----

TEST_F(Enumeration, RecordsEachNewStandardWindowOnce) {
    std::vector<std::pair<Element, ProcessId>> reported;
    server().onNewWindow = [&](const Element& e, ProcessId pid) { reported.emplace_back(e, pid); };
    const ProcessId a = launch("com.example.a");
    const ProcessId b = launch("com.example.b");
    const WindowNumber a1 = open(a, usual);
    const WindowNumber a2 = open(a, usual);
    const WindowNumber b1 = open(b, usual);

    EXPECT_THAT(server().list().value(), ElementsAre(b1, a2, a1));
    EXPECT_EQ(walks(a), 1) << "one walk per application and call";
    EXPECT_EQ(walks(b), 1);
    EXPECT_EQ(reported.size(), 3u);
    EXPECT_EQ(server().elements().at(a1), sim::windowElement(a, a1));
    EXPECT_EQ(server().owners().at(b1), b);
    // Elements and owners are recorded together, so the two maps stay the same size.
    EXPECT_EQ(server().owners().size(), server().elements().size());

    // Emptying the log separates the calls of the second list() from those of the first.
    forgetCalls();
    EXPECT_THAT(server().list().value(), ElementsAre(b1, a2, a1));
    EXPECT_THAT(sim.accessibility().calls(), IsEmpty()) << "known windows cost no AX call";
    EXPECT_EQ(reported.size(), 3u);

    const WindowNumber a3 = open(a, usual);
    EXPECT_THAT(server().list().value(), ElementsAre(a3, b1, a2, a1));
    // One more walk of the first application finds all three of its windows, yet only the new one
    // is reported, since the other two are already recorded.
    EXPECT_EQ(walks(a), 1);
    EXPECT_EQ(walks(b), 0) << "only applications with an unknown candidate are walked";
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported.back(), std::make_pair(sim::windowElement(a, a3), a));
}

TEST_F(Enumeration, WindowsThatAreNotStandardAreStamped) {
    struct Case {
        const char* name;
        std::function<void(sim::SimWindow&)> tweak;
    };
    const Case cases[] = {
        {"dialog", [](auto& w) { w.subrole = std::string(ax::dialog); }},
        {"sheet", [](auto& w) { w.subrole = std::string(ax::sheet); }},
        {"unreadable subrole", [](auto& w) { w.subrole.reset(); }},
        {"missing from the application's windows", [](auto& w) { w.inAccessibilityList = false; }},
        {"element without a window number", [](auto& w) { w.numberReadable = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessId pid = launch("com.example.editor");
        // A standard window of the same application is listed in each case, so the walk is known
        // to have succeeded and only the odd window is turned away.
        const WindowNumber standard = open(pid, usual);
        const WindowNumber odd = open(pid, usual, c.tweak);
        bool reportedOdd = false;
        // The hook is set again in each pass because it captures that pass's reportedOdd and odd
        // by reference.
        server().onNewWindow = [&](const Element& e, ProcessId) {
            // Compares the element's own id rather than its window number read through
            // accessibility, which one of the cases makes unreadable.
            reportedOdd = reportedOdd || e.id == odd;
        };

        EXPECT_THAT(server().list().value(), ElementsAre(standard));
        EXPECT_TRUE(stamped(odd));
        // The stamp is the simulated time of the call that rejected the window, and its age is
        // counted from there.
        EXPECT_EQ(server().rejected().at(odd), sim.now());
        EXPECT_FALSE(reportedOdd);
        sim.desktop().terminate(pid);
    }
}

TEST_F(Enumeration, RejectionHidesAWindowForMoreThanThreeSeconds) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber dialog = open(pid, usual, [](auto& w) { w.subrole = "AXDialog"; });
    ASSERT_THAT(server().list().value(), IsEmpty());
    const double stampedAt = server().rejected().at(dialog);

    struct Step {
        double at; ///< seconds after the stamp
        bool walked;
    };
    // Binary fractions, so that "exactly 3.0 s" is exact on the clock.
    const Step steps[] = {{0.5, false}, {2.75, false}, {3.0, false}, {3.0 + 1.0 / 1024, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        // advance() takes a duration, so the target time is turned into a difference: going from
        // 0.5 to 2.75 seconds advances the clock by 2.25.
        sim.advance(stampedAt + step.at - sim.now());
        forgetCalls();
        EXPECT_THAT(server().list().value(), IsEmpty());
        // At exactly 3.0 seconds the stamp still hides the window; only beyond that is the
        // application walked again. The calls in between must not renew the stamp, or the last
        // step would find it too young.
        EXPECT_EQ(walks(pid), step.walked ? 1 : 0);
    }
    EXPECT_EQ(server().rejected().at(dialog), sim.now()) << "stamped again";

    // Its subrole changes: picked up once the new stamp has aged.
    sim.desktop().editWindow(dialog, [](auto& w) { w.subrole = std::string(ax::standardWindow); });
    // The last step stamped the dialog anew, so another full 3 seconds have to pass first,
    // although the window is already a standard one by then.
    sim.advance(3.0);
    EXPECT_THAT(server().list().value(), IsEmpty());
    sim.advance(1.0 / 1024);
    EXPECT_THAT(server().list().value(), ElementsAre(dialog));
}

TEST_F(Enumeration, HungApplicationIsNeitherListedNorStampedUntilItAnswers) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber w = open(pid, usual);
    sim.desktop().setHung(pid, true);

    const double before = sim.now();
    EXPECT_THAT(server().list().value(), IsEmpty());
    // Waiting for a hung application costs simulated time, so the clock shows that list() waited
    // for one timeout and didn't go on to further reads.
    EXPECT_NEAR(sim.now() - before, 0.3, 1e-9) << "the walk gave up after the 0.3 s timeout";
    // A walk that failed says nothing about the window. A stamp here would keep it hidden for more
    // than three seconds after the application recovers.
    EXPECT_FALSE(stamped(w));

    forgetCalls();
    EXPECT_THAT(server().list().value(), IsEmpty());
    EXPECT_EQ(walks(pid), 1) << "tried again on the next call";

    sim.desktop().setHung(pid, false);
    // Listed on the very next call, without advancing the clock, which works only because the
    // failed walks left no stamp.
    EXPECT_THAT(server().list().value(), ElementsAre(w));
}

TEST_F(Enumeration, MalformedWindowsOfAnApplicationAreNeitherListedNorStamped) {
    InterposedAccessibility interposed(sim.accessibility());
    // The platform is rebuilt around the interposed accessibility before this test first uses
    // server(), so that the answers set below reach list().
    Platform base = sim.platform();
    platform.emplace(Platform{interposed, base.windowServices, base.workspace, base.screens,
                              base.dispatch, base.log, base.defaults, base.ui});
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber w = open(pid, usual);
    struct Case {
        const char* name;
        Value windows;
    };
    // The last case holds the right element for the window next to a number; the whole answer
    // still counts as failed, and the good element isn't used.
    const Case cases[] = {
        {"not a list", Value("windows")},
        {"no value", Value()},
        {"a list with something else than an element",
         Value::Array{Value(sim::windowElement(pid, w)), Value(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        interposed.answeredReads = {{std::string(ax::windows), c.windows}};
        EXPECT_THAT(server().list().value(), IsEmpty());
        EXPECT_FALSE(stamped(w)) << "the walk failed, so it is tried again";
    }
    // Without prepared answers the reads reach the simulation again, and the window is listed at
    // once because no failed walk stamped it.
    interposed.answeredReads.clear();
    EXPECT_THAT(server().list().value(), ElementsAre(w));
}

TEST_F(Enumeration, WindowOfAnApplicationThatIsGoneIsNotStamped) {
    const ProcessId pid = launch("com.example.editor");
    const WindowNumber w = open(pid, usual);
    // The window list still shows a window whose owner no longer answers as an application.
    sim.desktop().editWindow(w, [](auto& window) { override(window, windowlist::ownerPID, 4242); });
    EXPECT_THAT(server().list().value(), IsEmpty());
    // The entry passes the tests on its own values, but no application was launched with pid 4242,
    // so there's nothing to walk and no verdict to remember.
    EXPECT_FALSE(stamped(w));
}

// ---- Keys, icons, focus ----

TEST_F(Enumeration, KeysNameWindowsByApplicationAndTitle) {
    const ProcessId editor = launch("com.example.editor");
    const ProcessId anonymous = launch("");
    const WindowNumber titled = open(editor, usual, [](auto& w) { w.title = "Notes"; });
    const WindowNumber untitled = open(editor, usual, [](auto& w) { w.title.reset(); });
    const WindowNumber empty = open(editor, usual, [](auto& w) { w.title = ""; });
    const WindowNumber noBundle = open(anonymous, usual);
    const WindowNumber closing = open(editor, usual, [](auto& w) { w.title = "Draft"; });
    // The window about to close has to be recorded while it's open; closing it afterwards leaves
    // its owner known and its title unreadable.
    server().list().value();
    sim.desktop().closeWindow(closing);

    // Seven numbers give four keys: the repeated one merges with its first mention, and the
    // unknown number and the window without a bundle identifier are left out. Missing, empty and
    // unreadable titles all become an empty title.
    auto keys = server().keys({titled, untitled, empty, noBundle, closing, 12345, titled});

    EXPECT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys.at(titled), (WindowKey{"com.example.editor", "Notes"}));
    EXPECT_EQ(keys.at(untitled), (WindowKey{"com.example.editor", ""}));
    EXPECT_EQ(keys.at(empty), (WindowKey{"com.example.editor", ""}));
    EXPECT_EQ(keys.at(closing), (WindowKey{"com.example.editor", ""}))
        << "a closed window still has an owner, but no readable title";
    EXPECT_FALSE(keys.contains(noBundle));
    EXPECT_FALSE(keys.contains(12345));

    sim.desktop().terminate(editor);
    EXPECT_THAT(server().keys({titled}), IsEmpty()) << "its application is gone";
}

TEST_F(Enumeration, IconsComeOnePerWindow) {
    const ProcessId a = launch("com.example.a");
    const ProcessId b = launch("com.example.b");
    const WindowNumber wa = open(a, usual);
    const WindowNumber wb = open(b, usual);
    server().list().value();
    // The application ends after its window was recorded, so the owner is still known but no
    // longer has an icon to give.
    sim.desktop().terminate(b);

    auto icons = server().icons({wa, 999, wb, wa});

    // Results match the request by position, unlike keys(): an unknown window or a vanished
    // application leaves an empty place, and a repeated window gets its icon twice. The
    // simulation's icons carry the pid, which tells them apart.
    EXPECT_THAT(icons, ElementsAre(Image{static_cast<std::uint64_t>(a)}, std::nullopt, std::nullopt,
                                   Image{static_cast<std::uint64_t>(a)}));
    EXPECT_THAT(server().icons({}), IsEmpty());
}

TEST_F(Enumeration, FocusedWindowOfAnApplicationOrTheFrontmostOne) {
    const ProcessId a = launch("com.example.a");
    const ProcessId b = launch("com.example.b");
    const ProcessId windowless = launch("com.example.c");
    const WindowNumber a1 = open(a, usual);
    const WindowNumber a2 = open(a, usual);
    const WindowNumber b1 = open(b, usual);
    // Focusing both windows of one application in turn shows that the latest one is reported. No
    // list() call comes before, so the lookup doesn't depend on recorded windows.
    sim.desktop().focus(a2);
    sim.desktop().focus(a1);

    EXPECT_EQ(server().focusedWindow(), a1) << "a is frontmost after the click";
    // Asking about a given application works while another one is frontmost.
    EXPECT_EQ(server().focusedWindow(b), b1);
    EXPECT_EQ(server().focusedWindow(windowless), std::nullopt);
    EXPECT_EQ(server().focusedWindow(4242), std::nullopt);
    sim.desktop().activate(b);
    EXPECT_EQ(server().focusedWindow(), b1);
    sim.desktop().setHung(b, true);
    // The frontmost application doesn't answer, so the result is empty; it doesn't fall back to
    // the other application's window.
    EXPECT_EQ(server().focusedWindow(), std::nullopt);
}

TEST_F(Enumeration, NoFrontmostApplicationNoFocusedWindow) {
    const ProcessId a = launch("com.example.a");
    open(a, usual);
    // Guards the premise: opening a window in the simulation doesn't by itself make its
    // application frontmost.
    ASSERT_EQ(sim.desktop().frontmost(), std::nullopt);
    EXPECT_EQ(server().focusedWindow(), std::nullopt);
}

} // namespace
} // namespace vesk::test
