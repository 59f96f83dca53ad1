// The update check on the simulated desktop: the six-hour rule, the request, decoding on the
// loader's queue, the result on the main queue, failures.
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_process.h"
#include "platform/sim/sim_url_loader.h"
#include "update/updater.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Drives an Updater over a simulated dispatcher, defaults, URL loader and process info, so the
// six-hour rule and the queues are tested without a network or waiting. A test calls check(),
// which leaves a request in the loader; answer() supplies the reply, drains the queues so that it
// is decoded, then turns the main queue so that available, failed and onChange follow. The two
// builders are a pair: the JSON a feed sends for a version, and the Release expected from it.
std::string feedOf(const std::string& version) {
    return R"({"version": ")" + version + R"(", "url": "https://halvorin.com/vesk/)" + version +
           R"("})";
}

Release releaseOf(const std::string& version) {
    return {version, "https://halvorin.com/vesk/" + version};
}

class UpdaterTest : public testing::Test {
protected:
    UpdaterTest() {
        // The members are built before this body runs, so updater already exists here; the tests
        // rely on it reading the version later than in its constructor.
        info.setVersion("1.2");
        updater.onChange = [this] { ++changes; };
    }

    /// The feed answers the oldest request; the completion runs on the loader's queue, then
    /// the main queue turns.
    void answer(std::optional<std::string> data) {
        // A failed ASSERT leaves only this helper, not the test that called it. It fails when no
        // request is waiting, so each call needs an earlier check() that really sent one.
        ASSERT_TRUE(loader.respond(std::move(data)));
        sim.drainQueues();
        sim.runUntilIdle();
    }

    // The order matters: loader and updater are built from parts of sim and info, and are
    // destroyed before them.
    sim::SimPlatform sim;
    sim::SimUrlLoader loader{sim.dispatch()};
    sim::SimProcessInfo info;
    Updater updater{sim.dispatch(), sim.defaults(), loader, info};
    int changes = 0;
};

TEST_F(UpdaterTest, TheFeedIsHttpsOnTheBuildsHostAtTheFixedPath) {
    const std::string feed = Updater::feed();
    EXPECT_EQ(feed.rfind("https://", 0), 0u);
    // Strictly longer than the same address with an empty host, so a build without a host fails
    // here.
    EXPECT_GT(feed.size(), std::string("https:///vesk/version.json").size());
    EXPECT_EQ(feed.substr(feed.size() - 18), "/vesk/version.json");
    EXPECT_TRUE(isHttpsURL(feed));
}

TEST_F(UpdaterTest, ARequestIgnoresTheCacheAndGivesUpAfterFifteenSeconds) {
    updater.check(false);
    ASSERT_EQ(loader.requests().size(), 1u);
    EXPECT_EQ(loader.requests()[0], (UrlRequest{Updater::feed(), 15, true}));
    EXPECT_EQ(updater.lastCheck, sim.dispatch().date());
}

TEST_F(UpdaterTest, DecodesOnTheLoadersQueueAndAppliesOnTheMainQueue) {
    updater.check(false);
    // Not answer(), which would also turn the main queue and hide the state between the two steps.
    ASSERT_TRUE(loader.respond(feedOf("1.3")));
    sim.drainQueues();
    EXPECT_EQ(loader.lastCompletionContext(), sim::SimUrlLoader::queueLabel);
    // Nothing changes before the main queue turns.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(updater.available);
    sim.runUntilIdle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(updater.available, releaseOf("1.3"));
    EXPECT_FALSE(updater.failed);
}

TEST_F(UpdaterTest, TheFeedVersionAgainstTheProgramsOwn) {
    struct Case {
        const char* name;
        std::optional<std::string> own;
        std::string feed;
        bool newer;
    };
    const Case cases[] = {
        {"1.10 after 1.9", "1.9", "1.10", true},
        {"1.2.0 after 1.2", "1.2", "1.2.0", true},
        {"equal", "1.2", "1.2", false},
        {"older", "1.2", "1.1.9", false},
        {"no version of its own", std::nullopt, "0.1", true},
    };
    for (const Case& c : cases) {
        sim::SimProcessInfo own;
        own.setVersion(c.own);
        // A new Updater for each case, because the version is read once and then kept.
        Updater made(sim.dispatch(), sim.defaults(), loader, own);
        // With a release already present, the equal and older cases show that a successful check
        // clears it rather than merely not setting it.
        made.available = releaseOf("9.9"); // a result of an earlier check
        made.check(true);
        answer(feedOf(c.feed));
        EXPECT_EQ(made.available, c.newer ? std::optional(releaseOf(c.feed)) : std::nullopt)
            << c.name;
        EXPECT_FALSE(made.failed) << c.name;
    }
}

TEST_F(UpdaterTest, TheProgramsVersionIsReadOnce) {
    EXPECT_EQ(updater.current(), "1.2");
    info.setVersion("7.0");
    EXPECT_EQ(updater.current(), "1.2");
}

TEST_F(UpdaterTest, AutomaticChecksAtMostEverySixHours) {
    updater.check(false);
    answer(feedOf("1.2"));
    // 21540 seconds, one minute short of the 21600 at which an automatic check may run again.
    sim.advance(5 * 3600 + 59 * 60);
    updater.check(false);
    EXPECT_EQ(loader.requests().size(), 1u);
    // A check the user asks for runs at once, and starts the six hours again.
    updater.check(true);
    EXPECT_EQ(loader.requests().size(), 2u);
    answer(feedOf("1.2"));
    // Nearly eleven hours after the first check but five after the user's, so a request here would
    // mean the time was still counted from the first.
    sim.advance(5 * 3600);
    updater.check(false);
    EXPECT_EQ(loader.requests().size(), 2u);
    // Completes six hours since the user's check; the limit itself already allows a request.
    sim.advance(3600);
    updater.check(false);
    EXPECT_EQ(loader.requests().size(), 3u);
}

TEST_F(UpdaterTest, AChecksStartCountsEvenWhenItFails) {
    updater.check(false);
    answer(std::nullopt);
    EXPECT_TRUE(updater.failed);
    sim.advance(60);
    updater.check(false);
    EXPECT_EQ(loader.requests().size(), 1u);
}

TEST_F(UpdaterTest, AutomaticChecksFollowThePreference) {
    struct Case {
        const char* name;
        std::optional<Value> stored;
        bool automatic;
    };
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"on", Value(true), true},
        {"off", Value(false), false},
        {"not a boolean", Value("no"), true},
    };
    for (const Case& c : cases) {
        sim::SimUrlLoader fresh(sim.dispatch());
        // No time passes between the cases, yet each new Updater may check at once: the time of
        // the last check belongs to the Updater, not to the shared defaults.
        Updater made(sim.dispatch(), sim.defaults(), fresh, info);
        if (c.stored) {
            sim.defaults().set("checkUpdates", *c.stored);
        } else {
            sim.defaults().remove("checkUpdates");
        }
        EXPECT_EQ(made.automatic(), c.automatic) << c.name;
        made.check(false);
        EXPECT_EQ(fresh.requests().size(), c.automatic ? 1u : 0u) << c.name;
        // The preference holds back automatic checks alone, so with it off the count still goes
        // from 0 to 1.
        made.check(true);
        EXPECT_EQ(fresh.requests().size(), c.automatic ? 2u : 1u) << c.name;
    }
}

TEST_F(UpdaterTest, AFailureAfterASuccessKeepsTheRelease) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"no data", std::nullopt},
        {"not JSON", std::string("<html></html>")},
        {"a missing key", std::string(R"({"version": "2.0"})")},
        {"a page that is not https", std::string(R"({"version": "2.0", "url": "http://x.org"})")},
    };
    for (const Case& c : cases) {
        // Asked for by the user, since the clock stands still between rounds and an automatic
        // check would be held back.
        updater.check(true);
        answer(feedOf("1.5"));
        ASSERT_EQ(updater.available, releaseOf("1.5")) << c.name;
        const int before = changes;
        updater.check(true);
        answer(c.answer);
        EXPECT_TRUE(updater.failed) << c.name;
        EXPECT_EQ(updater.available, releaseOf("1.5")) << c.name;
        // A failure is reported once through onChange too, although the release stays the same.
        EXPECT_EQ(changes, before + 1) << c.name;
    }
}

TEST_F(UpdaterTest, OverlappingChecksEachReport) {
    updater.check(true);
    updater.check(true);
    // Replies go to the oldest request first, so the success lands before the failure, which then
    // sets failed but keeps 1.3.
    answer(feedOf("1.3"));
    answer(std::nullopt);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(updater.failed);
    EXPECT_EQ(updater.available, releaseOf("1.3"));
}

TEST_F(UpdaterTest, ACompletionAfterTheUpdaterIsGoneDoesNothing) {
    int reported = 0;
    {
        // Destroyed while its request still waits in the loader. The reply below is still
        // accepted, so the completion has to notice by itself that its Updater is gone.
        Updater gone(sim.dispatch(), sim.defaults(), loader, info);
        gone.onChange = [&reported] { ++reported; };
        gone.check(true);
    }
    answer(feedOf("3.0"));
    EXPECT_EQ(reported, 0);
}

} // namespace
} // namespace vesk
