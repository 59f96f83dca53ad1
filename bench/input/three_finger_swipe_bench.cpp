// Cost of ThreeFingerSwipe::frame per contact frame, the work done on the touch thread for every
// frame of every device.
#include "input/three_finger_swipe.h"
#include "platform/sim/sim_platform.h"

#include <array>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

namespace vesk {
namespace {

std::array<TouchContact, 3> three(float y) {
    return {TouchContact{contactstate::touching, 0.3f, y - 0.02f},
            TouchContact{contactstate::touching, 0.45f, y},
            TouchContact{contactstate::touching, 0.6f, y + 0.02f}};
}

// Frames with one finger resting: no swipe, nothing to do but count the contacts.
void BM_ThreeFingerSwipeFrame_Idle(benchmark::State& state) {
    sim::SimPlatform sim;
    ThreeFingerSwipe swipe(sim.platform(), sim.input());
    const TouchContact one{contactstate::touching, 0.5f, 0.5f};
    double time = 0;
    swipe.frame(&one, 1, time); // the first-frame log line
    for (auto _ : state) {
        time += 1.0 / 120;
        swipe.frame(&one, 1, time);
    }
}
BENCHMARK(BM_ThreeFingerSwipeFrame_Idle);

// A swipe held around one height: smoothing, velocity and the tracker, no step changes.
void BM_ThreeFingerSwipeFrame_Tracking(benchmark::State& state) {
    sim::SimPlatform sim;
    ThreeFingerSwipe swipe(sim.platform(), sim.input());
    const std::array<std::array<TouchContact, 3>, 4> frames{three(0.5f), three(0.503f), three(0.5f),
                                                            three(0.497f)};
    double time = 0;
    swipe.frame(frames[0].data(), 3, time);
    sim.runUntilIdle();
    std::size_t i = 0;
    for (auto _ : state) {
        time += 1.0 / 120;
        swipe.frame(frames[i++ % frames.size()].data(), 3, time);
    }
    sim.runUntilIdle();
}
BENCHMARK(BM_ThreeFingerSwipeFrame_Tracking);

// Whole swipes up and down the pad with lifts between them: begins, steps, flings and ends,
// each callback queued to the main queue, which is run after every frame (its cost counts).
void BM_ThreeFingerSwipeFrame_Swiping(benchmark::State& state) {
    sim::SimPlatform sim;
    ThreeFingerSwipe swipe(sim.platform(), sim.input());
    std::int64_t total = 0;
    swipe.onStep = [&](std::int64_t n) { total += n; };
    std::vector<std::array<TouchContact, 3>> frames;
    constexpr int perSwipe = 60;
    for (int i = 0; i <= perSwipe; ++i) {
        frames.push_back(three(0.1f + 0.8f * static_cast<float>(i) / perSwipe));
    }
    for (int i = perSwipe; i >= 0; --i) {
        frames.push_back(three(0.1f + 0.8f * static_cast<float>(i) / perSwipe));
    }
    const TouchContact none{};
    double time = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        time += 1.0 / 120;
        const std::size_t at = i++ % (frames.size() + 2);
        if (at >= frames.size()) {
            swipe.frame(&none, 0, time); // lift after each pair of swipes
        } else {
            swipe.frame(frames[at].data(), 3, time);
        }
        sim.runUntilIdle();
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_ThreeFingerSwipeFrame_Swiping);

} // namespace
} // namespace vesk
