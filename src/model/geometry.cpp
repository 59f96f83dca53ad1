// Rectangle set operations and printing of the geometry values.
#include "model/geometry.h"

#include <algorithm>
#include <ostream>

namespace vesk {

// Combines rectangles edge by edge, taking the inner edges for the common area and the outer ones
// for the union, and prints the geometry values. Checking for overlap first keeps the width and
// height positive: (0, 0, 10, 10) and (5, 5, 10, 10) give (5, 5, 5, 5).
Rect Rect::intersection(const Rect& o) const {
    if (!intersects(o)) {
        return {};
    }
    const double left = std::max(minX(), o.minX());
    const double top = std::max(minY(), o.minY());
    const double right = std::min(maxX(), o.maxX());
    const double bottom = std::min(maxY(), o.maxY());
    return {left, top, right - left, bottom - top};
}

Rect Rect::unionWith(const Rect& o) const {
    // Without these checks an empty rectangle at the origin would stretch the union to (0, 0).
    // When both are empty, the other operand is returned as it is.
    if (isEmpty()) {
        return o;
    }
    if (o.isEmpty()) {
        return *this;
    }
    const double left = std::min(minX(), o.minX());
    const double top = std::min(minY(), o.minY());
    const double right = std::max(maxX(), o.maxX());
    const double bottom = std::max(maxY(), o.maxY());
    return {left, top, right - left, bottom - top};
}

std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}

std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << "(" << s.width << " x " << s.height << ")";
}

std::ostream& operator<<(std::ostream& out, const Vector& v) {
    return out << "(" << v.dx << ", " << v.dy << ")";
}

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

} // namespace vesk
