// DropGrid: where a dragged card or window would land, one box per slot of the target layout.
#pragma once

#include "model/geometry.h"
#include "platform/panel.h"
#include "platform/screens.h"
#include "platform/ui.h"
#include "scene/color.h"
#include "scene/image.h"

#include <memory>
#include <optional>
#include <vector>

namespace vesk {

/// A transparent panel over the usable area of a screen with one rounded box per slot, the box
/// under the pointer filled with the accent colour, and a ghost image (the dragged application's
/// icon) following the pointer. It never takes the mouse. Main thread only.
class DropGrid {
public:
    /// The overlays' accent colour, a dark blue.
    static constexpr Color accent{0.12, 0.23, 0.48, 1};

    /// Makes the grid's panel (level 3, ignoring mouse events), ordered out.
    DropGrid(UI& ui, Screens& screens);
    DropGrid(const DropGrid&) = delete;
    DropGrid& operator=(const DropGrid&) = delete;

    /// Shows a box per slot over `area` (both in global top-left-origin coordinates) and the
    /// ghost showing `icon` (nothing without one), then follows the pointer once (`update`).
    void show(std::vector<Rect> slots, const Rect& area, std::optional<Image> icon);
    /// Follows the pointer: the first slot holding it becomes hovered, the boxes are painted and
    /// the ghost is centred on the pointer.
    void update();
    /// Colours the boxes for the hovered slot.
    void paint();

    /// Index of the slot under the pointer, or none.
    std::optional<int> hovered() const { return hovered_; }
    /// Set by the owner when it computes the slot itself; `paint()` shows it.
    void setHovered(std::optional<int> index) { hovered_ = index; }
    /// The slots shown, in global top-left-origin coordinates; empty while hidden.
    const std::vector<Rect>& slots() const { return slots_; }
    /// Part of hiding the grid (with ordering the panel out and clearing `hovered`).
    void clearSlots() { slots_.clear(); }

    /// The overlay window; the owner orders it out to hide the grid.
    Panel& panel() { return *panel_; }

private:
    std::unique_ptr<Panel> panel_;
    Screens& screens_;
    std::vector<Rect> slots_;
    /// The box frames in canvas coordinates, same order as the slots they were made from.
    std::vector<Rect> boxes_;
    Point origin_;
    std::optional<int> hovered_;
    std::optional<Image> icon_;
    Rect ghost_;
};

} // namespace vesk
