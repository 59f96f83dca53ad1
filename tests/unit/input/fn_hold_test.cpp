// The fn hold on virtual time: when a hold begins, what ends it, and what cancels the wait.
#include "input/fn_hold.h"
#include "platform/sim/sim_platform.h"

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// One scripted keyboard event: at a time after the start, the held flags change or a key is
// pressed with whatever is held.
struct Step {
    // Measured from the start of the script, not from the previous step, so steps must be listed
    // in order of time.
    double at;
    enum class Kind { flags, key } kind;
    EventFlags flags = 0;
};

Step flags(double at, EventFlags f) {
    return {at, Step::Kind::flags, f};
}
// Carries no flags of its own: the key is pressed with whatever the last flags step left held.
Step key(double at) {
    return {at, Step::Kind::key};
}

struct HoldCase {
    const char* name;
    std::vector<Step> steps;
    /// "begin@t" and "end@t", t in milliseconds after the start.
    std::vector<std::string> expected;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }
};

class FnHoldCases : public testing::TestWithParam<HoldCase> {};

// Replays a script on virtual time and compares the callbacks with their times, so both a missing
// callback and a late one fail.
TEST_P(FnHoldCases, Callbacks) {
    sim::SimPlatform sim;
    FnHold hold(sim.platform(), sim.input());
    std::vector<std::string> seen;
    const double start = sim.now();
    auto record = [&](const char* what) {
        std::ostringstream line;
        // Rounded to whole milliseconds, because the summed floating-point times may miss an exact
        // value by a tiny amount.
        line << what << "@" << std::lround((sim.now() - start) * 1000);
        seen.push_back(line.str());
    };
    hold.onBegin = [&] { record("begin"); };
    hold.onEnd = [&] { record("end"); };
    hold.start();

    for (const Step& step : GetParam().steps) {
        // Advances only by what is left until the step. With 0.1 s elapsed, a step at 0.4 moves
        // the clock by 0.3 s.
        sim.advance(step.at - (sim.now() - start));
        if (step.kind == Step::Kind::flags) {
            sim.keyboard().setFlags(step.flags);
        } else {
            sim.keyboard().pressKey(keycode::a, "a");
        }
    }
    // Far longer than the 0.3 s delay, so a wait still pending after the last step shows up as a
    // begin.
    sim.advance(2);
    EXPECT_EQ(seen, GetParam().expected);
}

constexpr EventFlags fn = eventflag::fn;
// The low bits tell which physical key; they never matter.
constexpr EventFlags leftFnBits = 0x100;

// A hold begins after 0.3 s of fn alone. Another modifier, caps lock included, cancels the wait,
// and the full delay runs again once fn is alone: shift leaving at 0.2 s gives a begin at 500 ms.
// A repeated fn event restarts nothing, so the begin stays at 300 ms. A typed key cancels the wait
// or ends the hold, and fn staying down does not begin another. An expected list without an end
// means that nothing ended the hold before the script ran out.
INSTANTIATE_TEST_SUITE_P(
    Cases, FnHoldCases,
    testing::Values(
        HoldCase{"ReleasedWithinTheDelay", {flags(0, fn), flags(0.29, 0)}, {}},
        HoldCase{"HeldThenReleased", {flags(0, fn), flags(0.5, 0)}, {"begin@300", "end@500"}},
        HoldCase{"HeldWithDeviceBits",
                 {flags(0, fn | leftFnBits), flags(0.4, 0)},
                 {"begin@300", "end@400"}},
        HoldCase{"ShiftJoinsBeforeTheDelayThenLeaves",
                 {flags(0, fn), flags(0.1, fn | eventflag::shift), flags(0.2, fn)},
                 {"begin@500"}},
        HoldCase{"ShiftJoinsDuringTheHold",
                 {flags(0, fn), flags(0.4, fn | eventflag::shift)},
                 {"begin@300", "end@400"}},
        HoldCase{"KeyTypedDuringTheHold", {flags(0, fn), key(0.6)}, {"begin@300", "end@600"}},
        HoldCase{"KeyTypedBeforeTheDelay", {flags(0, fn), key(0.2)}, {}},
        HoldCase{"CapsLockOn", {flags(0, fn | eventflag::capsLock)}, {}},
        HoldCase{"RepeatedFnWhileWaiting", {flags(0, fn), flags(0.2, fn)}, {"begin@300"}},
        HoldCase{"RepeatedFnWhileHolding",
                 {flags(0, fn), flags(0.4, fn), flags(0.9, 0)},
                 {"begin@300", "end@900"}},
        HoldCase{"ControlAlone", {flags(0, eventflag::control)}, {}},
        HoldCase{"SecondHold",
                 {flags(0, fn), flags(0.5, 0), flags(1.0, fn), flags(1.2, 0)},
                 {"begin@300", "end@500"}},
        HoldCase{"SecondHoldLongEnough",
                 {flags(0, fn), flags(0.5, 0), flags(0.6, fn), flags(1.0, 0)},
                 {"begin@300", "end@500", "begin@900", "end@1000"}}));

TEST(FnHold, MonitorsFlagsAndKeyDownsOfOtherApplicationsOnce) {
    sim::SimPlatform sim;
    FnHold hold(sim.platform(), sim.input());
    EXPECT_FALSE(hold.monitoring());
    hold.start();
    // A second start must not add a monitor, or every event would be handled twice.
    hold.start();
    EXPECT_EQ(sim.keyboard().globalMonitors(),
              std::vector<EventMask>{eventmask::flagsChanged | eventmask::keyDown});
    // Pins the numeric mask: bits 12 and 10, 4096 + 1024 = 5120.
    EXPECT_EQ(eventmask::flagsChanged | eventmask::keyDown, 5120u);
}

// A refused monitor leaves the component not monitoring, which is what lets a later start ask
// again.
TEST(FnHold, WithoutAMonitorNothingIsReportedAndALaterStartTriesAgain) {
    sim::SimPlatform sim;
    FnHold hold(sim.platform(), sim.input());
    int begins = 0;
    hold.onBegin = [&] { ++begins; };
    sim.keyboard().refuseMonitors(true);
    hold.start();
    EXPECT_FALSE(hold.monitoring());
    sim.keyboard().setFlags(eventflag::fn);
    sim.advance(1);
    EXPECT_EQ(begins, 0);

    sim.keyboard().refuseMonitors(false);
    hold.start();
    // The fn flag is still set from the refused attempt. Clearing it makes the next press a real
    // change from nothing held.
    sim.keyboard().setFlags(0);
    // Held for 0.5 s, longer than the 0.3 s delay, so exactly one begin is due.
    sim.keyboard().holdFlags(eventflag::fn, 0.5);
    sim.advance(1);
    EXPECT_EQ(begins, 1);
}

TEST(FnHold, DestroyedWhileWaitingRunsNothing) {
    sim::SimPlatform sim;
    int begins = 0;
    {
        FnHold hold(sim.platform(), sim.input());
        hold.onBegin = [&] { ++begins; };
        hold.start();
        sim.keyboard().setFlags(eventflag::fn);
        EXPECT_TRUE(hold.waiting());
    }
    sim.advance(1);
    EXPECT_EQ(begins, 0);
    EXPECT_TRUE(sim.keyboard().globalMonitors().empty());
}

} // namespace
} // namespace vesk
