// Typed reads and writes of window geometry through the accessibility interface.
#pragma once

#include "model/geometry.h"
#include "platform/accessibility.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

/// The attribute's value when the read succeeds and the value is one of the accessibility value
/// kinds (a point or a size); otherwise absent. Every point and size read goes through here.
std::optional<Value> axValue(Accessibility& ax, const Element& element, std::string_view attribute);

/// "AXPosition" as a point; absent when the read fails, gives something else or a coordinate that
/// is not finite.
std::optional<Point> readPosition(Accessibility& ax, const Element& element);

/// "AXSize" as a size; absent when the read fails, gives something else or a length that is not
/// finite.
std::optional<Size> readSize(Accessibility& ax, const Element& element);

/// The rectangle of "AXPosition" and "AXSize"; absent when either read fails.
std::optional<Rect> readFrame(Accessibility& ax, const Element& element);

/// "AXPosition" of many elements in one call, each as `readPosition` would give it.
std::vector<std::optional<Point>> readPositions(Accessibility& ax,
                                                const std::vector<Element>& elements);

/// Sets "AXPosition"; returns the call's status.
AxStatus writePosition(Accessibility& ax, const Element& element, Point origin);

/// Sets "AXPosition" of many elements in one call; the statuses in order.
std::vector<AxStatus> writePositions(Accessibility& ax,
                                     const std::vector<std::pair<Element, Point>>& moves);

/// Sets "AXSize"; returns the call's status.
AxStatus writeSize(Accessibility& ax, const Element& element, Size size);

/// Sets "AXSize" of many elements in one call; the statuses in order.
std::vector<AxStatus> writeSizes(Accessibility& ax,
                                 const std::vector<std::pair<Element, Size>>& resizes);

} // namespace vesk
