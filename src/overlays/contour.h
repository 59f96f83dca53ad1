// The dark line along the grab layer's white shapes.
#pragma once

#include "scene/color.h"

namespace vesk {

/// Beside the white of an outline or handle, so that it stays visible over a white window
/// (shadows alone are faint, and without a compositor they are not drawn at all).
inline constexpr Color contourColor = Color::black(0.35);

} // namespace vesk
