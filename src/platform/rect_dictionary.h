// Conversions between rectangles and the window list's rectangle dictionaries.
#pragma once

#include "model/geometry.h"
#include "platform/value.h"

#include <optional>

namespace vesk {

/// The dictionary form {"X", "Y", "Width", "Height"} of a rectangle, as the window list gives
/// `kCGWindowBounds`.
Value rectDictionary(const Rect& rect);

/// Reads a rectangle dictionary: a dictionary whose four keys are all numbers (integers or
/// floats). Anything else, a missing key or a non-finite number gives nothing.
std::optional<Rect> rectFromDictionary(const Value& value);

} // namespace vesk
