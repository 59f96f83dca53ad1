// The scroll tap on a real X server: the wheel is taken only while the gesture modifier is
// held, with made-up phases, and the window under the pointer gets what the tap passes.
#include "input/modifier_scroll.h"
#include "input/three_finger_swipe.h"
#include "linux/input_fixture.h"

#include <vector>

namespace vesk::test {
namespace {

class ScrollTapTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        if (!backend) {
            return;
        }
        window = std::make_unique<ButtonWindow>(*probe, Rect{200, 150, 400, 300});
        Point centre = window->centre();
        xdotool({"mousemove", std::to_string(static_cast<int>(centre.x)),
                 std::to_string(static_cast<int>(centre.y))});
        tap = backend->input().eventTaps.createScrollTap([this](const ScrollEvent& event) {
            seen.push_back(event);
            return verdict;
        });
    }
    void TearDown() override {
        tap.reset();
        window.reset();
        InputTest::TearDown();
    }

    /// Clicks the wheel (4 up, 5 down) count times with modifier keys held.
    void wheel(const std::string& modifiers, int button, int count = 1) {
        std::vector<std::string> arguments;
        if (!modifiers.empty()) {
            arguments = {"keydown", modifiers};
        }
        for (const auto& a : std::vector<std::string>{"click", "--repeat", std::to_string(count),
                                                      "--delay", "20", std::to_string(button)}) {
            arguments.push_back(a);
        }
        if (!modifiers.empty()) {
            arguments.insert(arguments.end(), {"keyup", modifiers});
        }
        xdotool(arguments);
    }

    std::vector<std::int64_t> phases() const {
        std::vector<std::int64_t> result;
        for (const ScrollEvent& e : seen) {
            result.push_back(e.scrollPhase);
        }
        return result;
    }

    /// Clicks the wheel without modifiers and waits until the window has it: whatever an
    /// earlier click made arrived before.
    bool windowGetsPlainClick() {
        std::size_t before = window->presses().size();
        wheel("", 5);
        return spinUntil([&] { return window->presses().size() > before; }) &&
               window->presses().back() == 5;
    }

    std::unique_ptr<ButtonWindow> window;
    std::unique_ptr<ScrollTap> tap;
    std::vector<ScrollEvent> seen;
    EventVerdict verdict = EventVerdict::drop;
};

TEST_P(ScrollTapTest, SuperWheelIsTakenWithPhasesAndTheWindowGetsNothing) {
    ASSERT_TRUE(tap);
    EXPECT_FALSE(backend->input().eventTaps.createScrollTap([](const ScrollEvent&) {
        return EventVerdict::pass;
    })) << "one tap at a time";
    double start = backend->dispatch().now();
    wheel("super", 4, 3);
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 4; }))
        << seen.size() << " events; the window got " << window->presses().size();
    EXPECT_EQ(phases(), (std::vector<std::int64_t>{scrollphase::began, scrollphase::changed,
                                                   scrollphase::changed, scrollphase::ended}));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].pointDeltaAxis1, 80) << i;
        EXPECT_EQ(seen[i].flags & eventflag::deviceIndependent, eventflag::fn | eventflag::command);
        EXPECT_EQ(seen[i].momentumPhase, momentumphase::none);
        EXPECT_EQ(seen[i].directionInvertedFromDevice, std::optional<bool>(false));
        EXPECT_EQ(seen[i].type, TapEventType::scrollWheel);
    }
    EXPECT_EQ(seen[3].pointDeltaAxis1, 0);
    // Time stamps are on the Dispatch clock, in nanoseconds, in order.
    EXPECT_GE(static_cast<double>(seen[0].timestamp) / 1e9, start);
    EXPECT_LE(seen[0].timestamp, seen[2].timestamp);
    EXPECT_GE(seen[3].timestamp - seen[2].timestamp, 0.2e9);
    // Wheel down is the other sign; extra modifiers and locks still start a gesture.
    seen.clear();
    xdotool({"key", "Num_Lock"});
    wheel("super+shift", 5);
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0].pointDeltaAxis1, -80);
    EXPECT_EQ(seen[0].flags, eventflag::fn | eventflag::command | eventflag::shift);
    // The window heard none of it, and a plain click still reaches it.
    EXPECT_TRUE(windowGetsPlainClick());
    EXPECT_EQ(window->presses(), (std::vector<int>{5}));
    EXPECT_EQ(seen.size(), 2u) << "a wheel without the modifier is not the tap's";
}

TEST_P(ScrollTapTest, APassedClickReachesTheWindow) {
    verdict = EventVerdict::pass;
    wheel("super", 4);
    ASSERT_TRUE(spinUntil([&] { return window->presses().size() == 1; }));
    EXPECT_EQ(window->presses().front(), 4);
    EXPECT_EQ(seen.front().scrollPhase, scrollphase::began);
}

TEST_P(ScrollTapTest, TheGrabsFollowTheGestureModifier) {
    auto* x11Tap = static_cast<x11::X11ScrollTap*>(tap.get());
    tap->setGestureModifier(eventflag::control);
    wheel("super", 4);
    wheel("ctrl", 4);
    ASSERT_TRUE(spinUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front().flags, eventflag::control);
    EXPECT_TRUE(windowGetsPlainClick());
    EXPECT_EQ(window->presses(), (std::vector<int>{4, 5})) << "super+wheel went to the window";
    ASSERT_TRUE(spinUntil([&] { return seen.back().scrollPhase == scrollphase::ended; }));
    // Off: nothing is grabbed, every wheel reaches the window.
    tap->setGestureModifier(std::nullopt);
    EXPECT_TRUE(x11Tap->grabbedMasks().empty());
    seen.clear();
    wheel("ctrl", 4);
    wheel("super", 4);
    EXPECT_TRUE(windowGetsPlainClick());
    EXPECT_EQ(window->presses(), (std::vector<int>{4, 5, 4, 4, 5}));
    // Option, and a disabled tap, which takes nothing until enabled again.
    tap->setGestureModifier(eventflag::option);
    tap->enable(false);
    EXPECT_FALSE(tap->isEnabled());
    EXPECT_TRUE(x11Tap->grabbedMasks().empty());
    tap->enable(true);
    wheel("alt", 5);
    ASSERT_TRUE(spinUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front().flags, eventflag::option);
    EXPECT_TRUE(seen.size() <= 2 && windowGetsPlainClick());
    EXPECT_EQ(window->presses().size(), 6u);
    // Destroyed, the tap leaves nothing behind.
    tap.reset();
    wheel("alt", 4);
    EXPECT_TRUE(windowGetsPlainClick());
    EXPECT_EQ(window->presses(), (std::vector<int>{4, 5, 4, 4, 5, 5, 4, 5}));
}

TEST_P(ScrollTapTest, SuperWheelStepsTheModifierScroll) {
    tap.reset(); // the modifier scroll makes its own
    ModifierScroll scroll(backend->platform(), backend->input());
    std::vector<std::string> calls;
    scroll.onBegin = [&] { calls.push_back("begin"); };
    scroll.onStep = [&](std::int64_t n) { calls.push_back("step " + std::to_string(n)); };
    scroll.onEnd = [&] { calls.push_back("end"); };
    ASSERT_TRUE(scroll.start());
    // One click alone is one step; the other way round, the other sign.
    wheel("super", 4);
    ASSERT_TRUE(spinUntil([&] { return calls.size() == 3; })) << calls.size();
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "step 1", "end"}));
    calls.clear();
    wheel("super", 5, 2);
    ASSERT_TRUE(spinUntil([&] { return !calls.empty() && calls.back() == "end"; }));
    EXPECT_EQ(calls.front(), "begin");
    EXPECT_EQ(calls[1], "step -1");
    EXPECT_GE(calls.size(), 3u);
    // The window under the pointer heard none of it, but a plain wheel.
    calls.clear();
    EXPECT_TRUE(windowGetsPlainClick());
    EXPECT_EQ(window->presses(), (std::vector<int>{5}));
    EXPECT_TRUE(calls.empty());

    // Choosing option moves the grab: Alt+wheel steps, Super+wheel scrolls the window again.
    scroll.setModifier(eventflag::option);
    wheel("alt", 4);
    ASSERT_TRUE(spinUntil([&] { return calls.size() == 3; })) << calls.size();
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "step 1", "end"}));
    calls.clear();
    wheel("super", 4);
    ASSERT_TRUE(spinUntil([&] { return window->presses().size() == 2; }));
    EXPECT_EQ(window->presses(), (std::vector<int>{5, 4}));
    EXPECT_TRUE(calls.empty());
}

TEST_P(ScrollTapTest, WithoutGestureDevicesTheThreeFingerSwipeHasNothingToStart) {
    // Xvfb's devices have no gesture class.
    EXPECT_EQ(backend->input().multitouch.createDeviceList(), std::nullopt);
    ThreeFingerSwipe swipe(backend->platform(), backend->input());
    swipe.start();
    EXPECT_FALSE(swipe.started());
    EXPECT_FALSE(swipe.trackingFlag());
    swipe.stop();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ScrollTapTest,
                         ::testing::Values(XSession::WindowManager::none,
                                           XSession::WindowManager::fluxbox),
                         windowManagerName);

} // namespace
} // namespace vesk::test
