// Short builders for cards with their optional parts, so test tables read as data.
#pragma once

#include "model/card.h"

#include <optional>
#include <utility>
#include <vector>

namespace vesk::testing_support {

inline Card card(std::vector<WindowNumber> windows, std::optional<Layout> layout = {},
                 Point split = neutralSplit) {
    Card c(std::move(windows), layout);
    c.split = split;
    return c;
}

inline Card spaced(Card c, std::optional<double> gap, std::optional<double> margin = {},
                   std::optional<double> marginY = {}) {
    c.gap = gap;
    c.margin = margin;
    c.marginY = marginY;
    return c;
}

inline Card placed(Card c, Layout layout, int slot) {
    c.place = Card::Place{layout, slot};
    return c;
}

} // namespace vesk::testing_support
