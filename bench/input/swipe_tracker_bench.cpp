// Cost of one step-tracker sample, the work done for every scroll event and touch frame.
#include "input/swipe_tracker.h"

#include <array>
#include <cstddef>

#include <benchmark/benchmark.h>

namespace vesk {
namespace {

// A mix of slow and fast, forward and backward movement, so every branch of the gain and the
// step rules is taken and the travel stays bounded however long the run.
constexpr std::array<double, 8> deltas{3, 12, 25, 6, -4, -20, -18, -3.5};

void feed(benchmark::State& state, const SwipeTracker& configuration) {
    SwipeTracker tracker = configuration;
    double time = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        time += 1.0 / 120;
        benchmark::DoNotOptimize(tracker.add(deltas[i++ % deltas.size()], time));
    }
}

void BM_SwipeTrackerAdd_ModifierScroll(benchmark::State& state) {
    feed(state, SwipeTracker::modifierScroll());
}
BENCHMARK(BM_SwipeTrackerAdd_ModifierScroll);

void BM_SwipeTrackerAdd_ThreeFinger(benchmark::State& state) {
    feed(state, SwipeTracker::threeFinger());
}
BENCHMARK(BM_SwipeTrackerAdd_ThreeFinger);

} // namespace
} // namespace vesk
