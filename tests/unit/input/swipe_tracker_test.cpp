// Step tracker: speed gain, warm-up cap, truncation, hysteresis, time stamps and unusual input.
#include "input/swipe_tracker.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Sample spacing of 1/128 s keeps speed arithmetic exact: delta = speed / 128.
constexpr double tick = 1.0 / 128;

// Gain exactly 1 and one unit per step, so the deltas fed are the step values themselves.
SwipeTracker unitGain(bool holds) {
    SwipeTracker t;
    t.stepDistance = 1;
    t.minGain = 1;
    t.maxGain = 1;
    t.holdsUntilFullStep = holds;
    return t;
}

// The gesture objects keep their templates as compile-time constants.
static_assert(SwipeTracker::threeFinger().warmup == 80);
static_assert(SwipeTracker::modifierScroll() == SwipeTracker{});

TEST(SwipeTracker, ThreeFingerIsTheScrollTemplateWithHysteresisAndWarmup) {
    SwipeTracker expected = SwipeTracker::modifierScroll();
    expected.holdsUntilFullStep = true;
    expected.warmup = 80;
    EXPECT_EQ(SwipeTracker::threeFinger(), expected);
    EXPECT_FALSE(SwipeTracker::modifierScroll().holdsUntilFullStep);
    EXPECT_EQ(SwipeTracker::modifierScroll().warmup, 0);
}

TEST(SwipeTracker, FirstSampleKeepsSpeedAtZeroAndUsesMinimumGain) {
    SwipeTracker t = SwipeTracker::modifierScroll();
    EXPECT_EQ(t.add(10, 5.0), 0);
    EXPECT_EQ(t.speed, 0);
    EXPECT_EQ(t.travel, 5);
    EXPECT_EQ(t.distance, 10);
    EXPECT_EQ(t.lastTime, 5.0);
}

TEST(SwipeTracker, GainNeverExceedsTheWarmupCapEvenWhenMinimumGainDoes) {
    SwipeTracker t = SwipeTracker::threeFinger();
    t.minGain = 1.5;
    t.add(10, 0);
    EXPECT_EQ(t.travel, 10) << "capped at 1 inside the warm-up";
}

// A steady stream at one speed: the first sample counts at the minimum gain, every later one at
// the speed gain (the smoothed speed settles on the first measured speed at once).
struct SpeedCase {
    double speed;
    double gain;
    friend void PrintTo(const SpeedCase& c, std::ostream* out) { *out << "speed_" << c.speed; }
};

class SwipeTrackerSpeed : public testing::TestWithParam<SpeedCase> {};

TEST_P(SwipeTrackerSpeed, SteadyScrollGain) {
    const SpeedCase c = GetParam();
    const double delta = c.speed * tick;
    SwipeTracker t = SwipeTracker::modifierScroll();
    std::int64_t steps = 0;
    constexpr int samples = 64;
    for (int i = 0; i < samples; ++i) {
        steps = t.add(delta, i * tick);
    }
    EXPECT_NEAR(t.speed, c.speed, 1e-9);
    const double expectedTravel = delta * 0.5 + (samples - 1) * delta * c.gain;
    EXPECT_NEAR(t.travel, expectedTravel, 1e-9);
    EXPECT_EQ(steps, static_cast<std::int64_t>(expectedTravel / 40));

    const double before = t.travel;
    t.add(delta, samples * tick);
    EXPECT_NEAR(t.travel - before, delta * c.gain, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(ByInputSpeed, SwipeTrackerSpeed,
                         testing::Values(SpeedCase{150, 0.5}, SpeedCase{300, 0.5},
                                         SpeedCase{450, 0.75}, SpeedCase{600, 1},
                                         SpeedCase{900, 1.5}, SpeedCase{1500, 2.5},
                                         SpeedCase{4000, 2.5}));

TEST(SwipeTracker, SpeedIsSmoothedFromTheSecondMeasurementOn) {
    SwipeTracker t = SwipeTracker::modifierScroll();
    t.add(0, 0);
    t.add(600 * tick, tick);
    EXPECT_EQ(t.speed, 600);
    t.add(1200 * tick, 2 * tick);
    EXPECT_NEAR(t.speed, 0.4 * 1200 + 0.6 * 600, 1e-9);
}

// Time stamps equal to or before the previous one: distance and travel count, speed holds.
class SwipeTrackerLateSample : public testing::TestWithParam<double> {};

TEST_P(SwipeTrackerLateSample, KeepsSpeedButCountsTravel) {
    SwipeTracker t = SwipeTracker::modifierScroll();
    t.add(600 * tick, 0);
    t.add(600 * tick, tick);
    ASSERT_EQ(t.speed, 600);
    const SwipeTracker before = t;

    t.add(10, GetParam());
    EXPECT_EQ(t.speed, 600);
    EXPECT_EQ(t.lastTime, GetParam());
    EXPECT_EQ(t.distance, before.distance + 10);
    EXPECT_EQ(t.travel, before.travel + 10) << "gain 1 at the held speed of 600";
}

INSTANTIATE_TEST_SUITE_P(SameOrEarlier, SwipeTrackerLateSample, testing::Values(tick, 0.0, -1.0));

// Warm-up of the three-finger configuration: the cap at a given total distance, observed at a
// speed high enough that only the cap limits the gain.
struct CapCase {
    double distance;
    double cap;
    friend void PrintTo(const CapCase& c, std::ostream* out) { *out << "distance_" << c.distance; }
};

class SwipeTrackerWarmup : public testing::TestWithParam<CapCase> {};

TEST_P(SwipeTrackerWarmup, CapRampsFromOneToMaxGain) {
    SwipeTracker t = SwipeTracker::threeFinger();
    t.distance = GetParam().distance - 1;
    t.speed = 1e6;
    t.add(1, 0); // first sample: the speed above stays
    EXPECT_DOUBLE_EQ(t.travel, GetParam().cap);
}

INSTANTIATE_TEST_SUITE_P(ThreeFinger, SwipeTrackerWarmup,
                         testing::Values(CapCase{1, 1}, CapCase{80, 1}, CapCase{100, 1.375},
                                         CapCase{120, 1.75}, CapCase{160, 2.5},
                                         CapCase{1000, 2.5}));

TEST(SwipeTracker, NoWarmupMeansTheFullCapFromTheStart) {
    SwipeTracker t = SwipeTracker::modifierScroll();
    t.speed = 1e6;
    t.add(1, 0);
    EXPECT_EQ(t.travel, 2.5);
}

// Sequences of deltas at unit gain and the step returned after each.
struct SequenceCase {
    const char* name;
    bool holds;
    std::vector<double> deltas;
    std::vector<std::int64_t> steps;
    friend void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }
};

class SwipeTrackerSteps : public testing::TestWithParam<SequenceCase> {};

TEST_P(SwipeTrackerSteps, StepAfterEachSample) {
    const SequenceCase& c = GetParam();
    SwipeTracker t = unitGain(c.holds);
    std::vector<std::int64_t> steps;
    for (std::size_t i = 0; i < c.deltas.size(); ++i) {
        steps.push_back(t.add(c.deltas[i], static_cast<double>(i)));
    }
    EXPECT_EQ(steps, c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SwipeTrackerSteps,
    testing::Values(
        // Without hysteresis the value is truncated toward zero: a full step in either direction.
        // Binary fractions keep the sums exact at the boundaries.
        SequenceCase{"TruncatesForward", false, {0.5, 0.375, 0.125, 1.5}, {0, 0, 1, 2}},
        SequenceCase{"TruncatesBackward", false, {-0.875, -0.125, -1.25}, {0, -1, -2}},
        SequenceCase{
            "JitterFlipsWithoutHysteresis", false, {1, -0.125, 0.125, -0.125}, {1, 0, 1, 0}},
        SequenceCase{
            "JitterHeldWithHysteresis", true, {1, -0.125, 0.125, -0.125, -0.875}, {1, 1, 1, 1, 0}},
        // At step 2: 1.5 holds, 1.0 drops to 1, 3.7 rises to 3.
        SequenceCase{"HoldsAtTwo", true, {2, -0.5, -0.5}, {2, 2, 1}},
        SequenceCase{"RisesFromTwo", true, {2, 1.7}, {2, 3}},
        SequenceCase{"SeveralStepsAtOnce", true, {0.2, 3.2}, {0, 3}},
        SequenceCase{"BackPastZero", true, {2, -3.5}, {2, -1}},
        SequenceCase{"NegativeSide", true, {-2, 0.5, 0.5}, {-2, -2, -1}},
        SequenceCase{"FirstStepBackNeedsAWholeStep", true, {-0.875, -0.125}, {0, -1}}));

TEST(SwipeTracker, FirstStepOfTheScrollNeedsFortyPointsOfTravel) {
    // The first sample counts at gain 0.5, so these deltas give travel of half their size.
    const struct {
        double delta;
        std::int64_t step;
    } cases[] = {{79.8, 0}, {80, 1}, {-79.8, 0}, {-80, -1}, {160, 2}, {-240, -3}};
    for (const auto& c : cases) {
        SwipeTracker t = SwipeTracker::modifierScroll();
        EXPECT_EQ(t.add(c.delta, 0), c.step) << "delta " << c.delta;
    }
}

// Non-finite samples are ignored: nothing changes and the current step comes back.
class SwipeTrackerNonFinite
    : public testing::TestWithParam<std::tuple<bool, std::pair<double, double>>> {};

TEST_P(SwipeTrackerNonFinite, SampleIsIgnored) {
    const auto [holds, sample] = GetParam();
    SwipeTracker t = unitGain(holds);
    t.add(2.5, 0);
    t.add(0.2, 1);
    const SwipeTracker before = t;

    EXPECT_EQ(t.add(sample.first, sample.second), 2);
    EXPECT_EQ(t, before);
    EXPECT_EQ(t.add(1, 2), 3) << "later samples carry on";
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    DeltaOrTime, SwipeTrackerNonFinite,
    testing::Combine(testing::Bool(), testing::Values(std::pair{nan, 3.0}, std::pair{inf, 3.0},
                                                      std::pair{-inf, 3.0}, std::pair{1.0, nan},
                                                      std::pair{1.0, inf}, std::pair{1.0, -inf})));

TEST(SwipeTracker, HugeTravelSaturatesTheStepCount) {
    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    constexpr auto bottom = std::numeric_limits<std::int64_t>::min();
    for (bool holds : {false, true}) {
        SCOPED_TRACE(holds ? "with hysteresis" : "without hysteresis");
        SwipeTracker t = unitGain(holds);
        EXPECT_EQ(t.add(1e300, 0), top);
        EXPECT_EQ(t.add(1e308, 1), top);
        EXPECT_EQ(t.add(1e308, 2), top);
        EXPECT_TRUE(std::isfinite(t.travel));
        EXPECT_TRUE(std::isfinite(t.distance));

        EXPECT_EQ(t.add(-1e308, 3), top) << "still far beyond the range";
        for (int i = 0; i < 4; ++i) {
            t.add(-1e308, 4 + i);
        }
        EXPECT_EQ(t.add(-1e308, 9), bottom);
        EXPECT_TRUE(std::isfinite(t.travel));
    }
}

TEST(SwipeTracker, InstantaneousSpeedOverflowStaysFinite) {
    SwipeTracker t = SwipeTracker::modifierScroll();
    t.add(0, 0);
    t.add(1e300, 1e-300);
    EXPECT_TRUE(std::isfinite(t.speed));
    t.add(1e300, 2e-300);
    EXPECT_TRUE(std::isfinite(t.speed));
    EXPECT_TRUE(std::isfinite(t.travel));
}

} // namespace
} // namespace vesk
