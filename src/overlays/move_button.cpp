// Move button: circle, border, drop shadow and symbol.
#include "overlays/move_button.h"

#include "overlays/drop_grid.h"

namespace vesk {

void MoveButton::draw(Scene& scene) const {
    // The layer's shadow offset (0, −2) is in its upward y space: 2 points down on screen.
    scene.add(RoundedRect{frame_, frame_.width / 2, CornerCurve::circular,
                          DropGrid::accent.withAlpha(highlighted_ ? 1 : 0.85),
                          Border{highlighted_ ? 3.0 : 2.0, Color::white()},
                          Shadow{Color::black(), 0.35, 6, {0, 2}}});
    scene.add(SymbolShape{frame_, "arrow.up.and.down.and.arrow.left.and.right", "Taşı",
                          Color::white(), 22, FontWeight::semibold});
}

} // namespace vesk
