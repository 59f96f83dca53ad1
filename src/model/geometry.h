// Plane geometry values: points, sizes, vectors and rectangles as 64-bit floats in points.
//
// A rectangle carries no convention of its own; callers know whether it is in top-left-origin
// (window system, card geometry) or bottom-left-origin (screens, panels, mouse)
// coordinates.
#pragma once

#include <iosfwd>

namespace vesk {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Vector {
    double dx = 0;
    double dy = 0;
    friend bool operator==(const Vector&, const Vector&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double width, double height)
        : x(x)
        , y(y)
        , width(width)
        , height(height) {}
    constexpr Rect(Point origin, Size size)
        : x(origin.x)
        , y(origin.y)
        , width(size.width)
        , height(size.height) {}

    constexpr Point origin() const { return {x, y}; }
    constexpr Size size() const { return {width, height}; }
    constexpr double minX() const { return x; }
    constexpr double midX() const { return x + width / 2; }
    constexpr double maxX() const { return x + width; }
    constexpr double minY() const { return y; }
    constexpr double midY() const { return y + height / 2; }
    constexpr double maxY() const { return y + height; }
    constexpr Point center() const { return {midX(), midY()}; }

    /// True when the rectangle has no area.
    constexpr bool isEmpty() const { return !(width > 0) || !(height > 0); }

    /// Half-open containment: the left and top edges belong to the rectangle, the right and
    /// bottom edges do not.
    constexpr bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    /// True when the two rectangles share an area of positive size (touching edges do not count).
    constexpr bool intersects(const Rect& o) const {
        return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() &&
               minY() < o.maxY() && o.minY() < maxY();
    }

    /// The common area; an empty rectangle at the origin when there is none.
    Rect intersection(const Rect& o) const;

    /// The smallest rectangle holding both; an empty operand is ignored.
    Rect unionWith(const Rect& o) const;

    /// Moved in by dx on the left and right and by dy at the top and bottom (negative grows).
    constexpr Rect insetBy(double dx, double dy) const {
        return {x + dx, y + dy, width - 2 * dx, height - 2 * dy};
    }

    constexpr Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

std::ostream& operator<<(std::ostream& out, const Point& p);
std::ostream& operator<<(std::ostream& out, const Size& s);
std::ostream& operator<<(std::ostream& out, const Vector& v);
std::ostream& operator<<(std::ostream& out, const Rect& r);

} // namespace vesk
