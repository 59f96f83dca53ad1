// SystemFont: the overlays' system font at a size in points, and one-line label metrics.
#pragma once

#include "model/geometry.h"
#include "scene/shapes.h"

#include <QFont>
#include <string_view>

class QPaintDevice;

namespace vesk::qt {

/// The application's general font at `size` points and `weight`, for drawing on `device`: one
/// point is one device-independent pixel, whatever the device's dots per inch.
QFont systemFont(double size, FontWeight weight, const QPaintDevice& device);

/// The size a one-line label of `text` takes when sized to fit: the text's advance and line
/// height, rounded up, plus the label's padding of 2 points on each side and 1 above and below.
Size labelSize(std::string_view text, double size, FontWeight weight);

/// The padding a label keeps between its edges and its text, left and right.
inline constexpr double labelPadding = 2;

} // namespace vesk::qt
