// Cost of ModifierScroll::handle per scroll event, outside and inside a gesture: the work done
// inside the event tap, which the system disables when it is slow.
#include "input/modifier_scroll.h"
#include "platform/sim/sim_platform.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include <benchmark/benchmark.h>

namespace vesk {
namespace {

ScrollEvent event(std::int64_t phase, std::int64_t momentum, double delta, EventFlags flags,
                  std::uint64_t timestamp) {
    ScrollEvent e;
    e.scrollPhase = phase;
    e.momentumPhase = momentum;
    e.pointDeltaAxis1 = delta;
    e.flags = flags;
    e.timestamp = timestamp;
    e.directionInvertedFromDevice = true;
    return e;
}

// An ordinary scroll without the modifier: changed events and momentum, each asking nothing
// more than the phases (the changed ones also ask the three-finger question once).
void BM_ModifierScrollHandle_OutsideGesture(benchmark::State& state) {
    sim::SimPlatform sim;
    ModifierScroll gesture(sim.platform(), sim.input());
    gesture.isThreeFingerSwipe = [] { return false; };
    const std::array<ScrollEvent, 4> events{
        event(scrollphase::changed, 0, 12, 0, 0), event(scrollphase::changed, 0, -7, 0, 0),
        event(scrollphase::none, momentumphase::continued, 5, 0, 0),
        event(scrollphase::none, momentumphase::none, 3, 0, 0)};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gesture.handle(events[i++ % events.size()]));
    }
}
BENCHMARK(BM_ModifierScrollHandle_OutsideGesture);

// Changed events of a gesture, forward and back so the steps stay bounded; every few events a
// step is reported to a counting owner.
void BM_ModifierScrollHandle_InsideGesture(benchmark::State& state) {
    sim::SimPlatform sim;
    ModifierScroll gesture(sim.platform(), sim.input());
    std::int64_t total = 0;
    gesture.onStep = [&](std::int64_t n) { total += n; };
    std::uint64_t time = 1'000'000'000'000;
    gesture.handle(event(scrollphase::began, 0, 10, eventflag::fn, time));
    constexpr std::array<double, 8> deltas{14, 22, 9, 30, -18, -25, -12, -20};
    std::size_t i = 0;
    for (auto _ : state) {
        time += 8'000'000;
        benchmark::DoNotOptimize(
            gesture.handle(event(scrollphase::changed, 0, deltas[i++ % deltas.size()], 0, time)));
    }
    benchmark::DoNotOptimize(total);
    state.counters["steps"] = static_cast<double>(total);
}
BENCHMARK(BM_ModifierScrollHandle_InsideGesture);

} // namespace
} // namespace vesk
