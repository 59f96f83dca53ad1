// The engine on real X servers, where the faults it must survive live: a server that another
// client keeps grabbed, windows of background applications that close, and applications
// nothing activates.
#include "engine/controller.h"
#include "linux/backend_fixture.h"
#include "linux/qt_loop.h"
#include "linux/x11_desktop_driver.h"
#include "support/controller_probe.h"
#include "support/temp_directory.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

class EngineOnX11 : public ::testing::TestWithParam<XSession::WindowManager> {
protected:
    void SetUp() override {
        driver = std::make_unique<X11DesktopDriver>(GetParam());
        ASSERT_TRUE(driver->ready()) << driver->error();
    }
    void TearDown() override {
        controller.reset();
        driver.reset();
    }

    std::filesystem::path groupsFile() const { return directory.path() / "groups.json"; }

    /// Starts the controller on the test's groups file and waits until it holds count windows.
    void start(std::size_t count) {
        controller = std::make_unique<Controller>(driver->platform(), GroupStore(groupsFile()));
        controller->start();
        ASSERT_TRUE(driver->settleUntil([&] { return deck().allWindows().size() == count; }))
            << "the deck holds " << deck().allWindows().size() << " windows";
    }

    Deck deck() {
        auto it = controller->decks().find(controller->windows().activeSpace());
        return it == controller->decks().end() ? Deck{} : it->second;
    }

    /// Makes cards the active space's deck (the first card current), saves and shows it.
    void useDeck(std::vector<Card> cards) {
        auto space = controller->refresh();
        ASSERT_TRUE(space);
        Deck& deck = ControllerProbe(*controller).decks[*space];
        deck.cards = std::move(cards);
        deck.current = 0;
        ControllerProbe(*controller).focused.reset();
        controller->save();
        controller->present(*space);
        driver->settle();
    }

    std::string fileText() const {
        std::ifstream in(groupsFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    /// The frames the current card's windows are placed at.
    std::vector<Rect> slots() {
        const Deck d = deck();
        const Rect area = controller->windows().axRect(controller->windows().display.visibleFrame);
        return controller->windowFrames(d.cards.at(static_cast<std::size_t>(d.current)), area);
    }

    std::unique_ptr<X11DesktopDriver> driver;
    TempDirectory directory;
    std::unique_ptr<Controller> controller;
};

TEST_P(EngineOnX11, AServerGrabbedPastTheTimeoutLeavesEveryCardAndTheFileAsTheyWere) {
    DriverWindow left = driver->openApplication("Left", {100, 100, 400, 300});
    DriverWindow right = driver->openApplication("Right", {300, 200, 400, 300});
    DriverWindow other = driver->openApplication("Other", {500, 300, 400, 300});
    XSession::Client grabber = driver->session().client({"--unmapped"});
    ASSERT_NE(grabber.window, 0u);
    start(3);
    useDeck({Card({left.number, right.number}), Card({other.number})});
    const Deck grouped = deck();
    const std::string saved = fileText();
    ASSERT_NE(saved.find("Right"), std::string::npos) << saved;

    // Every read of the refresh times out while the other client holds the server. A window
    // whose opacity another client set just before has to be read again: what was kept of it
    // is no answer.
    ASSERT_TRUE(driver->session().run({"xprop", "-id", std::to_string(other.number), "-f",
                                       "_NET_WM_WINDOW_OPACITY", "32c", "-set",
                                       "_NET_WM_WINDOW_OPACITY", "0xffffffff"}));
    ASSERT_EQ(grabber.process->command("grab"), "ok");
    EXPECT_FALSE(controller->refresh());
    controller->sync();
    controller->save();
    ASSERT_EQ(grabber.process->command("ungrab"), "ok");
    EXPECT_EQ(deck(), grouped);
    EXPECT_EQ(fileText(), saved);

    // The next refresh reads the list again and finds the same windows.
    EXPECT_TRUE(controller->refresh());
    EXPECT_EQ(deck().cards, grouped.cards);
}

TEST_P(EngineOnX11, AClosedWindowOfABackgroundApplicationLeavesTheCardOnScreen) {
    DriverWindow front = driver->openApplication("Front", {100, 100, 400, 300});
    DriverWindow back = driver->openApplication("Back", {300, 200, 400, 300});
    start(2);
    useDeck({Card({front.number, back.number})});
    // The card's first window is focused: its application is the active one, the closing
    // window's a background one (every test client is a process of its own).
    ASSERT_TRUE(driver->settleUntil([&] {
        auto app = driver->platform().workspace.activeApplication();
        return app && app->pid == front.pid;
    }));

    driver->closeWindow(back);
    EXPECT_TRUE(driver->settleUntil([&] {
        const Deck d = deck();
        return d.cards.size() == 1 && d.cards.front().windows == std::vector{front.number};
    })) << "the deck still holds the closed window";
    const Rect alone = slots().at(0);
    EXPECT_TRUE(driver->settleUntil([&] { return driver->actualFrame(front) == alone; }))
        << "the card was not laid out again";
}

TEST_P(EngineOnX11, ANewApplicationNothingActivatesGetsItsOwnCardAtOnce) {
    DriverWindow front = driver->openApplication("Front", {100, 100, 400, 300});
    start(1);
    const Rect screen = driver->primaryFrame();
    auto client = [&](std::vector<std::string> arguments) {
        // Straight from the session: the driver's own shaping would move the window after the
        // engine has placed it.
        XSession::Client c = driver->session().client(arguments);
        return DriverWindow{c.process != nullptr ? c.process->pid() : 0, c.window};
    };
    struct Case {
        const char* what;
        std::function<DriverWindow()> open;
    };
    std::vector<Case> cases = {
        {"xclock",
         [&] {
             return driver->openProgram({"xclock", "-geometry", "200x200+600+100"});
         }},
        {"a client that takes no focus",
         [&] {
             return client({"--no-input", "--title", "Still", "--geometry", "300x200+300+400"});
         }},
    };
    if (GetParam() == XSession::WindowManager::none) {
        cases.push_back({"a client with no window manager to focus it", [&] {
                             return client({"--title", "Plain", "--geometry", "300x200+700+400"});
                         }});
    }
    // Only events reach the engine from here on: no refresh, command or activation of the test's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DriverWindow opened = c.open();
        ASSERT_NE(opened.number, 0u);
        auto ownCard = [&] {
            const Deck d = deck();
            return std::any_of(d.cards.begin(), d.cards.end(), [&](const Card& card) {
                return card.windows == std::vector{opened.number};
            });
        };
        auto placed = [&] {
            const Deck d = deck();
            if (!ownCard() || !d.hasCurrent()) {
                return false;
            }
            const Card& current = d.cards[static_cast<std::size_t>(d.current)];
            const auto shown =
                ControllerProbe(*controller).visible.find(controller->windows().activeSpace());
            if (shown == ControllerProbe(*controller).visible.end() ||
                shown->second !=
                    std::set<WindowNumber>(current.windows.begin(), current.windows.end())) {
                return false;
            }
            if (current.windows == std::vector{opened.number}) {
                return driver->actualFrame(opened) == slots().at(0);
            }
            // Parked: marked, and out of sight but for a corner (or iconified) where the window
            // manager lets it go.
            const std::optional<Rect> frame = driver->actualFrame(opened);
            const std::optional<Rect> seen =
                frame ? std::optional<Rect>(frame->intersection(screen)) : std::nullopt;
            return driver->probe().parkedPerList(opened.number) &&
                   (driver->keepsWindowsOnScreen() || !driver->probe().viewable(opened.number) ||
                    (seen && seen->width * seen->height <= 100));
        };
        EXPECT_TRUE(driver->settleUntil(placed))
            << "a card of its own: " << ownCard() << ", of " << deck().cards.size() << " cards";
    }
    EXPECT_TRUE(deck().cardIndex(front.number).has_value());
}

TEST_P(EngineOnX11, CardsThatTakeNoFocusStayCurrentAndLeaveItOnNoParkedWindow) {
    DriverWindow typed = driver->openApplication("Typed", {100, 100, 400, 300});
    DriverWindow still =
        driver->openClient({"--no-input", "--title", "Still"}, {300, 200, 400, 300});
    DriverWindow eyes = driver->openClient({"--no-input", "--title", "Eyes"}, {500, 300, 400, 300});
    start(3);
    useDeck({Card({typed.number}), Card({still.number}), Card({eyes.number})});
    ASSERT_TRUE(driver->settleUntil([&] { return driver->probe().inputFocus() == typed.number; }));
    const std::vector<DriverWindow> order{typed, still, eyes};
    // As a command does it, a user's pace apart: a refresh, then a step.
    struct Step {
        int by;
        int current;
    };
    for (const Step step : {Step{1, 1}, Step{1, 2}, Step{-1, 1}, Step{1, 2}}) {
        SCOPED_TRACE(std::to_string(step.by) + " to " + std::to_string(step.current));
        driver->pass(Controller::quietPeriod + 0.1);
        controller->refresh();
        EXPECT_TRUE(controller->step(step.by));
        ASSERT_EQ(deck().current, step.current);
        const DriverWindow& shown = order[static_cast<std::size_t>(step.current)];
        EXPECT_TRUE(
            driver->settleUntil([&] { return driver->actualFrame(shown) == slots().at(0); }));
        // The window manager gives a window that takes no focus none; the focus leaves the
        // window parked instead of staying there for keys typed blind.
        std::optional<xcb_window_t> focus;
        EXPECT_TRUE(driver->settleUntil([&] {
            focus = driver->probe().inputFocus();
            return std::none_of(order.begin(), order.end(), [&](const DriverWindow& w) {
                return w.number != shown.number && focus == w.number;
            });
        })) << "the focus is on "
            << focus.value_or(0);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, EngineOnX11, ::testing::ValuesIn(allWindowManagers),
                         windowManagerName);
INSTANTIATE_TEST_SUITE_P(DesktopWindowManagers, EngineOnX11,
                         ::testing::ValuesIn(desktopWindowManagers), windowManagerName);

} // namespace
} // namespace vesk::test
