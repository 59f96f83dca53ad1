// ScenePainter: draws a scene's shapes with QPainter, as the overlay panels show them.
#pragma once

#include "model/geometry.h"
#include "platform/linux/qt/image_table.h"
#include "scene/color.h"
#include "scene/scene.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace vesk::qt {

struct PaintOptions {
    /// Blurred shadows; off where translucent pixels cannot be shown (no compositor).
    bool shadows = true;
};

/// Draws every shape of `scene` in order over what the painter's device holds, in the
/// painter's coordinates (the scene's top-left-origin points). A pure function of its inputs.
///
/// - Rounded rectangle: filled, then its border stroked along the inside of the outline; the
///   radius is clamped to half the shorter side. The continuous corner curve is drawn as a
///   circular one.
/// - Image: the handle's pixels scaled proportionally to fit the frame, centred; a symbol
///   handle draws that symbol in black; an unknown handle draws nothing.
/// - Symbol: the named symbol (see symbols.h) filled with the tint, fitted to the frame or, with
///   a point size, drawn in a square of that side centred in the frame; unknown names draw
///   nothing.
/// - Path: stroked with its width, colour, caps and joins (miter limit 10 widths).
/// - Text: one line in the system font, clipped to the frame, centred vertically, aligned in
///   the frame less the label padding.
/// - Shadow: the shape's own coverage, blurred, tinted and offset, drawn under it.
/// Shapes with coordinates that are not finite numbers are skipped.
void paintScene(QPainter& painter, const Scene& scene, const ImageSource& images,
                const PaintOptions& options = {});

/// The area a shape may touch when drawn (its frame grown by strokes and shadow), in scene
/// coordinates.
Rect paintedBounds(const Shape& shape);

QColor toQColor(const Color& color);
inline QRectF toQRect(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

} // namespace vesk::qt
