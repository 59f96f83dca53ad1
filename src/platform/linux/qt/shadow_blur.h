// Shadow blur: the blurred, tinted copy of a shape that a layer's shadow draws under it.
#pragma once

#include "scene/shapes.h"

#include <QPainter>
#include <QRectF>
#include <functional>

namespace vesk::qt {

/// Blurs the alpha of an ARGB32 premultiplied image with a Gaussian of standard deviation
/// `sigma` pixels (three box passes per axis); the colour channels are left black.
void blurAlpha(QImage& image, double sigma);

/// Draws the shadow of what `body` paints inside `bounds` (scene coordinates): the body's
/// coverage blurred with a Gaussian of standard deviation radius / 2, filled with the shadow's
/// colour at color.alpha × opacity, moved by the offset. Nothing for a shadow that cannot show.
void drawShadow(QPainter& painter, const Shadow& shadow, const QRectF& bounds,
                const std::function<void(QPainter&)>& body);

} // namespace vesk::qt
