// TemplatePainter: a template image (black ink, recoloured by the system) drawn with QPainter.
#pragma once

#include "scene/template_image.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace vesk::qt {

/// Draws the steps of `image` in order into the painter's device, which must hold ARGB pixels
/// (clear steps cut the ink away): strokes with round caps and joins, rounded rectangles and
/// ovals, each at its alpha, all in `tint`. The painter's coordinates are the image's points.
void paintTemplate(QPainter& painter, const TemplateImage& image, const QColor& tint);

/// The image in `tint`, `side` pixels square, its points scaled to fit and centred.
QImage renderTemplate(const TemplateImage& image, const QColor& tint, int side);

} // namespace vesk::qt
