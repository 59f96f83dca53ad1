// A card: up to four windows shown together in one layout, with its own optional spacing.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "model/layout.h"

#include <iosfwd>
#include <optional>
#include <vector>

namespace vesk {

struct Card {
    /// For a single-window card: the slot of another layout the window sits in instead of
    /// filling the screen.
    struct Place {
        Layout layout = Layout::full;
        int slot = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };

    std::vector<WindowNumber> windows;
    Layout layout = Layout::full;
    Point split = neutralSplit;
    std::optional<double> gap;
    std::optional<double> margin;
    std::optional<double> marginY;
    std::optional<Place> place;

    Card() = default;

    /// Uses `layout` when its slot count equals the number of windows, else the default layout
    /// for that number. Neutral split, no own spacing, no place.
    explicit Card(std::vector<WindowNumber> windows, std::optional<Layout> layout = std::nullopt);

    friend bool operator==(const Card&, const Card&) = default;
};

/// The global spacing held by the controller; a card's own values override it.
struct Spacing {
    double gap = 8;
    double margin = 8;
    double marginY = 8;
    friend bool operator==(const Spacing&, const Spacing&) = default;
};

/// The gap, horizontal and vertical margins a card is laid out with: its own values, else the
/// global ones. A card's own horizontal margin also stands in for its vertical one, ahead of the
/// global vertical margin.
Spacing effectiveSpacing(const Card& card, const Spacing& global);

/// The frames of a card's slots in the usable area `in` (top-left origin), resolving the card's
/// own spacing against the global one. Window i of the card belongs in frame i.
std::vector<Rect> frames(const Card& card, const Rect& in, const Spacing& global);

/// E.g. `[1,2] sideBySide (0.6, 0.5) gap 4`: windows, layout, then only what differs from a
/// fresh card (split, own spacing, place).
std::ostream& operator<<(std::ostream& out, const Card& card);
std::ostream& operator<<(std::ostream& out, const Card::Place& place);

/// Prints ` gap 4 margin 2 marginY 0 place (grid, 1)`, leaving out what is absent: the tail of
/// the printed forms of a card and of its saved form.
void printOwnSpacing(std::ostream& out, const std::optional<double>& gap,
                     const std::optional<double>& margin, const std::optional<double>& marginY,
                     const std::optional<Card::Place>& place);
std::ostream& operator<<(std::ostream& out, const Spacing& spacing);

} // namespace vesk
