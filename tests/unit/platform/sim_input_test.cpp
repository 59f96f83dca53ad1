// The simulated keyboard, trackpad and haptics on their own: what reaches which handler, what
// reaches the application, and what is recorded.
#include "platform/sim/sim_platform.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::sim {
namespace {

// Plays the user's side of the input devices and checks both ends. Handlers are registered through
// the service interfaces, then key presses, scrolls and touch frames are made through the
// simulator's own controls. What the handlers collected is compared with what the controls return
// and with the records the simulator keeps. Anything with a duration, such as held flags or a
// scripted scroll, goes on only while the test advances virtual time.
TEST(SimKeyboard, MonitorsSeeOnlyTheirEventTypesWhileTheyLive) {
    SimPlatform sim;
    std::vector<MonitorEventType> flagsAndKeys;
    std::vector<MonitorEventType> clicks;
    // The keyboard is one object with two faces: tests subscribe through this interface and make
    // events through the simulator's own methods.
    EventMonitors& monitors = sim.keyboard();
    auto keys =
        monitors.addGlobalMonitor(eventmask::flagsChanged | eventmask::keyDown,
                                  [&](const MonitorEvent& e) { flagsAndKeys.push_back(e.type); });
    auto mouse =
        monitors.addGlobalMonitor(eventmask::leftMouseDown | eventmask::rightMouseDown,
                                  [&](const MonitorEvent& e) { clicks.push_back(e.type); });
    sim.keyboard().setFlags(eventflag::shift);
    sim.keyboard().pressKey(keycode::a, "a");
    sim.keyboard().clickElsewhere(MonitorEventType::rightMouseDown);
    // Ends only this monitor, so the b key below is not collected. The mouse monitor stays, which
    // is why one global monitor is left at the end.
    keys.cancel();
    sim.keyboard().pressKey(keycode::b, "b");
    EXPECT_EQ(flagsAndKeys, (std::vector<MonitorEventType>{MonitorEventType::flagsChanged,
                                                           MonitorEventType::keyDown}));
    EXPECT_EQ(clicks, std::vector<MonitorEventType>{MonitorEventType::rightMouseDown});
    EXPECT_EQ(sim.keyboard().globalMonitors().size(), 1u);
}

TEST(SimKeyboard, KeyDownCarriesCodeFlagsAndCharacters) {
    SimPlatform sim;
    std::vector<MonitorEvent> events;
    auto monitor = sim.keyboard().addGlobalMonitor(
        eventmask::keyDown, [&](const MonitorEvent& e) { events.push_back(e); });
    // Changing the flags does not reach this monitor, whose mask asks for keyDown alone, so one
    // event arrives. The flags stay set and travel with the next key press.
    sim.keyboard().setFlags(eventflag::control | eventflag::option);
    sim.keyboard().pressKey(keycode::a, "a");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (MonitorEvent{MonitorEventType::keyDown, keycode::a,
                                       eventflag::control | eventflag::option, "a"}));
}

TEST(SimKeyboard, LocalMonitorsMaySwallowThisProgramsKeys) {
    SimPlatform sim;
    // The handler's verdict decides the result of pressKeyInProgram(): pass gives true, drop gives
    // false.
    auto monitor = sim.keyboard().addLocalMonitor(eventmask::keyDown, [](const MonitorEvent& e) {
        return e.keyCode == keycode::escape ? EventVerdict::drop : EventVerdict::pass;
    });
    EXPECT_TRUE(sim.keyboard().pressKeyInProgram(keycode::a, "a"));
    EXPECT_FALSE(sim.keyboard().pressKeyInProgram(keycode::escape, "\x1B"));
    monitor.cancel();
    EXPECT_TRUE(sim.keyboard().pressKeyInProgram(keycode::escape, "\x1B"));
    // All three presses are recorded, the swallowed one included. Index 1 is the first escape,
    // pressed while the monitor was active.
    ASSERT_EQ(sim.keyboard().localKeys().size(), 3u);
    EXPECT_TRUE(sim.keyboard().localKeys()[1].swallowed);
}

TEST(SimKeyboard, HotKeysTakeTheirCombinationAwayFromOtherApplications) {
    SimPlatform sim;
    HotKeyService& service = sim.keyboard();
    std::vector<std::uint32_t> pressed;
    std::vector<KeyCode> typed;
    auto handler = service.installPressedHandler([&](HotKeyId id) { pressed.push_back(id.id); });
    auto monitor = sim.keyboard().addGlobalMonitor(
        eventmask::keyDown, [&](const MonitorEvent& e) { typed.push_back(e.keyCode); });

    const auto ref = service.registerHotKey(keycode::g, 0x1800, {0x5645534B, 1});
    ASSERT_TRUE(ref);
    // Refused because the key and modifiers are already registered. A different id does not make
    // it a different combination.
    EXPECT_FALSE(service.registerHotKey(keycode::g, 0x1800, {0x5645534B, 2}))
        << "one registration per combination";
    // Marks the combination as held elsewhere, so registering it fails although this test never
    // registered it itself.
    sim.keyboard().takeCombination(keycode::l, 0x1800);
    EXPECT_FALSE(service.registerHotKey(keycode::l, 0x1800, {0x5645534B, 2}));

    // Caps lock does not change the combination.
    sim.keyboard().setFlags(eventflag::control | eventflag::option | eventflag::capsLock);
    // The registered g goes to the hot key handler and not to the monitor. The l key, whose
    // registration was refused, reaches the monitor as ordinary typing.
    sim.keyboard().pressKey(keycode::g, "g");
    sim.keyboard().pressKey(keycode::l, "l");
    service.unregisterHotKey(*ref);
    // Repeating the call with a spent reference changes nothing and leaves no entry, so the record
    // holds 4 calls rather than 5.
    service.unregisterHotKey(*ref);
    // With the registration gone, g reaches the monitor again, which gives typed its second entry.
    sim.keyboard().pressKey(keycode::g, "g");
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{1});
    EXPECT_EQ(typed, (std::vector<KeyCode>{keycode::l, keycode::g}));
    EXPECT_EQ(sim.keyboard().hotKeyCalls().size(), 4u) << "registered, two refusals, unregistered";
}

TEST(SimKeyboard, HeldFlagsAreReleasedOnVirtualTime) {
    SimPlatform sim;
    std::vector<std::pair<double, EventFlags>> changes;
    const double start = sim.now();
    auto monitor =
        sim.keyboard().addGlobalMonitor(eventmask::flagsChanged, [&](const MonitorEvent& e) {
            changes.push_back({sim.now() - start, e.modifierFlags});
        });
    // The flags go down at once, seen at offset 0, and their release waits until the clock has
    // passed 0.5 s, so the second change needs the advance() below.
    sim.keyboard().holdFlags(eventflag::fn, 0.5);
    sim.advance(1);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (std::pair<double, EventFlags>{0, eventflag::fn}));
    // Subtracting the start time leaves a small rounding error, hence a tolerance here. The first
    // change happens before the clock moves and can be compared exactly.
    EXPECT_NEAR(changes[1].first, 0.5, 1e-9);
    EXPECT_EQ(changes[1].second, 0u);
}

TEST(SimTrackpad, TapDecidesWhatTheApplicationReceives) {
    SimPlatform sim;
    SimTrackpad& pad = sim.trackpad();
    EXPECT_TRUE(pad.wheel(5)) << "no tap: everything reaches the application";

    std::vector<ScrollEvent> seen;
    auto tap = sim.input().eventTaps.createScrollTap([&](const ScrollEvent& e) {
        seen.push_back(e);
        // The type is checked first because the handler also receives notices that the tap was
        // disabled, not only scrolls. Only scrolls with a positive delta are dropped.
        return e.type == TapEventType::scrollWheel && e.pointDeltaAxis1 > 0 ? EventVerdict::drop
                                                                            : EventVerdict::pass;
    });
    ASSERT_TRUE(tap);
    // With natural scrolling off the deltas keep their sign: 5 reaches the tap as positive and is
    // dropped, -5 passes.
    pad.setNaturalScrolling(false);
    EXPECT_FALSE(pad.scroll(scrollphase::began, 0, 5, eventflag::fn));
    EXPECT_TRUE(pad.scroll(scrollphase::changed, 0, -5, 0));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].flags, eventflag::fn);
    EXPECT_EQ(seen[0].directionInvertedFromDevice, false);
    // Timestamps are virtual time in whole nanoseconds, so a clock at 1000 s gives
    // 1'000'000'000'000.
    EXPECT_EQ(seen[0].timestamp, static_cast<std::uint64_t>(sim.now() * 1e9));

    // Disabled by the system and not re-enabled by a handler that ignores the notice: events go
    // straight to the application.
    pad.disableTap(TapEventType::disabledByTimeout);
    EXPECT_EQ(seen.back().type, TapEventType::disabledByTimeout);
    EXPECT_FALSE(pad.tapEnabled());
    EXPECT_TRUE(pad.scroll(scrollphase::began, 0, 5, 0));
    tap->enable(true);
    EXPECT_FALSE(pad.scroll(scrollphase::began, 0, 5, 0));
    // Counts what got past the tap: the wheel step before it existed, the -5 scroll, and the
    // scroll made while it was disabled. The two dropped scrolls are missing.
    EXPECT_EQ(pad.received().size(), 3u);

    // The handle owns the tap, so destroying it takes the tap off the trackpad.
    tap.reset();
    EXPECT_FALSE(pad.hasTap());
}

TEST(SimTrackpad, ScriptedScrollHasItsPhasesAndTimes) {
    SimPlatform sim;
    SimScrollScript script;
    script.fingerDeltas = {3, 4};
    script.momentumDeltas = {2};
    script.interval = 0.01;
    script.mayBegin = true;
    const double start = sim.now();
    sim.trackpad().play(script);
    sim.advance(1);
    std::vector<std::pair<std::int64_t, std::int64_t>> phases;
    for (const SimScroll& s : sim.trackpad().scrolls()) {
        phases.push_back({s.event.scrollPhase, s.event.momentumPhase});
    }
    // Six events come from this script: the resting touch asked for by mayBegin, one for each of
    // the two finger deltas, the end of the touch, one momentum delta and the end of momentum.
    EXPECT_EQ(phases, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                          {128, 0}, {1, 0}, {2, 0}, {4, 0}, {0, 1}, {0, 3}}));
    const auto& last = sim.trackpad().scrolls().back().event;
    // The six events are 0.01 s apart and the first one is sent at the start, so the last falls at
    // 5 × 0.01 = 0.05 s.
    EXPECT_NEAR(static_cast<double>(last.timestamp) / 1e9 - start, 0.05, 1e-6);
    // Index 1 is the first finger delta, since the mayBegin event precedes it. The scripted 3
    // arrives as -3.
    EXPECT_EQ(sim.trackpad().scrolls()[1].event.pointDeltaAxis1, -3) << "natural by default";
}

TEST(SimTrackpad, FramesReachAStartedDeviceOnly) {
    SimPlatform sim;
    SimTrackpad& pad = sim.trackpad();
    const TouchDevice device{7};
    std::vector<std::pair<std::int32_t, std::int32_t>> frames; // (count, frame number)
    pad.registerContactFrameCallback(device, [&](std::int32_t, const TouchContact* touches,
                                                 std::int32_t count, double, std::int32_t number) {
        // Holds for the final frame with no touches as well, so a callback gets a valid pointer
        // even when the count is 0.
        EXPECT_NE(touches, nullptr);
        frames.push_back({count, number});
    });
    // Registering a callback is not enough: until start() the frame is refused. It uses up no
    // number either, as the first delivered frame is number 1.
    EXPECT_FALSE(pad.deliverFrame(device, {touching({0.5f})}));
    pad.start(device, 0);
    pad.playFrames(device, threeFingerSwipeFrames(0.2f, 0.4f, 3), 0.01);
    sim.advance(1);
    // Three frames of three fingers are followed by an empty one, which tells the callback that
    // the fingers have lifted.
    EXPECT_EQ(frames,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 1}, {3, 2}, {3, 3}, {0, 4}}));
    pad.stop(device);
    EXPECT_FALSE(pad.deliverFrame(device, {touching({0.5f})}));
}

TEST(SimHaptics, RecordsActuatorAndPerformerTaps) {
    SimPlatform sim;
    auto actuator = sim.input().actuators.openDefault();
    ASSERT_TRUE(actuator);
    actuator->actuate(4, 0, 0, 0);
    sim.input().hapticPerformer.perform(HapticPattern::levelChange, HapticPerformanceTime::now);
    // Affects opening: the next openDefault() returns null, and the tap already made stays on
    // record.
    sim.haptics().setActuatorAvailable(false);
    EXPECT_EQ(sim.input().actuators.openDefault(), nullptr);
    // Both ways of making a tap feed one list in the order they happened, and source tells them
    // apart.
    ASSERT_EQ(sim.haptics().taps().size(), 2u);
    EXPECT_EQ(sim.haptics().taps()[0].source, SimHapticTap::Source::actuator);
    EXPECT_EQ(sim.haptics().taps()[1].source, SimHapticTap::Source::performer);
}

} // namespace
} // namespace vesk::sim
