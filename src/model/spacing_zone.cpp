// Gap, corner and margin zones computed from a card's slot frames.
#include "model/spacing_zone.h"

#include <algorithm>
#include <ostream>

namespace vesk {
namespace {

constexpr double thickness = 40;
// Slots overlapping by this much still count as neighbours (frames are rounded to points).
constexpr double touching = 0.5;
constexpr double cornerReach = 16;
constexpr double cornerLength = 56;

Rect spanning(double left, double top, double right, double bottom) {
    return {left, top, right - left, bottom - top};
}

// The bounding box of every slot, degenerate ones included (Rect::unionWith skips empty ones).
Rect boundingBox(std::span<const Rect> slots) {
    double left = slots.front().minX();
    double top = slots.front().minY();
    double right = slots.front().maxX();
    double bottom = slots.front().maxY();
    for (const Rect& slot : slots) {
        left = std::min(left, slot.minX());
        top = std::min(top, slot.minY());
        right = std::max(right, slot.maxX());
        bottom = std::max(bottom, slot.maxY());
    }
    return spanning(left, top, right, bottom);
}

// Along one axis: an extent of positive length must overlap the span; a collapsed one (a column
// or row of zero width) must lie inside it, or on it when the span has no length either.
bool within(double min, double max, double spanMin, double spanMax) {
    if (max > min) {
        return min < spanMax && spanMin < max;
    }
    return spanMax > spanMin ? spanMin < min && min < spanMax : min == spanMin;
}

// Whether a slot occupies part of the space between two others. Slots of positive size must
// share an area with it, so slots that merely touch it stay outside; an empty slot shares no
// area with anything yet still stands between its neighbours.
bool standsIn(const Rect& slot, const Rect& between) {
    if (!slot.isEmpty()) {
        return slot.intersects(between);
    }
    return within(slot.minX(), slot.maxX(), between.minX(), between.maxX()) &&
           within(slot.minY(), slot.maxY(), between.minY(), between.maxY());
}

// A third slot inside the space between a and b means they are not neighbours. Touching edges
// and zero-width gaps share no area (Rect::intersects), so slots that touch stay neighbours.
bool blocked(std::span<const Rect> slots, const Rect& a, const Rect& b, const Rect& between) {
    return std::any_of(slots.begin(), slots.end(), [&](const Rect& other) {
        return other != a && other != b && standsIn(other, between);
    });
}

void appendGaps(std::span<const Rect> slots, std::vector<SpacingZone>& out) {
    for (const Rect& a : slots) {
        for (const Rect& b : slots) {
            if (a == b) {
                continue;
            }
            const double top = std::max(a.minY(), b.minY());
            const double bottom = std::min(a.maxY(), b.maxY());
            if (b.minX() >= a.maxX() - touching && top < bottom) {
                const Rect between = spanning(a.maxX(), top, b.minX(), bottom);
                if (!blocked(slots, a, b, between)) {
                    const double gap = b.minX() - a.maxX();
                    const double width = gap <= thickness ? thickness : gap;
                    out.push_back({{(a.maxX() + b.minX() - width) / 2, top, width, bottom - top},
                                   SpacingZone::Gap{true}});
                }
            }
            const double left = std::max(a.minX(), b.minX());
            const double right = std::min(a.maxX(), b.maxX());
            if (b.minY() >= a.maxY() - touching && left < right) {
                const Rect between = spanning(left, a.maxY(), right, b.minY());
                if (!blocked(slots, a, b, between)) {
                    const double gap = b.minY() - a.maxY();
                    const double height = gap <= thickness ? thickness : gap;
                    out.push_back({{left, (a.maxY() + b.minY() - height) / 2, right - left, height},
                                   SpacingZone::Gap{false}});
                }
            }
        }
    }
}

} // namespace

std::vector<SpacingZone> SpacingZone::zones(std::span<const Rect> slots, Rect area) {
    std::vector<SpacingZone> out;
    if (slots.empty()) {
        return out;
    }
    appendGaps(slots, out);

    const Rect u = boundingBox(slots);
    const double left = std::max(area.minX(), u.minX() - thickness);
    const double top = std::max(area.minY(), u.minY() - thickness);
    const double right = std::min(u.maxX() + thickness, area.maxX());
    const double bottom = std::min(u.maxY() + thickness, area.maxY());

    const auto corner = [&](bool atLeft, bool atTop) {
        const Point at{atLeft ? u.minX() : u.maxX(), atTop ? u.minY() : u.maxY()};
        const double x0 = atLeft ? left : std::min(right - cornerLength, at.x - cornerReach);
        const double x1 = atLeft ? std::max(left + cornerLength, at.x + cornerReach) : right;
        const double y0 = atTop ? top : std::min(bottom - cornerLength, at.y - cornerReach);
        const double y1 = atTop ? std::max(top + cornerLength, at.y + cornerReach) : bottom;
        const Vector inward{atLeft ? 1.0 : -1.0, atTop ? 1.0 : -1.0};
        out.push_back({spanning(x0, y0, x1, y1), Corner{inward, at}});
    };
    corner(true, true);
    corner(false, true);
    corner(true, false);
    corner(false, false);

    out.push_back({{left, u.minY(), thickness, u.height}, Margin{{1, 0}}});
    out.push_back({{right - thickness, u.minY(), thickness, u.height}, Margin{{-1, 0}}});
    out.push_back({{u.minX(), top, u.width, thickness}, Margin{{0, 1}}});
    out.push_back({{u.minX(), bottom - thickness, u.width, thickness}, Margin{{0, -1}}});
    return out;
}

std::ostream& operator<<(std::ostream& out, const SpacingZone::Gap& gap) {
    return out << (gap.betweenColumns ? "gap(columns)" : "gap(rows)");
}

std::ostream& operator<<(std::ostream& out, const SpacingZone::Margin& margin) {
    return out << "margin(inward " << margin.inward << ")";
}

std::ostream& operator<<(std::ostream& out, const SpacingZone::Corner& corner) {
    return out << "corner(inward " << corner.inward << ", at " << corner.at << ")";
}

std::ostream& operator<<(std::ostream& out, const SpacingZone::Kind& kind) {
    std::visit([&out](const auto& k) { out << k; }, kind);
    return out;
}

std::ostream& operator<<(std::ostream& out, const SpacingZone& zone) {
    return out << zone.kind << " " << zone.rect;
}

} // namespace vesk
