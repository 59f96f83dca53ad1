// The three-finger swipe on simulated contact frames: begin, steps, missed frames, the fling,
// stop, start, logging, and the touch thread's callbacks on the main queue.
#include "input/three_finger_swipe.h"
#include "platform/sim/sim_platform.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using sim::SimTouchFrame;
using sim::touching;

constexpr TouchDevice pad{1};
constexpr double frameTime = 0.01;

// Three fingers around a height, level with each other.
SimTouchFrame three(float y) {
    return {touching({y - 0.02f, y, y + 0.02f})};
}

class ThreeFingerTest : public testing::Test {
protected:
    sim::SimPlatform sim;
    std::vector<std::string> seen;
    std::unique_ptr<ThreeFingerSwipe> swipe;
    double time = 0;

    ThreeFingerTest() {
        sim.trackpad().setDevices(std::vector<TouchDevice>{pad});
        swipe = std::make_unique<ThreeFingerSwipe>(sim.platform(), sim.input());
        swipe->onBegin = [this] { seen.push_back("begin"); };
        swipe->onStep = [this](std::int64_t n) {
            seen.push_back((n > 0 ? "step+" : "step") + std::to_string(n));
        };
        swipe->onEnd = [this] { seen.push_back("end"); };
        swipe->start();
    }

    // One frame on the "touch thread" (the test's), 10 ms after the previous one.
    void frame(const SimTouchFrame& f) {
        time += frameTime;
        sim.trackpad().deliverFrame(pad, f, time);
    }
    // Frames of three fingers moving from one height to another in steps of `by`.
    void move(float from, float to, float by) {
        const int count = static_cast<int>(std::lround((to - from) / by));
        for (int i = 0; i <= count; ++i) {
            frame(three(from + by * static_cast<float>(i)));
        }
    }
    std::vector<std::string> delivered() {
        sim.runUntilIdle();
        return seen;
    }
    std::vector<std::string> log() { return sim.log().messages(logcategory::threeFinger); }
};

TEST_F(ThreeFingerTest, StartsEveryDeviceAndLogsTheCount) {
    EXPECT_TRUE(swipe->started());
    EXPECT_TRUE(sim.trackpad().started(pad));
    EXPECT_EQ(log(), std::vector<std::string>{"three-finger started, devices=1"});
    const auto entries = sim.log().entries();
    EXPECT_EQ(entries.front().subsystem, "com.halvorin.vesk");
    EXPECT_EQ(entries.front().level, LogLevel::notice);
}

TEST_F(ThreeFingerTest, BeginNeedsThreeLevelFingers) {
    const struct {
        const char* name;
        std::vector<TouchContact> contacts;
        bool begins;
    } cases[] = {
        {"spread 0.19", touching({0.0f, 0.1f, 0.19f}), true},
        {"spread 0.2", touching({0.0f, 0.1f, 0.2f}), false},
        {"two fingers", touching({0.5f, 0.5f}), false},
        {"four fingers", touching({0.5f, 0.5f, 0.5f, 0.5f}), false},
        {"three touching of four contacts",
         {{contactstate::touching, 0.1f, 0.5f},
          {3, 0.2f, 0.9f},
          {contactstate::touching, 0.3f, 0.5f},
          {contactstate::touching, 0.4f, 0.5f}},
         true},
    };
    for (const auto& c : cases) {
        ThreeFingerSwipe gesture(sim.platform(), sim.input());
        int begins = 0;
        gesture.onBegin = [&] { ++begins; };
        gesture.start();
        gesture.frame(c.contacts.data(), static_cast<std::int32_t>(c.contacts.size()), 1);
        EXPECT_EQ(gesture.trackingFlag(), c.begins) << c.name;
        EXPECT_EQ(begins, 0) << c.name << ": callbacks wait for the main queue";
        sim.runUntilIdle();
        EXPECT_EQ(begins, c.begins ? 1 : 0) << c.name;
        gesture.stop();
        sim.runUntilIdle();
    }
}

TEST_F(ThreeFingerTest, SwipeUpStepsForwardAndLiftingEndsIt) {
    frame(three(0.2f));
    EXPECT_TRUE(swipe->trackingFlag());
    move(0.2f, 0.5f, 0.01f);
    const std::size_t beforeLift = delivered().size();
    frame({});
    EXPECT_FALSE(swipe->trackingFlag());

    const auto calls = delivered();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "begin");
    EXPECT_EQ(calls.back(), "end");
    for (std::size_t i = 1; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].rfind("step+", 0), 0u) << calls[i];
    }
    EXPECT_GT(calls.size(), beforeLift + 1) << "the fling of a fast swipe adds a step";
    EXPECT_EQ(log(), (std::vector<std::string>{"three-finger started, devices=1",
                                               "three-finger first frame, contacts=3",
                                               "three-finger began"}));
}

// Worked through by hand: smoothing 0.35, 1200 units a pad, the warm-up cap, the velocity and a
// fling of 0.15 s at 0.4 weight. Frames 10 ms apart, the fingers jumping from 0.5 to 0.6:
//   frame 2: y 0.535, d 42, travel 21 (first sample, gain 0.5), velocity 1680
//   frame 3: y 0.55775, d 27.3, gain 1 (capped), travel 48.3 -> step 1, velocity 2100
//   frame 4: y 0.5725, d 17.7, gain 1.13 (warm-up ramp), travel 68.4, velocity 1970
//   lift: fling of 118.2 units at gain 2.5, travel 363.9 -> step 9
TEST_F(ThreeFingerTest, ShortFlickStepsExactly) {
    frame(three(0.5f));
    frame(three(0.6f));
    frame(three(0.6f));
    frame(three(0.6f));
    EXPECT_EQ(delivered(), (std::vector<std::string>{"begin", "step+1"}));
    frame({});
    EXPECT_EQ(delivered(), (std::vector<std::string>{"begin", "step+1", "step+8", "end"}));
}

TEST_F(ThreeFingerTest, SwipeDownStepsBackward) {
    move(0.8f, 0.5f, -0.01f);
    frame({});
    const auto calls = delivered();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1], "step-1");
}

// The first 80 units (1/15 of the pad) count at a gain of at most 1 and the first frame makes
// no step: a slow, short swipe makes none.
TEST_F(ThreeFingerTest, ShortSlowSwipeMakesNoStep) {
    move(0.5f, 0.52f, 0.001f);
    EXPECT_EQ(delivered(), std::vector<std::string>{"begin"});
}

TEST_F(ThreeFingerTest, FingerLiftedForAFewFramesResumesWithoutAJump) {
    move(0.2f, 0.3f, 0.01f);
    const auto before = delivered();
    for (int i = 0; i < 7; ++i) {
        frame({touching({0.3f, 0.3f})});
    }
    // Back with three fingers far higher up: the swipe goes on from there without a step.
    frame(three(0.9f));
    frame(three(0.9f));
    EXPECT_TRUE(swipe->trackingFlag());
    EXPECT_EQ(delivered(), before);
    move(0.9f, 0.6f, -0.01f);
    EXPECT_GT(delivered().size(), before.size()) << "moves after the gap count again";
}

TEST_F(ThreeFingerTest, EightFramesWithoutThreeFingersEndTheSwipe) {
    move(0.2f, 0.3f, 0.01f);
    for (int i = 0; i < 7; ++i) {
        frame({touching({0.3f, 0.3f, 0.3f, 0.3f})});
    }
    EXPECT_TRUE(swipe->trackingFlag()) << "a fourth finger is a missed frame";
    frame({touching({0.3f, 0.3f, 0.3f, 0.3f})});
    EXPECT_FALSE(swipe->trackingFlag());
    EXPECT_EQ(delivered().back(), "end");
}

TEST_F(ThreeFingerTest, HysteresisHoldsTheStepAroundABoundary) {
    move(0.2f, 0.45f, 0.01f);
    const auto forward = delivered();
    // Back and forth by less than a step's worth: nothing changes.
    move(0.45f, 0.44f, -0.005f);
    move(0.44f, 0.45f, 0.005f);
    EXPECT_EQ(delivered(), forward);
}

TEST_F(ThreeFingerTest, StopDuringASwipeEndsItWithoutAFling) {
    move(0.2f, 0.5f, 0.01f);
    const auto before = delivered();
    swipe->stop();
    EXPECT_FALSE(swipe->trackingFlag());
    EXPECT_FALSE(sim.trackpad().started(pad));
    auto expected = before;
    expected.push_back("end");
    EXPECT_EQ(delivered(), expected);

    frame(three(0.5f));
    EXPECT_EQ(delivered(), expected) << "a stopped device delivers nothing";
}

TEST_F(ThreeFingerTest, StartTwiceDoesNothingTheSecondTime) {
    swipe->start();
    using Call = sim::SimTrackpad::TouchCall;
    EXPECT_EQ(sim.trackpad().touchCalls(),
              (std::vector<Call>{{Call::Kind::registered, pad}, {Call::Kind::started, pad}}));
    EXPECT_EQ(log().size(), 1u);
}

TEST_F(ThreeFingerTest, EachStartLogsTheFirstFrameAgain) {
    frame({touching({0.5f})});
    frame({touching({0.5f})});
    swipe->stop();
    swipe->start();
    frame({touching({0.5f, 0.6f})});
    EXPECT_EQ(log(), (std::vector<std::string>{"three-finger started, devices=1",
                                               "three-finger first frame, contacts=1",
                                               "three-finger started, devices=1",
                                               "three-finger first frame, contacts=2"}));
    EXPECT_EQ(sim.trackpad().touchCalls().size(), 5u) << "registered, started, stopped, again";
}

TEST_F(ThreeFingerTest, FrameWithoutContactArrayIsIgnored) {
    SimTouchFrame empty;
    empty.nullTouches = true;
    frame(empty);
    EXPECT_EQ(log().size(), 1u) << "not even the first-frame line";
}

TEST(ThreeFingerSwipe, WithoutDevicesStartDoesNothingAndALaterStartTriesAgain) {
    sim::SimPlatform sim;
    ThreeFingerSwipe swipe(sim.platform(), sim.input());
    swipe.start();
    sim.trackpad().setDevices(std::vector<TouchDevice>{});
    swipe.start();
    EXPECT_FALSE(swipe.started());
    EXPECT_TRUE(sim.log().messages(logcategory::threeFinger).empty());
    swipe.stop();

    // A null entry of the list is counted but never started.
    sim.trackpad().setDevices(std::vector<TouchDevice>{TouchDevice{}, pad});
    swipe.start();
    EXPECT_TRUE(swipe.started());
    EXPECT_EQ(sim.log().messages(logcategory::threeFinger),
              std::vector<std::string>{"three-finger started, devices=2"});
    using Call = sim::SimTrackpad::TouchCall;
    EXPECT_EQ(sim.trackpad().touchCalls(),
              (std::vector<Call>{{Call::Kind::registered, pad}, {Call::Kind::started, pad}}));
}

TEST(ThreeFingerSwipe, FramesAndCallbacksAfterTheGestureIsGoneAreIgnored) {
    sim::SimPlatform sim;
    sim.trackpad().setDevices(std::vector<TouchDevice>{pad});
    int calls = 0;
    {
        ThreeFingerSwipe swipe(sim.platform(), sim.input());
        swipe.onBegin = [&] { ++calls; };
        swipe.start();
        sim.trackpad().deliverFrame(pad, three(0.5f), 1);
    }
    EXPECT_FALSE(sim.trackpad().started(pad)) << "destroying stops the devices";
    sim.trackpad().start(pad, 0); // the framework keeps the stale registration
    EXPECT_TRUE(sim.trackpad().deliverFrame(pad, three(0.5f), 2));
    sim.runUntilIdle();
    EXPECT_EQ(calls, 0);
}

// The same swipes played on the test's thread and on a real touch thread give the same
// callbacks, in order, all on the main thread; meanwhile the main thread reads trackingFlag.
TEST(ThreeFingerSwipe, TouchThreadDeliversEveryCallbackOnTheMainQueueInOrder) {
    std::vector<SimTouchFrame> frames;
    for (int i = 0; i < 40; ++i) {
        const bool up = i % 2 == 0;
        auto swipe = sim::threeFingerSwipeFrames(up ? 0.1f : 0.9f, up ? 0.9f : 0.1f, 60);
        frames.insert(frames.end(), swipe.begin(), swipe.end());
        frames.push_back({touching({0.5f})}); // a stray touch between swipes
    }

    auto play = [&](bool threaded) {
        sim::SimPlatform sim;
        sim.trackpad().setDevices(std::vector<TouchDevice>{pad});
        ThreeFingerSwipe swipe(sim.platform(), sim.input());
        const auto mainThread = std::this_thread::get_id();
        std::vector<std::string> calls;
        bool offMain = false;
        swipe.onBegin = [&] {
            offMain |= std::this_thread::get_id() != mainThread;
            calls.push_back("begin");
        };
        swipe.onStep = [&](std::int64_t n) {
            offMain |= std::this_thread::get_id() != mainThread;
            calls.push_back(std::to_string(n));
        };
        swipe.onEnd = [&] {
            offMain |= std::this_thread::get_id() != mainThread;
            calls.push_back("end");
        };
        swipe.start();
        auto deliver = [&] {
            double t = 0;
            for (const SimTouchFrame& f : frames) {
                t += 1.0 / 120;
                sim.trackpad().deliverFrame(pad, f, t);
            }
        };
        if (threaded) {
            std::atomic<bool> done = false;
            std::thread touchThread([&] {
                deliver();
                done = true;
            });
            while (!done) {
                static_cast<void>(swipe.trackingFlag());
                sim.runUntilIdle();
            }
            touchThread.join();
        } else {
            deliver();
        }
        sim.runUntilIdle();
        EXPECT_FALSE(offMain);
        EXPECT_FALSE(swipe.trackingFlag());
        return calls;
    };

    const auto expected = play(false);
    const auto threaded = play(true);
    EXPECT_EQ(threaded, expected);
    int begins = 0;
    int ends = 0;
    for (const std::string& call : expected) {
        begins += call == "begin" ? 1 : 0;
        ends += call == "end" ? 1 : 0;
    }
    EXPECT_EQ(begins, 40);
    EXPECT_EQ(ends, 40);
}

} // namespace
} // namespace vesk
