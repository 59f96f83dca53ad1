// Speed of restoring a space's grouping and of the groups file's encoding and decoding.
#include "persistence/deck_restore.h"
#include "persistence/groups_json.h"

#include <string>

#include <benchmark/benchmark.h>

namespace vesk {
namespace {

// 500 windows of 20 applications in single-window cards, as a fresh deck is; 200 saved cards of
// two windows each cover 400 of them, every tenth saved title no longer matching so that key
// falls back to the application.
struct Scenario {
    Deck deck;
    WindowKeys keys;
    std::vector<SavedCard> saved;
};

Scenario scenario() {
    Scenario s;
    for (WindowNumber w = 1; w <= 500; ++w) {
        s.keys[w] = {"org.example.app" + std::to_string(w % 20), "document " + std::to_string(w)};
        s.deck.cards.emplace_back(std::vector<WindowNumber>{w});
    }
    s.deck.current = 250;
    for (WindowNumber w = 1; w <= 400; w += 2) {
        SavedCard card;
        card.windows = {s.keys[w], s.keys[w + 1]};
        if (w % 20 == 1) {
            card.windows[0].title += " (renamed)";
        }
        card.layout = w % 4 == 1 ? Layout::sideBySide : Layout::stacked;
        card.split = Point{0.6, 0.5};
        card.gap = 4;
        s.saved.push_back(card);
    }
    return s;
}

void restoreSavedCards(benchmark::State& state) {
    const Scenario s = scenario();
    for (auto _ : state) {
        state.PauseTiming();
        Deck deck = s.deck;
        state.ResumeTiming();
        restore(deck, s.saved, s.keys);
        benchmark::DoNotOptimize(deck.cards.data());
    }
}
BENCHMARK(restoreSavedCards)->Unit(benchmark::kMicrosecond);

SavedGroups groups() {
    return {{"0", scenario().saved}};
}

void encodeGroupsFile(benchmark::State& state) {
    const SavedGroups g = groups();
    for (auto _ : state) {
        auto text = encodeGroups(g);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(encodeGroupsFile)->Unit(benchmark::kMicrosecond);

void decodeGroupsFile(benchmark::State& state) {
    const std::string text = *encodeGroups(groups());
    state.SetBytesProcessed(0);
    for (auto _ : state) {
        auto back = decodeGroups(text);
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(decodeGroupsFile)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vesk
