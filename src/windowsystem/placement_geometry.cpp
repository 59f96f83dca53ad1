// Park corner choice and the re-centring rule.
#include "windowsystem/placement_geometry.h"

#include <cmath>

namespace vesk {

bool isFinite(const Rect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height);
}

double overlapArea(const Rect& a, const Rect& b) {
    const Rect common = a.intersection(b);
    return common.width * common.height;
}

Point parkTarget(const Rect& display, const std::vector<Rect>& others, Size window) {
    const double bottom = display.maxY() - 1;
    // On a 1000 x 800 display at the origin, a window 300 wide gets right (999, 799) and left
    // (-299, 799); either way one point of it stays inside.
    const Point right{display.maxX() - 1, bottom};
    const Point left{display.minX() + 1 - window.width, bottom};
    auto score = [&](Point corner) {
        double covered = 0;
        for (const Rect& other : others) {
            covered += overlapArea(Rect(corner, window), other);
        }
        return covered;
    };
    return score(left) < score(right) ? left : right;
}

std::optional<Point> recenteredOrigin(const Rect& target, Size actual) {
    // A target 500 wide tolerates 501 but not 502. One oversized direction is enough, and both are
    // then centred: x 100, width 500 and actual width 520 give x 90.
    if (target.width + 1 < actual.width || target.height + 1 < actual.height) {
        return Point{target.midX() - actual.width / 2, target.midY() - actual.height / 2};
    }
    return std::nullopt;
}

} // namespace vesk
