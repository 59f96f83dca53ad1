// The window list of a real X server: order, owners, frames, layers and opacity.
#include "linux/backend_fixture.h"
#include "platform/ax_names.h"
#include "platform/rect_dictionary.h"

#include <unistd.h>

namespace vesk::test {
namespace {

// Reads the backend's window list while real clients are open and compares its entries with what
// the test knows of them: process, stacking order, outer frame, layer and opacity. Each test opens
// its windows first, takes one list with the options below, and looks entries up by window number.
// The list is a snapshot, so a window opened or closed later needs a new call. The suite runs once
// for each entry of allWindowManagers.
constexpr std::uint32_t onScreen =
    windowlist::optionOnScreenOnly | windowlist::optionExcludeDesktopElements;

// Returns a pointer into list, so the list must outlive it; nullptr means that no entry has this
// number. The list must already be an array, since asArray() is dereferenced unchecked.
const Value* entryOf(const Value& list, std::uint32_t window) {
    for (const Value& entry : *list.asArray()) {
        if (entry.member(windowlist::number).asUInt32() == window) {
            return &entry;
        }
    }
    return nullptr;
}

// Position in the front-to-back list, so a smaller index is nearer the front. The result is signed
// to leave room for -1, which means not listed.
std::ptrdiff_t indexOf(const Value& list, std::uint32_t window) {
    const auto& array = *list.asArray();
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (array[i].member(windowlist::number).asUInt32() == window) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

using WindowListTest = BackendTest;

TEST_P(WindowListTest, ListsRealApplicationsFrontToBackWithOwnersAndOuterFrames) {
    // xclock takes no focus: started second, it would be in front only until fluxbox raises
    // the focused xterm (a moment later). Started first, it stays behind the newer xterm.
    App xclock = app({"xclock", "-geometry", "200x200+700+100"});
    App xterm = app({"xterm", "-geometry", "80x24+40+60"});
    ASSERT_NE(xterm.window, 0u);
    ASSERT_NE(xclock.window, 0u);

    Value list = backend->platform().windowServices.windowList(onScreen, windowlist::nullWindow);
    ASSERT_TRUE(list.isArray());
    std::ptrdiff_t term = indexOf(list, xterm.window);
    std::ptrdiff_t clock = indexOf(list, xclock.window);
    ASSERT_GE(term, 0);
    ASSERT_GE(clock, 0);
    EXPECT_LT(term, clock) << "the newer window is in front; the server stacks front to back: "
                           << testing::PrintToString(
                                  probe->frontToBack({xterm.window, xclock.window}))
                           << " (xterm " << xterm.window << ", xclock " << xclock.window << ")";

    // entryOf() can be dereferenced here because both indices were asserted to be at least 0
    // above.
    for (const App* a : {&xterm, &xclock}) {
        const Value& entry = *entryOf(list, a->window);
        EXPECT_EQ(entry.member(windowlist::layer).asInteger(), 0);
        EXPECT_EQ(entry.member(windowlist::ownerPID).asInt32(), a->process->pid());
        // A window that sets no opacity gets no alpha entry at all, rather than 1.0.
        EXPECT_TRUE(entry.member(windowlist::alpha).isAbsent());
        EXPECT_EQ(rectFromDictionary(entry.member(windowlist::bounds)), probe->frame(a->window));
    }
}

struct Kind {
    const char* name;
    std::vector<std::string> arguments;
    // Empty when the entry should carry no alpha, which differs from an alpha of 1.0.
    bool zeroLayer;
    std::optional<double> alpha;
};

TEST_P(WindowListTest, GivesLayersAndOpacityOfEachKindOfWindow) {
    const Kind kinds[] = {
        {"normal", {}, true, std::nullopt},
        {"dialog", {"--type", "dialog"}, true, std::nullopt},
        {"transient", {"--transient"}, true, std::nullopt},
        {"dock", {"--type", "dock", "--geometry", "400x30+0+0"}, false, std::nullopt},
        {"utility", {"--type", "utility"}, false, std::nullopt},
        {"notification", {"--type", "notification"}, false, std::nullopt},
        {"transparent", {"--opacity", "0"}, true, 0.0},
        {"opaque", {"--opacity", "4294967295"}, true, 1.0},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        XSession::Client c = client(kind.arguments);
        Value list =
            backend->platform().windowServices.windowList(onScreen, windowlist::nullWindow);
        const Value* entry = entryOf(list, c.window);
        ASSERT_NE(entry, nullptr);
        // Compares two truth values: a dock, for example, passes with whichever layer it has, as
        // long as that is not 0.
        EXPECT_EQ(entry->member(windowlist::layer).asInteger() == 0, kind.zeroLayer);
        // Both sides are optional, so a missing alpha matches nullopt. The opacity property is a
        // 32-bit fraction: 4294967295, its largest value, reads as 1.0, and 0 as 0.0.
        EXPECT_EQ(entry->member(windowlist::alpha).asDouble(), kind.alpha);
        EXPECT_EQ(entry->member(windowlist::ownerPID).asInt32(), c.process->pid());
        // Ends this client before the next kind opens, so that earlier windows do not pile up on
        // the desktop.
        c.process->stop();
    }
}

TEST_P(WindowListTest, ShowsThisProgramsOwnWindowsUnderItsOwnProcess) {
    // The probe creates this window from within the test process, so its owner must be getpid()
    // and not a child's id.
    xcb_window_t own = probe->createWindow(Rect(10, 10, 300, 200), "own");
    ASSERT_TRUE(waitUntil([&] { return probe->isManagedAndMapped(own); }));
    Value list = backend->platform().windowServices.windowList(onScreen, windowlist::nullWindow);
    const Value* entry = entryOf(list, own);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->member(windowlist::ownerPID).asInt32(), ::getpid());
}

TEST_P(WindowListTest, LeavesOutWindowsThatAreNotOnScreen) {
    XSession::Client hidden = client({"--unmapped"});
    // The mapped client is the control: without it, an empty list would pass the check for the
    // hidden one.
    XSession::Client shown = client({});
    Value list = backend->platform().windowServices.windowList(onScreen, windowlist::nullWindow);
    EXPECT_EQ(entryOf(list, hidden.window), nullptr);
    EXPECT_NE(entryOf(list, shown.window), nullptr);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowListTest, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);

} // namespace
} // namespace vesk::test
