// The modifier scroll on the simulated trackpad: begin, steps, end, momentum, phase-less events,
// three-finger swallowing, scrolling direction and the tap's life.
#include "input/modifier_scroll.h"
#include "platform/sim/sim_platform.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr EventFlags fn = eventflag::fn;
constexpr EventFlags option = eventflag::option;
constexpr EventFlags control = eventflag::control;

// One scroll event of a script: at ms after the start, with its phases, finger movement
// (positive: fingers up) and held flags. 16 points every 10 ms is fast enough for the full gain
// of 2.5: after the first event (8 points of travel) each such event is exactly one step more.
struct Ev {
    int ms;
    std::int64_t phase;
    std::int64_t momentum;
    double finger;
    EventFlags flags;
};

Ev began(int ms, EventFlags flags = fn, double finger = 16) {
    return {ms, scrollphase::began, 0, finger, flags};
}
Ev mayBegin(int ms, EventFlags flags = fn) {
    return {ms, scrollphase::mayBegin, 0, 0, flags};
}
Ev changed(int ms, double finger = 16) {
    return {ms, scrollphase::changed, 0, finger, 0};
}
Ev ended(int ms) {
    return {ms, scrollphase::ended, 0, 0, 0};
}
Ev cancelled(int ms) {
    return {ms, scrollphase::cancelled, 0, 0, 0};
}
Ev momentum(int ms, std::int64_t phase, double finger) {
    return {ms, scrollphase::none, phase, finger, 0};
}
Ev wheel(int ms, double finger = 16) {
    return {ms, scrollphase::none, momentumphase::none, finger, 0};
}

// Records the callbacks of a gesture as "begin@ms", "step+n@ms", "end@ms".
class ScrollFixture {
public:
    sim::SimPlatform sim;
    ModifierScroll gesture{sim.platform(), sim.input()};
    std::vector<std::string> seen;
    const double start = sim.now();

    ScrollFixture() {
        gesture.onBegin = [this] { record("begin"); };
        gesture.onStep = [this](std::int64_t n) {
            record((n > 0 ? "step+" : "step") + std::to_string(n));
        };
        gesture.onEnd = [this] { record("end"); };
    }

    void record(const std::string& what) {
        seen.push_back(what + "@" + std::to_string(std::lround((sim.now() - start) * 1000)));
    }

    // Plays the script; one letter per event: D dropped, P passed to the application.
    std::string play(const std::vector<Ev>& script) {
        std::string verdicts;
        for (const Ev& ev : script) {
            sim.advance(ev.ms / 1000.0 - (sim.now() - start));
            const bool passed = sim.trackpad().scroll(ev.phase, ev.momentum, ev.finger, ev.flags);
            verdicts += passed ? 'P' : 'D';
        }
        sim.advance(1);
        return verdicts;
    }
};

struct ScrollCase {
    const char* name;
    std::vector<Ev> script;
    std::string verdicts;
    std::vector<std::string> callbacks;
    std::optional<EventFlags> modifier = fn;
    bool threeFingerTracking = false;
    friend void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.name; }
};

class ModifierScrollCases : public testing::TestWithParam<ScrollCase> {};

TEST_P(ModifierScrollCases, Script) {
    const ScrollCase& c = GetParam();
    ScrollFixture f;
    f.gesture.setModifier(c.modifier);
    f.gesture.isThreeFingerSwipe = [&] { return c.threeFingerTracking; };
    ASSERT_TRUE(f.gesture.start());
    EXPECT_EQ(f.play(c.script), c.verdicts);
    EXPECT_EQ(f.seen, c.callbacks);
}

using Calls = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Cases, ModifierScrollCases,
    testing::Values(
        // Flags of the changed events are 0: letting go of the modifier does not end a gesture.
        ScrollCase{"BeginStepsEndAfterTheIdle",
                   {began(0), changed(10), changed(20), ended(30)},
                   "DDDD",
                   Calls{"begin@0", "step+1@10", "step+1@20", "end@150"}},
        ScrollCase{"CancelledEndsAfterTheIdleToo",
                   {began(0), changed(10), cancelled(20)},
                   "DDD",
                   Calls{"begin@0", "step+1@10", "end@140"}},
        ScrollCase{"WithoutTheModifierEverythingPasses",
                   {began(0, 0), changed(10), changed(20), ended(30)},
                   "PPPP",
                   Calls{}},
        ScrollCase{"AnotherModifierIsNotTheChosenOne",
                   {began(0, eventflag::control), changed(10), ended(20)},
                   "PPP",
                   Calls{}},
        ScrollCase{"ExtraModifiersAreAllowed",
                   {began(0, fn | eventflag::shift), changed(10), ended(20)},
                   "DDD",
                   Calls{"begin@0", "step+1@10", "end@140"}},
        ScrollCase{"ModifierOffNeverBegins",
                   {began(0), changed(10), ended(20)},
                   "PPP",
                   Calls{},
                   std::nullopt},
        ScrollCase{"CombinedModifierNeedsEveryBit",
                   {began(0, eventflag::control), changed(10)},
                   "PP",
                   Calls{},
                   eventflag::control | eventflag::option},
        // Momentum counts at 0.4: 40 points of momentum every 10 ms is 2.5 steps, not 6.25.
        // It keeps the gesture alive past the idle after the lift.
        ScrollCase{"FlickEndsWithTheMomentum",
                   {began(0), changed(10), changed(20), ended(30), momentum(40, 1, 100),
                    momentum(50, 2, 100), momentum(200, 2, 0), momentum(210, 3, 0)},
                   "DDDDDDDD",
                   Calls{"begin@0", "step+1@10", "step+1@20", "step+2@40", "step+3@50", "end@210"}},
        ScrollCase{"PhaseLessEventEndsTheGestureAndPasses",
                   {began(0), changed(10), wheel(20), changed(30)},
                   "DDPP",
                   Calls{"begin@0", "step+1@10", "end@20"}},
        ScrollCase{"SecondLiftGivesOneEnd",
                   {began(0), changed(10), ended(20), ended(30)},
                   "DDDD",
                   Calls{"begin@0", "step+1@10", "end@140"}},
        ScrollCase{"WheelOutsideAGesturePasses", {wheel(0), wheel(10, -16)}, "PP", Calls{}},
        ScrollCase{"ChangedWithoutAGesturePasses", {changed(0), changed(10)}, "PP", Calls{}},
        // Within the idle a began event carries on: no new begin, the tracker keeps its travel.
        ScrollCase{"BeganWithinTheIdleContinues",
                   {began(0), changed(10), ended(20), began(50), changed(60), ended(70)},
                   "DDDDDD",
                   Calls{"begin@0", "step+1@10", "step+1@60", "end@190"}},
        // A may-begin within the idle starts a new gesture; the old one gets no end.
        ScrollCase{
            "MayBeginWithinTheIdleStartsANewGesture",
            {began(0), changed(10), ended(20), mayBegin(50), began(60), changed(70), ended(80)},
            "DDDDDDD",
            Calls{"begin@0", "step+1@10", "begin@50", "step+1@60", "step+1@70", "end@200"}},
        ScrollCase{"BeganWithoutTheModifierWithinTheIdleDropsTheEnd",
                   {began(0), changed(10), ended(20), began(50, 0), changed(60), ended(70)},
                   "DDDPPP",
                   Calls{"begin@0", "step+1@10"}},
        ScrollCase{"BackwardsStepsAreNegative",
                   {began(0, fn, -16), changed(10, -16), changed(20, -16), ended(30)},
                   "DDDD",
                   Calls{"begin@0", "step-1@10", "step-1@20", "end@150"}},
        // While the three-finger swipe tracks, the system's scroll of the same fingers and its
        // momentum are dropped; a phase-less event ends that.
        ScrollCase{"SwallowedDuringAThreeFingerSwipe",
                   {changed(0), changed(10), ended(20), momentum(30, 1, 10), momentum(40, 3, 0),
                    wheel(50), momentum(60, 2, 5)},
                   "DDDDDPP",
                   Calls{},
                   fn,
                   true},
        ScrollCase{"ModifierGestureWinsOverTheThreeFingerSwipe",
                   {began(0), changed(10), ended(20)},
                   "DDD",
                   Calls{"begin@0", "step+1@10", "end@140"},
                   fn,
                   true}));

TEST(ModifierScroll, BeganOrMayBeginStopsThreeFingerSwallowing) {
    ScrollFixture f;
    bool tracking = true;
    f.gesture.isThreeFingerSwipe = [&] { return tracking; };
    f.gesture.start();
    EXPECT_EQ(f.play({changed(0), momentum(10, 2, 5)}), "DD");
    EXPECT_TRUE(f.gesture.swallowingThreeFingers());
    tracking = false;
    EXPECT_EQ(f.play({momentum(1100, 2, 5)}), "D") << "still swallowing";
    EXPECT_EQ(f.play({mayBegin(1200, 0), changed(1210), momentum(1220, 2, 5)}), "PPP");
    EXPECT_FALSE(f.gesture.swallowingThreeFingers());
}

TEST(ModifierScroll, ThreeFingerQuestionAskedOnlyForPhasedEventsOutsideAGesture) {
    ScrollFixture f;
    int asked = 0;
    f.gesture.isThreeFingerSwipe = [&] {
        ++asked;
        return false;
    };
    f.gesture.start();
    f.play({wheel(0), began(10), changed(20), ended(30), momentum(40, 1, 5), momentum(50, 3, 0)});
    EXPECT_EQ(asked, 0);
    f.play({changed(1100), momentum(1110, 2, 5)});
    EXPECT_EQ(asked, 1);
}

// Natural and classic scrolling report opposite deltas for the same fingers; the steps follow
// the fingers either way. A device that cannot tell counts as natural.
TEST(ModifierScroll, StepsFollowTheFingersWhateverTheScrollingDirection) {
    const struct {
        bool natural;
        bool known;
        std::int64_t sign;
    } cases[] = {{true, true, 1}, {false, true, 1}, {true, false, 1}, {false, false, -1}};
    for (const auto& c : cases) {
        ScrollFixture f;
        f.sim.trackpad().setNaturalScrolling(c.natural, c.known);
        f.gesture.start();
        f.play({began(0), changed(10), changed(20)});
        EXPECT_EQ(f.gesture.steps(), 2 * c.sign) << "natural " << c.natural << " known " << c.known;
        EXPECT_EQ(f.gesture.inverted(), c.natural || !c.known);
        const auto& events = f.sim.trackpad().scrolls();
        EXPECT_EQ(events.front().event.pointDeltaAxis1, c.natural ? -16 : 16);
    }
}

TEST(ModifierScroll, PlayedScriptWithMomentum) {
    ScrollFixture f;
    f.gesture.start();
    sim::SimScrollScript script;
    script.flags = fn;
    script.interval = 0.01;
    script.mayBegin = true;
    script.fingerDeltas = {16, 16, 16};
    script.momentumDeltas = {100, 100};
    f.sim.trackpad().play(script);
    f.sim.advance(1);
    // The may-begin gives the began event a measured speed: full gain at once.
    EXPECT_EQ(f.seen, (Calls{"begin@0", "step+1@10", "step+1@20", "step+1@30", "step+2@50",
                             "step+3@60", "end@70"}));
    EXPECT_TRUE(f.sim.trackpad().received().empty()) << "nothing reached the application";
}

TEST(ModifierScroll, TapDisabledBySystemIsReenabled) {
    for (const TapEventType reason :
         {TapEventType::disabledByTimeout, TapEventType::disabledByUserInput}) {
        ScrollFixture f;
        ASSERT_TRUE(f.gesture.start());
        f.sim.trackpad().disableTap(reason);
        EXPECT_TRUE(f.sim.trackpad().tapEnabled());
        EXPECT_EQ(f.sim.trackpad().tapEnableCalls(), std::vector<bool>{true});
        EXPECT_EQ(f.play({began(0), changed(10)}), "DD") << "the tap sees events again";
    }
}

TEST(ModifierScroll, OtherEventTypesPassUntouched) {
    ScrollFixture f;
    f.gesture.start();
    ScrollEvent event;
    event.type = static_cast<TapEventType>(10);
    event.scrollPhase = scrollphase::began;
    event.flags = fn;
    EXPECT_EQ(f.gesture.handle(event), EventVerdict::pass);
    EXPECT_FALSE(f.gesture.begun());
}

TEST(ModifierScroll, StartCreatesOneTapAndARefusalKeepsNothing) {
    ScrollFixture f;
    f.sim.trackpad().refuseTaps(true);
    EXPECT_FALSE(f.gesture.start());
    EXPECT_FALSE(f.gesture.hasTap());
    EXPECT_EQ(f.play({began(0), changed(10)}), "PP");

    f.sim.trackpad().refuseTaps(false);
    EXPECT_TRUE(f.gesture.start());
    EXPECT_TRUE(f.gesture.start());
    EXPECT_TRUE(f.sim.trackpad().hasTap());
    EXPECT_EQ(f.play({began(1100), changed(1110)}), "DD");
}

// A tap that takes the wheel only while the modifier is held (X11) must hear every change.
TEST(ModifierScroll, TheTapFollowsTheChosenModifier) {
    ScrollFixture f;
    f.gesture.setModifier(option);
    ASSERT_TRUE(f.gesture.start());
    EXPECT_EQ(f.sim.trackpad().tapGestureModifier(), std::optional<EventFlags>(option));
    f.gesture.setModifier(std::nullopt);
    EXPECT_EQ(f.sim.trackpad().tapGestureModifier(), std::nullopt);
    f.gesture.setModifier(control);
    EXPECT_EQ(f.sim.trackpad().tapGestureModifier(), std::optional<EventFlags>(control));
    EXPECT_EQ(f.play({began(0, control), changed(10)}), "DD");
}

TEST(ModifierScroll, DestroyedWhileEndingRunsNothing) {
    sim::SimPlatform sim;
    int ends = 0;
    {
        ModifierScroll gesture(sim.platform(), sim.input());
        gesture.onEnd = [&] { ++ends; };
        gesture.start();
        sim.trackpad().scroll(scrollphase::began, 0, 16, fn);
        sim.trackpad().scroll(scrollphase::ended, 0, 0, 0);
        EXPECT_TRUE(gesture.ending());
    }
    sim.advance(1);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(sim.trackpad().hasTap());
}

} // namespace
} // namespace vesk
