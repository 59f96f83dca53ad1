// Made-up scroll phases of wheel clicks, on virtual time.
#include "platform/linux/input/wheel_phases.h"
#include "platform/sim/sim_dispatch.h"

#include <vector>

#include <gtest/gtest.h>

namespace vesk::x11 {
namespace {

// Feeds clicks to WheelPhases on virtual time and checks the phases it hands to its handler. The
// fixture's handler appends each delivery to seen and returns answer, so a test can compare the
// whole sequence and choose the reply that click() should pass back.
struct Delivered {
    std::int64_t phase;
    double delta;
    EventFlags flags;
    friend bool operator==(const Delivered&, const Delivered&) = default;
};

class WheelPhasesTest : public ::testing::Test {
protected:
    sim::SimDispatch dispatch;
    std::vector<Delivered> seen;
    bool answer = false;
    // Declared last because it is built from dispatch and its handler uses seen and answer, which
    // must exist first.
    WheelPhases phases{dispatch, [this](std::int64_t phase, double delta, EventFlags flags) {
                           seen.push_back({phase, delta, flags});
                           return answer;
                       }};
};

TEST_F(WheelPhasesTest, ClicksBeginChangeAndEndAfterAnIdle) {
    const EventFlags fn = eventflag::fn;
    EXPECT_FALSE(phases.click(+1, fn));
    dispatch.advance(WheelPhases::idle * 0.9);
    phases.click(+1, fn);
    dispatch.advance(WheelPhases::idle * 0.9);
    phases.click(-1, fn | eventflag::shift);
    EXPECT_TRUE(phases.inGesture());
    // The idle time counts from the latest click: 0.99 of it brings nothing, and 0.02 more makes
    // 1.01, which delivers the end.
    dispatch.advance(WheelPhases::idle * 0.99);
    EXPECT_EQ(seen.size(), 3u); // no end yet
    dispatch.advance(WheelPhases::idle * 0.02);
    const double d = WheelPhases::clickDistance;
    // The end has no distance of its own and repeats the flags of the last click, here with shift.
    EXPECT_EQ(seen, (std::vector<Delivered>{{WheelPhases::began, d, fn},
                                            {WheelPhases::changed, d, fn},
                                            {WheelPhases::changed, -d, fn | eventflag::shift},
                                            {WheelPhases::ended, 0, fn | eventflag::shift}}));
    EXPECT_FALSE(phases.inGesture());
    // After the end, the next click begins again; the answer is the handler's.
    answer = true;
    EXPECT_TRUE(phases.click(-1, 0));
    EXPECT_EQ(seen.back(), (Delivered{WheelPhases::began, -d, 0}));
}

} // namespace
} // namespace vesk::x11
