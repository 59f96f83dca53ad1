// Scene: what one overlay panel shows, as an ordered list of plain shapes.
#pragma once

#include "scene/shapes.h"

#include <cstddef>
#include <iosfwd>
#include <utility>
#include <variant>
#include <vector>

namespace vesk {

/// The content of a panel, drawn back to front in list order over a transparent background, in
/// the panel's top-left-origin coordinates. A platform-free value: overlays build scenes,
/// backends only draw them, tests compare them.
struct Scene {
    std::vector<Shape> shapes;

    void add(Shape shape) { shapes.push_back(std::move(shape)); }

    /// The shapes of one kind, in drawing order.
    template <typename T>
    std::vector<T> all() const {
        std::vector<T> found;
        for (const Shape& shape : shapes) {
            if (const T* s = std::get_if<T>(&shape)) {
                found.push_back(*s);
            }
        }
        return found;
    }

    bool empty() const { return shapes.empty(); }
    std::size_t size() const { return shapes.size(); }

    friend bool operator==(const Scene&, const Scene&) = default;
};

/// One shape per line.
std::ostream& operator<<(std::ostream& out, const Scene& scene);

} // namespace vesk
