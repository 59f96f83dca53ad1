// BarHandle: the small bar drawn in a gap or margin zone in grab mode.
#pragma once

#include "model/geometry.h"
#include "scene/scene.h"

namespace vesk {

/// A 4 × 44 (vertical) or 44 × 4 (horizontal) rounded bar centred on its zone, doubled and
/// accent-coloured with a white border when lit.
class BarHandle {
public:
    /// A bar centred on `zone`, vertical or horizontal.
    BarHandle(const Rect& zone, bool vertical);

    const Rect& frame() const { return frame_; }
    bool vertical() const { return vertical_; }
    bool lit() const { return lit_; }
    /// Lights or dims the bar and centres it again on `zone` at its size for that state.
    void highlight(bool lit, const Rect& zone);

    /// Appends the bar.
    void draw(Scene& scene) const;

private:
    void center(const Rect& zone);

    Rect frame_;
    bool vertical_;
    bool lit_ = false;
};

} // namespace vesk
