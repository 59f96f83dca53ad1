// Speed of the engine's main-thread work on the simulated desktop: a refresh and a show of a
// crowded space, and one coalescing tick of a window the user resizes.
#include "engine/controller.h"
#include "platform/sim/sim_platform.h"
#include "support/controller_probe.h"

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace vesk {
namespace {

/// A 1440 x 900 screen with 20 applications and `windows` windows, and a started controller.
struct Desktop {
    sim::SimPlatform sim;
    std::unique_ptr<Controller> controller;
    std::vector<WindowNumber> windows;

    explicit Desktop(int count) {
        sim.desktop().addScreen(sim::SimScreen{.frame = {0, 0, 1440, 900}, .name = "Built-in"});
        for (int app = 0; app < 20; ++app) {
            sim::SimApp made;
            made.pid = 200 + app;
            made.applicationId = "com.example.app" + std::to_string(app);
            made.icon = Image{static_cast<std::uint64_t>(made.pid)};
            sim.desktop().addApp(made);
        }
        for (int i = 0; i < count; ++i) {
            sim::SimWindow window;
            window.owner = 200 + i % 20;
            window.title = "Window " + std::to_string(i);
            window.frame = {10.0 + i % 50, 40.0 + i % 40, 800, 600};
            windows.push_back(sim.desktop().addWindow(window));
        }
        sim.desktop().focus(windows.front());
        // The groups file goes nowhere: a path inside a directory that does not exist.
        controller = std::make_unique<Controller>(
            sim.platform(), GroupStore("/nonexistent-vesk-bench/groups.json"));
        controller->start();
        sim.settle();
    }
    ~Desktop() { controller.reset(); }

    SpaceId space() { return controller->windows().activeSpace(); }
};

// 200 windows in 60 cards: 20 cards of four and 40 of three, on screen.
void crowd(Desktop& desktop) {
    Deck& deck = ControllerProbe(*desktop.controller).decks[desktop.space()];
    deck.cards.clear();
    std::size_t next = 0;
    for (int card = 0; card < 60; ++card) {
        std::vector<WindowNumber> windows;
        for (int n = card < 20 ? 4 : 3; n > 0; --n) {
            windows.push_back(desktop.windows[next++]);
        }
        deck.cards.emplace_back(std::move(windows));
    }
    desktop.controller->present(desktop.space());
    desktop.sim.settle();
}

// Each iteration refreshes (the window list of 200 windows, the deck fold) and shows the next
// card (3 or 4 placements, one focus and the parking of the previous card's windows are
// queued). The writer's queue is drained outside the measurement.
void refreshAndShow(benchmark::State& state) {
    Desktop desktop(200);
    crowd(desktop);
    for (auto _ : state) {
        auto space = desktop.controller->refresh();
        Deck& current = ControllerProbe(*desktop.controller).decks[*space];
        current.current = (current.current + 1) % static_cast<int>(current.cards.size());
        desktop.controller->show(*space);
        state.PauseTiming();
        desktop.sim.settle();
        state.ResumeTiming();
    }
    state.counters["cards"] = static_cast<double>(
        ControllerProbe(*desktop.controller).decks[desktop.space()].cards.size());
}
BENCHMARK(refreshAndShow)->Unit(benchmark::kMicrosecond);

// The same without the refresh: what the engine itself spends on showing a card of that deck.
void showOnly(benchmark::State& state) {
    Desktop desktop(200);
    crowd(desktop);
    const SpaceId space = desktop.space();
    for (auto _ : state) {
        Deck& current = ControllerProbe(*desktop.controller).decks[space];
        current.current = (current.current + 1) % static_cast<int>(current.cards.size());
        desktop.controller->show(space);
        state.PauseTiming();
        desktop.sim.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(showOnly)->Unit(benchmark::kMicrosecond);

// A grid card of four on screen; each iteration is one coalescing tick of a resize of its first
// window: the new split, the three neighbours' placements and the settle rescheduled.
void applyResizeTick(benchmark::State& state) {
    Desktop desktop(4);
    Deck& deck = ControllerProbe(*desktop.controller).decks[desktop.space()];
    deck.cards = {Card(desktop.windows, Layout::grid)};
    deck.current = 0;
    desktop.controller->present(desktop.space());
    desktop.sim.settle();
    desktop.sim.advance(0.5);
    const WindowNumber window = desktop.windows.front();
    int step = 0;
    for (auto _ : state) {
        // The user's drag: a different width on every tick.
        const double width = 500 + (step++ % 200);
        desktop.sim.desktop().editWindow(window, [&](sim::SimWindow& w) { w.frame.width = width; });
        desktop.controller->applyResize(window);
        if (step % 64 == 0) {
            state.PauseTiming();
            desktop.sim.settle();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(applyResizeTick)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vesk
