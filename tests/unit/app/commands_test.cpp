// URL commands and the ignored ones, the host of a URL, and pausing and resuming through all
// three paths.
#include "app/url_command.h"
#include "app_fixture.h"
#include "support/controller_probe.h"

#include <tuple>

namespace vesk {
namespace {

// Follows a URL command through its stages: urlHost() takes the host out of the text,
// UrlCommand::fromHost() turns that word into a command, and the running application carries it
// out. The first two stages are checked with plain tables. The fixture tests deliver URLs through
// the simulated event source and judge by the deck, the settings panel and the window frames. They
// start from three cards with the first on screen, and most build on the state their earlier URLs
// left, so the order of the calls matters.
TEST(UrlHost, TheHostOfAnAbsoluteUrl) {
    struct Case {
        const char* url;
        std::optional<std::string> host;
    };
    // User, port, path, query and fragment fall away, but the case of the host stays: "Next" comes
    // back as written and is turned down later by the command table.
    const Case cases[] = {
        {"vesk://next", "next"},
        {"vesk://next/anything?x=1#y", "next"},
        {"vesk://next?x", "next"},
        {"vesk://user@next:80/", "next"},
        {"x-vesk+1.0://merge", "merge"},
        {"vesk://Next", "Next"},
        {"vesk:next", std::nullopt},    // no authority, no host
        {"vesk:///next", std::nullopt}, // an empty host
        {"vesk://", std::nullopt},
        {"next", std::nullopt}, // no scheme
        {"://next", std::nullopt},
        {"1vesk://next", std::nullopt}, // a scheme starts with a letter
        {"ve sk://next", std::nullopt}, // unparsable
        {"vesk://ne xt", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(urlHost(c.url), c.host) << c.url;
    }
}

TEST(UrlCommandTable, EveryWordAndNothingElse) {
    using Own = UrlCommand::Own;
    EXPECT_EQ(UrlCommand::fromHost("next"), UrlCommand{Own::next});
    EXPECT_EQ(UrlCommand::fromHost("prev"), UrlCommand{Own::prev});
    EXPECT_EQ(UrlCommand::fromHost("pause"), UrlCommand{Own::pause});
    EXPECT_EQ(UrlCommand::fromHost("resume"), UrlCommand{Own::resume});
    EXPECT_EQ(UrlCommand::fromHost("settings"), UrlCommand{Own::settings});
    for (const CardCommand command : CardCommand::allCases()) {
        EXPECT_EQ(UrlCommand::fromHost(command.rawValue()), UrlCommand{command});
    }
    for (const char* other : {"Next", "NEXT", "previous", "", "quit", "merge "}) {
        EXPECT_EQ(UrlCommand::fromHost(other), std::nullopt) << other;
    }
    const std::vector<std::string_view> words = UrlCommand::words();
    // The five words checked one by one above plus one for each card command. A new command of
    // either kind has to change this number.
    EXPECT_EQ(words.size(), 10u);
    for (const std::string_view word : words) {
        EXPECT_TRUE(UrlCommand::fromHost(word)) << word;
    }
}

class CommandsTest : public AppTest {
protected:
    void SetUp() override { launchWithThreeCards(0); }
    // An empty optional delivers an event that carries no text.
    void url(std::optional<std::string> text) {
        shell.urlEvents().send(std::move(text));
        settle();
    }
};

TEST_F(CommandsTest, NextAndPrevSwitchCardsWithoutTicks) {
    url("vesk://next");
    EXPECT_EQ(deck().current, 1);
    url("vesk://next/anything");
    EXPECT_EQ(deck().current, 2);
    url("vesk://prev");
    EXPECT_EQ(deck().current, 1);
    url("vesk://prev");
    url("vesk://prev"); // on the first card: nothing moves
    EXPECT_EQ(deck().current, 0);
    // Long enough for the second tap of a double tick, which follows the first by 0.08 s, so a
    // push past the first card could not go unnoticed.
    wait(0.2);
    EXPECT_EQ(taps(), 0u);
    // The reverse option belongs to gestures only.
    delegate->reversed = true;
    url("vesk://next");
    EXPECT_EQ(deck().current, 1);
}

TEST_F(CommandsTest, CardCommandsRunLikeTheirHotKeys) {
    const WindowNumber first = deck().cards[0].windows[0];
    url("vesk://down");
    EXPECT_EQ(deck().current, 1);
    EXPECT_EQ(deck().cards[1].windows[0], first);
    url("vesk://up");
    EXPECT_EQ(deck().current, 0);
    // Each step needs the one before: merging the first of three cards leaves two, layout then
    // stacks the joined card, and split takes it apart into three again.
    url("vesk://merge");
    EXPECT_EQ(deck().cards.size(), 2u);
    url("vesk://layout");
    EXPECT_EQ(deck().cards[0].layout, Layout::stacked);
    url("vesk://split");
    EXPECT_EQ(deck().cards.size(), 3u);

    // The same through the hot key itself.
    sim.keyboard().setFlags(eventflag::control | eventflag::option);
    sim.keyboard().pressKey(keycode::g, "g");
    settle();
    EXPECT_EQ(deck().cards.size(), 2u);
}

TEST_F(CommandsTest, IgnoredUrlsChangeNothing) {
    const std::string before = describeDeck();
    // The texts fail at different stages: none at all, one without a scheme or without a host, an
    // empty host, and a host that is no command word, such as "unknown" or "NEXT".
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>("vesk:next"),
          std::optional<std::string>("vesk://"), std::optional<std::string>("vesk://unknown"),
          std::optional<std::string>("vesk://NEXT"), std::optional<std::string>("not a url"),
          std::optional<std::string>("next")}) {
        url(text);
        EXPECT_EQ(describeDeck(), before) << text.value_or("(none)");
    }
    EXPECT_FALSE(controller().paused());
    EXPECT_FALSE(shell.settingsWindow().isVisible());
}

TEST_F(CommandsTest, SettingsOpensAndClosesThePanel) {
    url("vesk://settings");
    EXPECT_TRUE(shell.settingsWindow().isVisible());
    url("vesk://settings");
    EXPECT_FALSE(shell.settingsWindow().isVisible());
}

TEST_F(CommandsTest, PauseAndResumeAreIdempotentThroughEveryPath) {
    struct Path {
        const char* name;
        std::function<void()> pause;
        std::function<void()> resume;
    };
    const auto viaUrl = [this](const char* word) {
        // The inner function keeps the bare pointer after viaUrl has returned, which works because
        // the words passed in are string literals.
        return [this, word] { url(std::string("vesk://") + word); };
    };
    const auto viaSwitch = [this](bool on) {
        return [this, on] {
            // The model already holds the new value when setRunning() is called, so the setter
            // cannot tell a change by comparing its argument with running.
            delegate->settings.model.running = on;
            delegate->settings.model.setRunning(on);
        };
    };
    const Path paths[] = {
        {"URL commands", viaUrl("pause"), viaUrl("resume")},
        {"the settings switch", viaSwitch(false), viaSwitch(true)},
        {"pause by URL, resume by switch", viaUrl("pause"), viaSwitch(true)},
    };
    for (const Path& path : paths) {
        sim.windowSystem().clearRecord();
        path.pause();
        settle();
        EXPECT_TRUE(controller().paused()) << path.name;
        // Every window is back on screen.
        EXPECT_FALSE(isParked(a) || isParked(b) || isParked(c)) << path.name;
        // Counted after the first pause has settled, so an unchanged number proves that the second
        // pause moved no window.
        const std::size_t writes = sim.windowSystem().writes().size();
        path.pause(); // a second pause does nothing
        settle();
        EXPECT_EQ(sim.windowSystem().writes().size(), writes) << path.name;
        // Paused: a card switch does nothing.
        url("vesk://next");
        EXPECT_TRUE(controller().paused()) << path.name;

        path.resume();
        settle();
        EXPECT_FALSE(controller().paused()) << path.name;
        // Writes that still belong to the first resume must be over before the count is taken.
        pastQuiet();
        const std::size_t afterResume = sim.windowSystem().writes().size();
        path.resume(); // resuming while running: no sync
        settle();
        EXPECT_EQ(sim.windowSystem().writes().size(), afterResume) << path.name;
        // Managed again: the other cards are parked.
        EXPECT_EQ(static_cast<int>(isParked(a)) + static_cast<int>(isParked(b)) +
                      static_cast<int>(isParked(c)),
                  2)
            << path.name;
    }
}

/// Cards [A] [B] [K] [E], A on screen: K and E are windows of applications that take no focus
/// (a clock, eyes), so showing them leaves the focus on B, parked by then.
class NoFocusCardsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        sim.desktop().closeWindow(c);
        // Each tuple carries the address of the member that receives the new window's number, so
        // the same loop body fills both k and e.
        for (auto [bundle, pid, window] :
             {std::tuple("org.example.clock", 104, &k), std::tuple("org.example.eyes", 105, &e)}) {
            const ProcessId app = launchApp(bundle, pid);
            sim::SimWindow shown;
            shown.owner = app;
            shown.frame = {200, 200, 300, 300};
            shown.takesFocus = false;
            *window = sim.desktop().addWindow(shown);
        }
        controller().sync();
        settle();
        // The engine has taken in the closed and the new windows by now. The deck is then written
        // by hand, so that the order of the cards does not depend on how the sync placed them.
        ControllerProbe(controller()).decks[space()].cards = {Card({a}), Card({b}), Card({k}),
                                                              Card({e})};
        makeCurrent(0);
    }

    WindowNumber k = 0, e = 0;
};

TEST_F(NoFocusCardsTest, CommandsActOnTheCardOnScreen) {
    struct Step {
        const char* url;
        std::vector<WindowNumber> order;
        int current;
    };
    // The focus stays on B after the first step. A command that started from the focused card
    // would go from 1 to 2 again on the third "next" instead of reaching 3. The fourth finds no
    // further card and stays at 3; "down" swaps K with E and follows K to 3, and "up" brings both
    // back.
    const std::vector<Step> steps{
        {"vesk://next", {a, b, k, e}, 1}, {"vesk://next", {a, b, k, e}, 2},
        {"vesk://next", {a, b, k, e}, 3}, {"vesk://next", {a, b, k, e}, 3},
        {"vesk://prev", {a, b, k, e}, 2}, {"vesk://down", {a, b, e, k}, 3},
        {"vesk://up", {a, b, k, e}, 2},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        url(step.url);
        // The checks come after the quiet period, so a late reaction to the focus resting on B
        // would show up as a wrong card.
        pastQuiet();
        std::vector<WindowNumber> order;
        for (const Card& card : deck().cards) {
            order.insert(order.end(), card.windows.begin(), card.windows.end());
        }
        EXPECT_EQ(order, step.order) << i << " " << step.url;
        EXPECT_EQ(deck().current, step.current) << i << " " << step.url;
        // Each card holds one window, so a position in the flattened order is also the index of
        // its card.
        const WindowNumber shown = order[static_cast<std::size_t>(step.current)];
        for (const WindowNumber window : order) {
            EXPECT_EQ(isParked(window), window != shown) << i << " " << step.url << " " << window;
        }
        // The strip may have hidden itself by now; its selection is compared while it still shows.
        if (controller().strip().panel().isVisible()) {
            EXPECT_EQ(controller().strip().current(), step.current) << i << " " << step.url;
        }
    }
    EXPECT_EQ(sim.desktop().activeApplication(), browser) << "the focus stayed where it was";
}

} // namespace
} // namespace vesk
