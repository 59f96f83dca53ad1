// Interpolation between two scenes, for the animated scene changes of a panel.
#pragma once

#include "scene/scene.h"

namespace vesk {

/// The scene shown at `progress` (0 to 1, clamped; not a number counts as 1) of an animation from
/// `from` to `to`: when both have the same shapes of the same kinds in the same order (paths with
/// the same elements), frames, radii, widths, angles and colours move linearly; otherwise the
/// result is `to` at once. Everything that cannot move (images, names, texts, curves, shadows) is
/// taken from `to`.
Scene interpolate(const Scene& from, const Scene& to, double progress);

} // namespace vesk
