// CornerHandle: the bracket drawn at an outer corner of the card in grab mode.
#pragma once

#include "model/geometry.h"
#include "scene/scene.h"

namespace vesk {

/// A 46-point square reaching 34 points outside the card's corner and 12 inside, drawing a
/// bracket with a rounded bend that hugs the corner; thicker and accent-coloured when
/// highlighted.
class CornerHandle {
public:
    static constexpr double side = 46;

    /// The handle at corner point `at` of a corner whose inward direction is `inward` (±1, ±1).
    CornerHandle(Point at, Vector inward);

    /// The handle's frame for a corner point: 12 before `at` on an axis pointing inward along +,
    /// else 34 before it.
    static Rect frame(Point at, Vector inward);

    const Rect& frame() const { return frame_; }
    /// Moves the handle to another corner point, keeping its inward direction.
    void move(Point at) { frame_ = frame(at, inward_); }
    Vector inward() const { return inward_; }
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    /// Appends the bracket's strokes, in the coordinates of the view holding the handle.
    void draw(Scene& scene) const;

private:
    Rect frame_;
    Vector inward_;
    bool highlighted_ = false;
};

} // namespace vesk
