// Construction from the preferences, start-up subscriptions, synchronisation and the status.
#include "engine_fixture.h"

namespace vesk {
namespace {

using StartupTest = EngineTest;

TEST_F(StartupTest, ReadsSpacingAndExclusionsFromThePreferencesWithFallbacks) {
    struct Case {
        const char* name;
        Value::Dictionary stored;
        double gap, margin, marginY;
        std::vector<std::string> excluded;
    };
    const Case cases[] = {
        {"nothing stored", {}, 8, 8, 8, {}},
        {"a gap stored as text", {{"gap", Value("12")}}, 8, 8, 8, {}},
        {"whole numbers", {{"gap", Value(12)}, {"margin", Value(20)}}, 12, 20, 20, {}},
        {"own vertical margin",
         {{"margin", Value(20.0)}, {"marginY", Value(30.5)}},
         8,
         20,
         30.5,
         {}},
        {"a vertical margin of the wrong type",
         {{"margin", Value(14.0)}, {"marginY", Value(true)}},
         8,
         14,
         14,
         {}},
        {"excluded applications",
         {{"excludedApps", Value(Value::Array{Value("com.example.browser")})}},
         8,
         8,
         8,
         {"com.example.browser"}},
        {"excluded applications of the wrong type",
         {{"excludedApps", Value("com.example.x")}},
         8,
         8,
         8,
         {}},
    };
    for (const Case& c : cases) {
        for (const char* key : {"gap", "margin", "marginY", "excludedApps"}) {
            sim.defaults().remove(key);
        }
        for (const auto& [key, value] : c.stored) {
            sim.defaults().set(key, value);
        }
        Controller made(platform(), GroupStore(groupsFile()));
        EXPECT_EQ(made.gap, c.gap) << c.name;
        EXPECT_EQ(made.margin, c.margin) << c.name;
        EXPECT_EQ(made.marginY(), c.marginY) << c.name;
        std::vector<std::string> excluded(made.windows.excludedApps.begin(),
                                          made.windows.excludedApps.end());
        EXPECT_EQ(excluded, c.excluded) << c.name;
    }
}

TEST_F(StartupTest, ConstructionObservesAndMovesNothing) {
    open(editor, "Notes");
    Controller made(platform(), GroupStore(groupsFile()));
    settle();
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(sim.workspace().subscriberCount(sim::SimEvent::Kind::activeSpaceChanged), 0u);
    EXPECT_EQ(sim.workspace().subscriberCount(sim::SimEvent::Kind::applicationActivated), 0u);
    EXPECT_FALSE(made.watcher.isWatching(editor));
}

TEST_F(StartupTest, StartLaysOutTheActiveSpace) {
    const WindowNumber notes = open(editor, "Notes");
    const WindowNumber page = open(browser, "Page");
    start();
    // The focused window's card is current; the other card is parked.
    EXPECT_EQ(deck().cards.size(), 2u);
    EXPECT_EQ(deck().cards[static_cast<std::size_t>(deck().current)].windows,
              std::vector<WindowNumber>{page});
    EXPECT_EQ(frameOf(page), fullFrame);
    EXPECT_TRUE(isParked(notes));
    EXPECT_TRUE(controller->watcher.isWatching(editor));
}

TEST_F(StartupTest, ActiveSpaceChangeSynchronisesAfterTheDelay) {
    open(editor, "Notes");
    start();
    const SpaceId second = sim.desktop().addSpace(screen);
    sim.desktop().switchSpace(screen, second);
    settle();
    wait(0.14);
    EXPECT_FALSE(controller->decks.contains(second));
    wait(0.011);
    EXPECT_TRUE(controller->decks.contains(second));
}

TEST_F(StartupTest, ActivationInTheQuietPeriodWatchesButDoesNotSynchronise) {
    open(browser, "Page");
    open(editor, "Notes");
    start(); // shows the card of "Notes" and parks "Page": the quiet period begins
    const ProcessId mail = launch("com.example.mail", 104);
    const WindowNumber inbox = openInBackground(mail, "Inbox");
    sim.desktop().activate(mail);
    settle();
    EXPECT_TRUE(controller->watcher.isWatching(mail));
    EXPECT_FALSE(deck().cardIndex(inbox));

    pastQuiet();
    sim.desktop().activate(editor);
    settle();
    sim.desktop().activate(mail);
    settle();
    EXPECT_TRUE(deck().cardIndex(inbox));
}

TEST_F(StartupTest, SyncPresentsNothingWhenTheCardIsAlreadyOnScreen) {
    open(editor, "Notes");
    open(browser, "Page");
    start();
    pastQuiet();
    clearWrites();
    controller->sync();
    settle();
    EXPECT_TRUE(writes().empty());
}

TEST_F(StartupTest, StatusCountsTheCardsOfTheActiveSpace) {
    Controller idle(platform(), GroupStore(groupsFile()));
    EXPECT_EQ(idle.status(), "Kart yok");

    open(editor, "A");
    open(editor, "B");
    open(editor, "C");
    start();
    controller->decks[space()].current = 1;
    EXPECT_EQ(controller->status(), "Kart 2 / 3");
}

} // namespace
} // namespace vesk
