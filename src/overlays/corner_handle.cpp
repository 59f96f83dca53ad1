// Corner handle: frame from the corner point and the mirrored bracket path.
#include "overlays/corner_handle.h"

#include "overlays/contour.h"
#include "overlays/drop_grid.h"

namespace vesk {
namespace {

constexpr double inside = 12;
constexpr double outside = 34;

// The bracket drawn for a top-left corner in the handle's own square; other corners mirror it.
constexpr Point start{6, 40};
constexpr Point bend{6, 28};
constexpr Point arcCenter{28, 28};
constexpr double arcRadius = 22;
constexpr Point end{40, 6};

const Shadow handleShadow{defaultShadowColor, 0.4, 2, {0, 0}};

} // namespace

CornerHandle::CornerHandle(Point at, Vector inward)
    : frame_(frame(at, inward))
    , inward_(inward) {}

Rect CornerHandle::frame(Point at, Vector inward) {
    return {inward.dx > 0 ? at.x - inside : at.x - outside,
            inward.dy > 0 ? at.y - inside : at.y - outside, side, side};
}

void CornerHandle::draw(Scene& scene) const {
    // Mirror by scaling with the inward direction, shifting back by the side on each mirrored
    // axis; then into the holder's coordinates.
    const double sx = inward_.dx < 0 ? -1 : 1;
    const double sy = inward_.dy < 0 ? -1 : 1;
    const auto place = [&](Point p) {
        return Point{frame_.x + sx * p.x + (sx < 0 ? side : 0),
                     frame_.y + sy * p.y + (sy < 0 ? side : 0)};
    };
    // An angle of the unmirrored arc as seen after the mirroring.
    const auto angle = [&](double degrees) {
        if (sx < 0 && sy < 0) {
            return degrees + 180;
        }
        if (sx < 0) {
            return 180 - degrees;
        }
        if (sy < 0) {
            return -degrees;
        }
        return degrees;
    };
    const std::vector<PathElement> path{MoveTo{place(start)}, LineTo{place(bend)},
                                        ArcTo{place(arcCenter), arcRadius, angle(180), angle(270)},
                                        LineTo{place(end)}};
    const auto stroke = [&](double width, Color color, std::optional<Shadow> shadow) {
        scene.add(PathShape{path, width, color, LineCap::round, LineJoin::round, shadow});
    };
    if (highlighted_) {
        stroke(8, Color::white(), handleShadow);
        stroke(5, DropGrid::accent, std::nullopt);
    } else {
        stroke(6, contourColor, std::nullopt);
        stroke(4, Color::white(0.85), handleShadow);
    }
}

} // namespace vesk
