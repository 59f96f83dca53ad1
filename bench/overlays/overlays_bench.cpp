// Cost of the overlays' work per pointer event: a grab-layer hover (zone lookup and, when the
// lit handle changes, a new scene), a spacing drag's refresh, and a strip refresh.
#include "overlays/grab_layer.h"
#include "overlays/strip.h"
#include "platform/sim/sim_platform.h"

#include <benchmark/benchmark.h>

namespace vesk {
namespace {

// A grid card on a 1440 × 875 usable area: 4 slots, 4 gap zones, 4 corners, 4 margins.
const Rect area{0, 25, 1440, 875};
const std::vector<Rect> grid{
    {8, 33, 708, 425}, {724, 33, 708, 425}, {8, 466, 708, 426}, {724, 466, 708, 426}};

struct Desktop {
    Desktop() { sim.desktop().addScreen({.frame = {0, 0, 1440, 900}}); }
    sim::SimPlatform sim;
};

void BM_GrabLayerHover(benchmark::State& state) {
    Desktop d;
    GrabLayer grab(d.sim.ui(), d.sim.screens());
    grab.show(grid, area);
    auto& panel = sim::SimUI::sim(grab.panel());
    // Across the middle: slots, the column gap, buttons; the lit handle changes on the way.
    double x = 0;
    for (auto _ : state) {
        x = x >= 1440 ? 0 : x + 7;
        panel.sendMouse(MouseEventType::mouseMoved, {x, 430});
    }
}
BENCHMARK(BM_GrabLayerHover);

void BM_GrabLayerQuickUpdate(benchmark::State& state) {
    Desktop d;
    GrabLayer grab(d.sim.ui(), d.sim.screens());
    grab.show(grid, area);
    std::vector<Rect> slots = grid;
    double gap = 0;
    for (auto _ : state) {
        gap = gap >= 40 ? 0 : gap + 1; // a gap drag: same layout, new sizes
        slots[1].x = 724 + gap;
        slots[3].x = 724 + gap;
        grab.show(slots, area);
    }
}
BENCHMARK(BM_GrabLayerQuickUpdate);

void BM_StripShow(benchmark::State& state) {
    Desktop d;
    Strip strip(d.sim.ui());
    const Screen screen = d.sim.screens().screens().front();
    std::vector<Strip::Card> cards;
    for (int i = 0; i < state.range(0); ++i) {
        cards.push_back({Layout::grid, neutralSplit, {Image{1}, Image{2}, Image{3}, Image{4}}});
    }
    for (auto _ : state) {
        strip.show(cards, 0, NewCardRow::hidden, screen);
        d.sim.advance(0.2); // lets the fade-in finish, as between two real refreshes
    }
}
BENCHMARK(BM_StripShow)->Arg(4)->Arg(20);

} // namespace
} // namespace vesk
