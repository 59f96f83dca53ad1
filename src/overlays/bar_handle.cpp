// Bar handle: size, orientation and style for the lit and plain states.
#include "overlays/bar_handle.h"

#include "overlays/contour.h"
#include "overlays/drop_grid.h"

#include <algorithm>

namespace vesk {
namespace {

// Centres a small rounded bar on a zone. The constructor and highlight() both go through center(),
// which derives the frame from orientation and lit state, and draw() only reads that frame.
constexpr double thin = 4;
constexpr double length = 44;

} // namespace

BarHandle::BarHandle(const Rect& zone, bool vertical)
    : vertical_(vertical) {
    center(zone);
}

void BarHandle::highlight(bool lit, const Rect& zone) {
    lit_ = lit;
    center(zone);
}

void BarHandle::center(const Rect& zone) {
    // Reads lit_, so highlight() must set it first. A lit vertical bar on a zone with midpoint
    // (100, 50) gets the frame (96, 6, 8, 88).
    const double grow = lit_ ? 2 : 1;
    const double width = (vertical_ ? thin : length) * grow;
    const double height = (vertical_ ? length : thin) * grow;
    frame_ = {zone.midX() - width / 2, zone.midY() - height / 2, width, height};
}

void BarHandle::draw(Scene& scene) const {
    scene.add(RoundedRect{frame_, std::min(frame_.width, frame_.height) / 2, CornerCurve::circular,
                          lit_ ? DropGrid::accent : Color::white(0.85),
                          lit_ ? Border{1.5, Color::white()} : Border{1, contourColor},
                          Shadow{defaultShadowColor, 0.4, 2, {0, 0}}});
}

} // namespace vesk
