// Drawing template images: the ink's steps in one colour.
#include "platform/linux/tray/template_painter.h"

#include <QPainterPath>
#include <algorithm>
#include <type_traits>

namespace vesk::qt {
namespace {

// Paints a template's strokes and fills in one tint. renderTemplate prepares a transparent square
// and maps the image's points onto it, then paintTemplate runs the steps in order. The order
// matters because a clear fill erases what earlier steps drew, and each step sets its own
// composition mode so that a clear one does not affect the next.
QColor inkAt(const QColor& tint, double alpha) {
    QColor color = tint;
    // Alphas multiply: a step at 0.5 in a tint at 0.5 gives 0.25.
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0) * tint.alphaF()));
    return color;
}

void paintStroke(QPainter& painter, const TemplateStroke& stroke, const QColor& tint) {
    if (stroke.points.size() < 2) {
        return;
    }
    QPainterPath path;
    path.moveTo(stroke.points.front().x, stroke.points.front().y);
    for (std::size_t i = 1; i < stroke.points.size(); ++i) {
        path.lineTo(stroke.points[i].x, stroke.points[i].y);
    }
    QPen pen(inkAt(tint, stroke.alpha), stroke.lineWidth, Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.strokePath(path, pen);
}

void paintFill(QPainter& painter, const TemplateFill& fill, const QColor& tint) {
    const QRectF rect(fill.rect.x, fill.rect.y, fill.rect.width, fill.rect.height);
    QPainterPath path;
    if (fill.oval) {
        path.addEllipse(rect);
    } else {
        // Limited to half the shorter side: a 10 by 4 rectangle asking for 5 gets 2, a capsule.
        const double radius =
            std::min(fill.cornerRadius, std::min(rect.width(), rect.height()) / 2);
        path.addRoundedRect(rect, radius, radius);
    }
    const bool clear = fill.blend == BlendMode::clear;
    painter.setCompositionMode(clear ? QPainter::CompositionMode_Clear
                                     : QPainter::CompositionMode_SourceOver);
    // Clear mode ignores the colour; black only supplies the coverage.
    painter.fillPath(path, clear ? QColor(Qt::black) : inkAt(tint, fill.alpha));
}

} // namespace

void paintTemplate(QPainter& painter, const TemplateImage& image, const QColor& tint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TemplateStep& step : image.steps) {
        std::visit(
            [&](const auto& s) {
                if constexpr (std::is_same_v<std::decay_t<decltype(s)>, TemplateStroke>) {
                    paintStroke(painter, s, tint);
                } else {
                    paintFill(painter, s, tint);
                }
            },
            step);
    }
    painter.restore();
}

QImage renderTemplate(const TemplateImage& image, const QColor& tint, int side) {
    QImage pixels(side, side, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    // Leaves before the division below; an empty template yields a blank square.
    if (image.size.width <= 0 || image.size.height <= 0 || side <= 0) {
        return pixels;
    }
    QPainter painter(&pixels);
    const double scale = side / std::max(image.size.width, image.size.height);
    // A 20 by 10 image at side 40 has scale 2 and moves down by 10. Translating before scaling
    // keeps that offset in pixels.
    painter.translate((side - image.size.width * scale) / 2,
                      (side - image.size.height * scale) / 2);
    painter.scale(scale, scale);
    paintTemplate(painter, image, tint);
    return pixels;
}

} // namespace vesk::qt
