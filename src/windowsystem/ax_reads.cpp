// Point and size reads and writes of accessibility elements.
#include "windowsystem/ax_reads.h"

#include <cmath>
#include <tuple>

namespace vesk {

namespace {

// Moves window positions and sizes between typed geometry and accessibility attributes. Reads pass
// two gates: geometryValue accepts only a successful result of the point or size kind, then the
// typed readers demand finite numbers, so callers see either usable geometry or nothing. Writes
// wrap the geometry in a Value and hand back the platform's status unchanged; the batch forms
// share writeAll and make one platform call for the whole list.
std::optional<Value> geometryValue(AxResult result) {
    if (!result.ok()) {
        return std::nullopt;
    }
    const Value::Kind kind = result.value.kind();
    if (kind != Value::Kind::point && kind != Value::Kind::size) {
        return std::nullopt;
    }
    return std::move(result.value);
}

// A coordinate that is not a number would travel on into frames, splits and writes; it counts as
// a failed read.
std::optional<Point> finitePoint(const std::optional<Value>& value) {
    // An absent value stays absent here, so callers can pass a failed read straight in.
    auto point = value ? value->asPoint() : std::nullopt;
    if (!point || !std::isfinite(point->x) || !std::isfinite(point->y)) {
        return std::nullopt;
    }
    return point;
}

} // namespace

std::optional<Value> axValue(Accessibility& ax, const Element& element,
                             std::string_view attribute) {
    return geometryValue(ax.copyAttribute(element, attribute));
}

std::optional<Point> readPosition(Accessibility& ax, const Element& element) {
    return finitePoint(axValue(ax, element, ax::position));
}

std::vector<std::optional<Point>> readPositions(Accessibility& ax,
                                                const std::vector<Element>& elements) {
    // A failed read still adds an empty entry, so the points stay aligned with the results of the
    // batch call.
    std::vector<std::optional<Point>> points;
    for (AxResult& result : ax.copyAttributes(elements, ax::position)) {
        points.push_back(finitePoint(geometryValue(std::move(result))));
    }
    return points;
}

std::optional<Size> readSize(Accessibility& ax, const Element& element) {
    auto value = axValue(ax, element, ax::size);
    auto size = value ? value->asSize() : std::nullopt;
    // Only finiteness is tested: a zero or negative length passes, and callers that need a
    // positive size must check for it.
    if (!size || !std::isfinite(size->width) || !std::isfinite(size->height)) {
        return std::nullopt;
    }
    return size;
}

std::optional<Rect> readFrame(Accessibility& ax, const Element& element) {
    // Position and size come from two separate calls, so a window that changes in between can give
    // a mixed rectangle. A failed position saves the second call.
    auto origin = readPosition(ax, element);
    if (!origin) {
        return std::nullopt;
    }
    auto size = readSize(ax, element);
    if (!size) {
        return std::nullopt;
    }
    return Rect(*origin, *size);
}

AxStatus writePosition(Accessibility& ax, const Element& element, Point origin) {
    return ax.setAttribute(element, ax::position, Value(origin));
}

namespace {

// Geometry is Point or Size, deduced from the caller's list; the attribute has to match it, as
// nothing here compares the two. Writes keep the order of items, which is how callers pair
// statuses with elements.
template <typename Geometry>
std::vector<AxStatus> writeAll(Accessibility& ax,
                               const std::vector<std::pair<Element, Geometry>>& items,
                               std::string_view attribute) {
    std::vector<std::pair<Element, Value>> writes;
    for (const auto& [element, geometry] : items) {
        // Built in place: moving a temporary Value trips GCC's maybe-uninitialized at -O3.
        writes.emplace_back(std::piecewise_construct, std::forward_as_tuple(element),
                            std::forward_as_tuple(geometry));
    }
    return ax.setAttributes(writes, attribute);
}

} // namespace

std::vector<AxStatus> writePositions(Accessibility& ax,
                                     const std::vector<std::pair<Element, Point>>& moves) {
    return writeAll(ax, moves, ax::position);
}

std::vector<AxStatus> writeSizes(Accessibility& ax,
                                 const std::vector<std::pair<Element, Size>>& resizes) {
    return writeAll(ax, resizes, ax::size);
}

AxStatus writeSize(Accessibility& ax, const Element& element, Size size) {
    return ax.setAttribute(element, ax::size, Value(size));
}

} // namespace vesk
