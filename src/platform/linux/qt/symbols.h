// Symbols: the named system symbols the overlays and the settings view ask for, as vector paths.
#pragma once

#include "scene/shapes.h"

#include <QPainterPath>
#include <optional>
#include <string_view>

namespace vesk::qt {

/// The side of the square every symbol is designed in; a symbol drawn at point size P is this
/// square scaled to P.
inline constexpr double symbolBox = 24;

/// The outline of the named symbol in a `symbolBox` square, to be filled with its tint; heavier
/// weights draw thicker strokes. Absent for a name this library does not draw. Known names:
/// "plus", "minus", "arrow.up", "arrow.down", "arrow.up.arrow.down",
/// "arrow.up.and.down.and.arrow.left.and.right", "exclamationmark.triangle",
/// "exclamationmark.triangle.fill", "plus.circle.fill", "minus.circle.fill",
/// "arrow.down.circle.fill", "arrow.up.square", "arrow.down.square", "rectangle.split.2x1",
/// "plus.rectangle.on.rectangle", "rectangle.on.rectangle.slash", "hand.tap".
/// Thread-safe; outlines are built once per name and weight.
std::optional<QPainterPath> symbolPath(std::string_view name, FontWeight weight);

} // namespace vesk::qt
