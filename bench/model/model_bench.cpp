// Speed of the frame geometry and of folding a large window list into a deck.
#include "model/deck.h"
#include "model/layout.h"

#include <benchmark/benchmark.h>

namespace vesk {
namespace {

void layoutFrames(benchmark::State& state) {
    const Layout layout = Layout::allCases()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(layout.rawValue()));
    const Rect area{0, 25, 1440, 875};
    for (auto _ : state) {
        auto frames = layout.frames(area, 8, 12, std::nullopt, {0.6, 0.4});
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(layoutFrames)->DenseRange(0, 6);

// 1,000 windows in 300 cards: 100 grids of four and 200 cards of three.
Deck largeDeck() {
    Deck deck;
    WindowNumber next = 1;
    for (int i = 0; i < 300; ++i) {
        std::vector<WindowNumber> windows;
        for (int n = i % 3 == 0 ? 4 : 3; n > 0; --n) {
            windows.push_back(next++);
        }
        deck.cards.emplace_back(std::move(windows));
    }
    deck.current = 150;
    return deck;
}

// Each iteration folds a list in which 10 of the 1,000 windows differ from the deck's: the two
// lists alternate, so every sync drops 10 windows and adds 10 new ones.
void deckSync(benchmark::State& state) {
    Deck deck = largeDeck();
    std::vector<WindowNumber> first = deck.allWindows();
    std::vector<WindowNumber> second = first;
    for (std::size_t i = 0; i < 10; ++i) {
        second[i * 97] = 5000 + static_cast<WindowNumber>(i);
    }
    deck.sync(first, std::nullopt);
    bool flip = false;
    for (auto _ : state) {
        deck.sync(flip ? first : second, second[500]);
        flip = !flip;
        benchmark::DoNotOptimize(deck.cards.data());
    }
    state.counters["cards"] = static_cast<double>(deck.cards.size());
}
BENCHMARK(deckSync);

} // namespace
} // namespace vesk
