// The stored form of a card, and all saved groups by space key.
#pragma once

#include "model/card.h"
#include "model/geometry.h"
#include "model/layout.h"
#include "persistence/window_key.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

/// A card as the groups file keeps it: its windows by key instead of by number.
struct SavedCard {
    /// The card's windows in slot order.
    std::vector<WindowKey> windows;
    Layout layout = Layout::full;
    /// Absent means the neutral split.
    std::optional<Point> split;
    std::optional<double> gap;
    std::optional<double> margin;
    std::optional<double> marginY;
    std::optional<Card::Place> place;

    friend bool operator==(const SavedCard&, const SavedCard&) = default;
};

/// Saved cards of every space, in deck order, by space key. Ordered by key, as the file is.
using SavedGroups = std::map<std::string, std::vector<SavedCard>>;

std::ostream& operator<<(std::ostream& out, const SavedCard& card);

} // namespace vesk
