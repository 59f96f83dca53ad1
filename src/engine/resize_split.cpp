// The resize-to-split rule: columns move one of their two boundaries, every other layout
// measures the dragged edge against the inner area.
#include "engine/resize_split.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

/// The column boundaries of a split, as fractions of the width left for windows.
struct Boundaries {
    double first = 0;
    double second = 0;

    void moveFirst(double u) {
        first = u > minimumBoundary ? std::min(u, second - boundaryDistance)
                                    : std::min(second - boundaryDistance, minimumBoundary);
    }
    void moveSecond(double u) {
        second = u > maximumBoundary ? std::max(first + boundaryDistance, maximumBoundary)
                                     : std::max(u, first + boundaryDistance);
    }
};

std::optional<Point> columnsSplit(Point split, std::size_t index, const Rect& actual,
                                  const Rect& expected, const Rect& inner, double gap) {
    const double width = inner.width - 2 * gap;
    if (!(width > 0)) {
        return std::nullopt;
    }
    Boundaries b{2 * split.x / 3, (2 * split.y + 1) / 3};
    if (index == 0) {
        b.moveFirst((actual.maxX() - inner.minX()) / width);
    } else if (index == 2) {
        b.moveSecond((actual.minX() - 2 * gap - inner.minX()) / width);
    } else {
        if (std::abs(actual.minX() - expected.minX()) > edgeTolerance) {
            b.moveFirst((actual.minX() - gap - inner.minX()) / width);
        }
        if (std::abs(actual.maxX() - expected.maxX()) > edgeTolerance) {
            b.moveSecond((actual.maxX() - gap - inner.minX()) / width);
        }
    }
    return Point{b.first * 3 * 0.5, (b.second * 3 - 1) * 0.5};
}

/// The share of one axis that the dragged edge gives the first column or row; `keep` when the
/// slot spans the whole axis.
std::optional<double> axisShare(double expectedMin, double expectedMax, double actualMin,
                                double actualMax, double innerMin, double innerMax, double gap,
                                double keep) {
    const double length = innerMax - innerMin - gap;
    if (expectedMax < innerMax - edgeTolerance) {
        if (!(length > 0)) {
            return std::nullopt;
        }
        return (actualMax - innerMin) / length;
    }
    if (expectedMin > innerMin + edgeTolerance) {
        if (!(length > 0)) {
            return std::nullopt;
        }
        return (actualMin - gap - innerMin) / length;
    }
    return keep;
}

} // namespace

std::optional<Point> splitAfterResize(const Card& card, std::size_t index, const Rect& actual,
                                      const Rect& area, const Spacing& spacing) {
    const std::vector<Rect> slots =
        card.layout.frames(area, spacing.gap, spacing.margin, spacing.marginY, card.split);
    if (index >= slots.size()) {
        return std::nullopt;
    }
    const Rect& expected = slots[index];
    const Rect inner = area.insetBy(spacing.margin, spacing.marginY);
    const double g = spacing.gap;

    std::optional<Point> split;
    if (card.layout == Layout::columns) {
        split = columnsSplit(card.split, index, actual, expected, inner, g);
    } else {
        auto x = axisShare(expected.minX(), expected.maxX(), actual.minX(), actual.maxX(),
                           inner.minX(), inner.maxX(), g, card.split.x);
        auto y = axisShare(expected.minY(), expected.maxY(), actual.minY(), actual.maxY(),
                           inner.minY(), inner.maxY(), g, card.split.y);
        if (x && y) {
            split = Point{std::clamp(*x, minimumSplit, maximumSplit),
                          std::clamp(*y, minimumSplit, maximumSplit)};
        }
    }
    // A frame read back from a misbehaving application can hold anything; a split that is not
    // a number would spoil every later layout and the groups file.
    if (split && (!std::isfinite(split->x) || !std::isfinite(split->y))) {
        return std::nullopt;
    }
    return split;
}

} // namespace vesk
