// Haptic ticks: the actuator or the fallback performer, and repeats 0.08 s apart.
#include "input/haptics.h"
#include "platform/sim/sim_platform.h"

#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using sim::SimHapticTap;

// Turns absolute tap times into offsets from the start, so they can be compared with the table.
std::vector<double> relative(const std::vector<double>& times, double start) {
    std::vector<double> result;
    for (const double t : times) {
        result.push_back(t - start);
    }
    return result;
}

// The first tap comes at once and each further one 0.08 s later, the same with and without an
// actuator. A count of zero still gives one tap.
TEST(Haptics, TicksRepeatEightyMillisecondsApart) {
    const struct {
        int times;
        std::vector<double> at;
    } cases[] = {{0, {0}}, {1, {0}}, {2, {0, 0.08}}, {3, {0, 0.08, 0.16}}};
    for (const bool actuator : {true, false}) {
        for (const auto& c : cases) {
            sim::SimPlatform sim;
            sim.haptics().setActuatorAvailable(actuator);
            Haptics haptics(sim.platform(), sim.input());
            const double start = sim.now();
            haptics.tick(c.times);
            // The last repeat in the table is due at 0.16 s, so one second also reveals any extra
            // taps.
            sim.advance(1);
            const auto at = relative(sim.haptics().tapTimes(), start);
            // The sizes must match before the loop indexes both lists.
            ASSERT_EQ(at.size(), c.at.size()) << c.times << " actuator " << actuator;
            for (std::size_t i = 0; i < at.size(); ++i) {
                // Compared with a tolerance, because sums such as 0.08 + 0.08 on the virtual clock
                // need not be exact.
                EXPECT_NEAR(at[i], c.at[i], 1e-9);
            }
        }
    }
}

TEST(Haptics, ActuatorTapsTheLightActuation) {
    sim::SimPlatform sim;
    Haptics haptics(sim.platform(), sim.input());
    EXPECT_TRUE(haptics.hasActuator());
    // Called without a count, this plays a single tap. The clock is not advanced, so the tap must
    // happen within the call.
    haptics.tick();
    ASSERT_EQ(sim.haptics().taps().size(), 1u);
    const SimHapticTap& tap = sim.haptics().taps().front();
    EXPECT_EQ(tap.source, SimHapticTap::Source::actuator);
    EXPECT_EQ(tap.actuationId, 4);
    EXPECT_EQ(tap.flags, 0u);
}

// The source is chosen by whether an actuator is available. The fallback uses a system pattern and
// asks for it to be played now.
TEST(Haptics, WithoutAnActuatorThePerformerPlaysTheLevelChangeOnce) {
    sim::SimPlatform sim;
    sim.haptics().setActuatorAvailable(false);
    Haptics haptics(sim.platform(), sim.input());
    EXPECT_FALSE(haptics.hasActuator());
    haptics.tick(1);
    sim.advance(1);
    ASSERT_EQ(sim.haptics().taps().size(), 1u);
    const SimHapticTap& tap = sim.haptics().taps().front();
    EXPECT_EQ(tap.source, SimHapticTap::Source::performer);
    EXPECT_EQ(tap.pattern, HapticPattern::levelChange);
    EXPECT_EQ(tap.when, HapticPerformanceTime::now);
}

TEST(Haptics, PendingRepeatsEndWithTheComponent) {
    sim::SimPlatform sim;
    {
        Haptics haptics(sim.platform(), sim.input());
        haptics.tick(3);
        EXPECT_EQ(sim.haptics().openActuators(), 1u);
    }
    EXPECT_EQ(sim.haptics().openActuators(), 0u) << "the actuator closes";
    sim.advance(1);
    EXPECT_EQ(sim.haptics().taps().size(), 1u);
}

} // namespace
} // namespace vesk
