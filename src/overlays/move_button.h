// MoveButton: the round button in the middle of a slot that a window drag starts from.
#pragma once

#include "model/geometry.h"
#include "scene/scene.h"

namespace vesk {

/// A circle in the accent colour with a white border and the four-arrow "move" symbol; more
/// opaque with a thicker border when highlighted (the pointer is over it).
class MoveButton {
public:
    explicit MoveButton(const Rect& frame)
        : frame_(frame) {}

    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame) { frame_ = frame; }
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    /// Appends the circle and its symbol.
    void draw(Scene& scene) const;

private:
    Rect frame_;
    bool highlighted_ = false;
};

} // namespace vesk
