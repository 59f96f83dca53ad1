// WindowServer on the simulated desktop: list() in steady state, and what a live place costs
// the main thread.
#include "platform/sim/sim_platform.h"
#include "windowsystem/window_server.h"

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace vesk {
namespace {

constexpr int applications = 50;
constexpr int windowsPerApplication = 10;

/// A 2560 x 1440 desktop with 50 applications of 10 windows each, all already known to the
/// server (one list() has walked them).
struct Desktop {
    explicit Desktop(bool realWriter = false) {
        sim.dispatch().setRealThreads(realWriter);
        sim::SimScreen screen;
        screen.frame = {0, 0, 2560, 1440};
        sim.desktop().addScreen(screen);
        for (int a = 0; a < applications; ++a) {
            sim::SimApp app;
            app.pid = 1000 + a;
            app.applicationId = "com.example.app" + std::to_string(a);
            sim.desktop().addApp(app);
            for (int w = 0; w < windowsPerApplication; ++w) {
                sim::SimWindow window;
                window.owner = app.pid;
                window.title = "Document " + std::to_string(w);
                window.frame = {10.0 * w + a, 20.0 * w, 900, 700};
                windows.push_back(sim.desktop().addWindow(window));
            }
        }
        server = std::make_unique<WindowServer>(sim.platform());
        server->list();
    }

    ~Desktop() { server.reset(); }

    sim::SimPlatform sim;
    std::unique_ptr<WindowServer> server;
    std::vector<WindowNumber> windows;
};

/// The simulated window system's own cost of producing the 500-window snapshot, for comparison.
void snapshotAlone(benchmark::State& state) {
    Desktop desktop;
    WindowSystem& windows = desktop.sim.windowSystem();
    for (auto _ : state) {
        benchmark::DoNotOptimize(windows.windows());
    }
}
BENCHMARK(snapshotAlone)->Unit(benchmark::kMicrosecond);

void listSteadyState(benchmark::State& state) {
    Desktop desktop;
    if (state.range(0) != 0) {
        desktop.server->excludedApps = {"com.example.excluded"};
    }
    std::size_t listed = 0;
    for (auto _ : state) {
        auto result = desktop.server->list();
        listed = result ? result->size() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["windows"] = static_cast<double>(listed);
}
BENCHMARK(listSteadyState)->ArgName("excluded")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// A live place while a drain job for the window is already pending: a lock, a lookup, a store.
void livePlaceCoalesced(benchmark::State& state) {
    Desktop desktop;
    const WindowNumber w = desktop.windows.front();
    double x = 0;
    for (auto _ : state) {
        desktop.server->place(w, {x, 0, 800, 600}, std::nullopt, {.latestOnly = true});
        x += 1;
    }
}
BENCHMARK(livePlaceCoalesced);

/// Live places with the writer running on its own thread and draining meanwhile, spread over
/// the four windows of a card: the main thread's share, queueing a job whenever a slot was
/// emptied.
void livePlaceWithRunningWriter(benchmark::State& state) {
    Desktop desktop(true);
    double x = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        desktop.server->place(desktop.windows[i % 4], {x, 0, 800, 600}, std::nullopt,
                              {.latestOnly = true});
        x += 1;
        ++i;
    }
    // Outside the timed loop.
    desktop.server->flush();
}
BENCHMARK(livePlaceWithRunningWriter)->UseRealTime();

} // namespace
} // namespace vesk
