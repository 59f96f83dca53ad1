// The areas of grab mode where dragging changes a card's gap, one margin or two margins at once.
#pragma once

#include "model/geometry.h"

#include <iosfwd>
#include <span>
#include <variant>
#include <vector>

namespace vesk {

/// One sensitive rectangle of grab mode and what dragging in it changes. Top-left-origin
/// coordinates (y grows downward), the same as the slot frames it was computed from.
struct SpacingZone {
    /// The space between two neighbouring slots.
    struct Gap {
        bool betweenColumns = false; ///< true: slots side by side (a vertical gap)
        friend bool operator==(const Gap&, const Gap&) = default;
    };

    /// The strip beside one outer edge of the card.
    struct Margin {
        /// From the edge toward the card: left (1, 0), right (-1, 0), top (0, 1), bottom (0, -1).
        Vector inward;
        friend bool operator==(const Margin&, const Margin&) = default;
    };

    /// An outer corner of the card; dragging changes both margins.
    struct Corner {
        Vector inward; ///< (±1, ±1), pointing into the card
        Point at;      ///< the corner point of the slots' union
        friend bool operator==(const Corner&, const Corner&) = default;
    };

    using Kind = std::variant<Gap, Margin, Corner>;

    Rect rect;
    Kind kind;

    /// Every zone of a card whose slots have the frames `slots` inside `area` (the usable
    /// screen area in the same coordinates): first one gap zone per pair of facing neighbours
    /// (in slot order), then the corners top-left, top-right, bottom-left, bottom-right, then
    /// the margins left, right, top, bottom. Zones may overlap one another and corners reach 16
    /// points into the card. No slots, no zones.
    static std::vector<SpacingZone> zones(std::span<const Rect> slots, Rect area);

    friend bool operator==(const SpacingZone&, const SpacingZone&) = default;
};

std::ostream& operator<<(std::ostream& out, const SpacingZone::Gap& gap);
std::ostream& operator<<(std::ostream& out, const SpacingZone::Margin& margin);
std::ostream& operator<<(std::ostream& out, const SpacingZone::Corner& corner);
std::ostream& operator<<(std::ostream& out, const SpacingZone::Kind& kind);
std::ostream& operator<<(std::ostream& out, const SpacingZone& zone);

} // namespace vesk
