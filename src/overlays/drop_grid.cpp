// Drop grid: slot boxes over the usable area, the hovered box and the pointer-following ghost.
#include "overlays/drop_grid.h"

#include "overlays/flip.h"

#include <utility>

namespace vesk {
namespace {

constexpr int gridLevel = 3;
constexpr double ghostSide = 48;

} // namespace

DropGrid::DropGrid(UI& ui, Screens& screens)
    : panel_(ui.makePanel())
    , screens_(screens) {
    panel_->setIgnoresMouseEvents(true);
    panel_->setLevel(gridLevel);
}

void DropGrid::show(std::vector<Rect> slots, const Rect& area, std::optional<Image> icon) {
    slots_ = std::move(slots);
    origin_ = area.origin();
    // The area has its origin at the top left while panel frames use the screens' bottom-left
    // convention, hence the flip.
    panel_->setFrame(flipped(area, primaryScreenTop(screens_)));
    boxes_.clear();
    for (const Rect& slot : slots_) {
        // The scene is drawn in the panel's own coordinates, so the boxes are taken relative to
        // the area's origin; slots_ stays global for the hit test.
        boxes_.push_back(slot.offsetBy(-origin_.x, -origin_.y));
    }
    icon_ = icon;
    panel_->orderFrontRegardless();
    update();
}

void DropGrid::update() {
    const Point p = screens_.pointerLocation();
    // Brings the pointer into the convention of slots_: with a primary screen top of 900, y = 200
    // becomes 700.
    const Point global = flipped(p, primaryScreenTop(screens_));
    // Cleared first, so a pointer outside the slots leaves nothing hovered.
    hovered_.reset();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].contains(global)) {
            hovered_ = static_cast<int>(i);
            break;
        }
    }
    ghost_ = {global.x - origin_.x - ghostSide / 2, global.y - origin_.y - ghostSide / 2, ghostSide,
              ghostSide};
    paint();
}

void DropGrid::paint() {
    Scene scene;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        // An empty hovered_ equals no index, so then no box is lit.
        const bool lit = hovered_ == static_cast<int>(i);
        scene.add(RoundedRect{boxes_[i], 14, CornerCurve::continuous,
                              lit ? accent.withAlpha(0.45) : Color::white(0.08),
                              Border{2, Color::white(lit ? 0.7 : 0.35)}, std::nullopt});
    }
    if (icon_) {
        scene.add(ImageShape{ghost_, *icon_});
    }
    panel_->setScene(std::move(scene));
}

} // namespace vesk
