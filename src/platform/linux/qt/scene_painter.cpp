// Drawing rounded rectangles, images, symbols, paths, text and shadows with QPainter.
#include "platform/linux/qt/scene_painter.h"

#include "platform/linux/qt/shadow_blur.h"
#include "platform/linux/qt/symbols.h"
#include "platform/linux/qt/system_font.h"

#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vesk::qt {
namespace {

// Turns the shapes of a scene into QPainter calls in scene order, so later shapes cover earlier
// ones. paintScene() asks drawable() whether a shape's numbers are finite, then picks a draw()
// overload by the shape's type. Rounded rectangles and paths paint their shadow first, by running
// their own drawing code on the mask that drawShadow() makes. paintedBounds() works out separately
// how far strokes and shadows can reach, so it has to stay in step with the drawing code and with
// drawShadow()'s padding. Nothing is kept between calls.
bool finite(double v) {
    return std::isfinite(v);
}
bool finite(Point p) {
    return finite(p.x) && finite(p.y);
}
bool finite(const Rect& r) {
    return finite(r.x) && finite(r.y) && finite(r.width) && finite(r.height);
}

// Tests the geometry of each shape type at compile-time branches; a single bad element rejects a
// whole path. Colours are not tested here, since toQColor() handles their non-finite values.
bool drawable(const Shape& shape) {
    return std::visit(
        [](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, PathShape>) {
                if (!finite(s.lineWidth)) {
                    return false;
                }
                return std::all_of(s.elements.begin(), s.elements.end(), [](const PathElement& e) {
                    return std::visit(
                        [](const auto& el) {
                            using E = std::decay_t<decltype(el)>;
                            if constexpr (std::is_same_v<E, ArcTo>) {
                                // An arc has no end point of its own to test, so its centre,
                                // radius and both angles are tested instead.
                                return finite(el.center) && finite(el.radius) &&
                                       finite(el.startAngle) && finite(el.endAngle);
                            } else {
                                return finite(el.to);
                            }
                        },
                        e);
                });
            } else if constexpr (std::is_same_v<T, RoundedRect>) {
                return finite(s.frame) && finite(s.cornerRadius) && finite(s.border.width);
            } else if constexpr (std::is_same_v<T, SymbolShape>) {
                return finite(s.frame) && (!s.pointSize || finite(*s.pointSize));
            } else {
                return finite(s.frame);
            }
        },
        shape);
}

QPainterPath roundedPath(const QRectF& r, double radius) {
    QPainterPath path;
    const double limit = std::min(r.width(), r.height()) / 2;
    // A radius of 8 on a 20 by 10 rectangle is cut to 5, half the shorter side. Negative radii
    // become 0, which drawRoundedBody() relies on when a border is wider than twice the corner
    // radius.
    const double clamped = std::clamp(radius, 0.0, std::max(limit, 0.0));
    if (clamped > 0) {
        path.addRoundedRect(r, clamped, clamped);
    } else {
        path.addRect(r);
    }
    return path;
}

void drawRoundedBody(QPainter& p, const RoundedRect& s) {
    const QRectF r = toQRect(s.frame);
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    if (s.fill.alpha > 0) {
        p.fillPath(roundedPath(r, s.cornerRadius), toQColor(s.fill));
    }
    // Capped at half of each side so that the inset outline below cannot turn inside out: a border
    // of 30 on a 100 by 40 frame is drawn 20 wide.
    const double width = std::min({s.border.width, r.width() / 2, r.height() / 2});
    if (width > 0 && s.border.color.alpha > 0) {
        // Along the inside: the stroke's centre line runs half a width in.
        const QRectF inner = r.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPen pen(toQColor(s.border.color), width);
        pen.setJoinStyle(Qt::MiterJoin);
        p.strokePath(roundedPath(inner, s.cornerRadius - width / 2), pen);
    }
}

QPainterPath pathOf(const PathShape& s) {
    QPainterPath path;
    for (const PathElement& element : s.elements) {
        if (const auto* m = std::get_if<MoveTo>(&element)) {
            path.moveTo(m->to.x, m->to.y);
        } else if (const auto* l = std::get_if<LineTo>(&element)) {
            // Without a current point a line has nowhere to start; it starts the path instead.
            if (path.elementCount() == 0) {
                path.moveTo(l->to.x, l->to.y);
            } else {
                path.lineTo(l->to.x, l->to.y);
            }
        } else if (const auto* a = std::get_if<ArcTo>(&element)) {
            // The box is the full circle's bounding square, which is how Qt describes an arc; the
            // absolute value keeps its sides from going negative.
            const double r = std::abs(a->radius);
            const QRectF box(a->center.x - r, a->center.y - r, 2 * r, 2 * r);
            // Scene angles grow toward +y (down); Qt's grow counter-clockwise on screen.
            const double start = -a->startAngle;
            // Both signs are flipped together: an arc from 0 to 90 degrees becomes start 0 and
            // sweep -90, running from the right of the circle to its bottom. An end angle below
            // the start sweeps the other way.
            const double sweep = -(a->endAngle - a->startAngle);
            // arcTo() joins the current point to the arc's start with a line. On an empty path
            // that point would be the origin, so the path is first moved to the start of the arc.
            if (path.elementCount() == 0) {
                path.arcMoveTo(box, start);
            }
            path.arcTo(box, start, sweep);
        }
    }
    return path;
}

QPen penOf(const PathShape& s) {
    QPen pen(toQColor(s.color), std::max(s.lineWidth, 0.0));
    switch (s.cap) {
    case LineCap::butt:
        pen.setCapStyle(Qt::FlatCap);
        break;
    case LineCap::round:
        pen.setCapStyle(Qt::RoundCap);
        break;
    case LineCap::square:
        pen.setCapStyle(Qt::SquareCap);
        break;
    }
    switch (s.join) {
    case LineJoin::miter:
        pen.setJoinStyle(Qt::MiterJoin);
        // Qt counts the limit from the join point in widths, half of the usual ratio.
        pen.setMiterLimit(5);
        break;
    case LineJoin::round:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    case LineJoin::bevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    }
    return pen;
}

// Scales content by the smaller of the two ratios and centres it: 200 by 100 in a 50 by 50 frame
// gets scale 0.25 and becomes 50 by 25, with 12.5 free above and below. Empty content or an empty
// frame gives an empty rectangle, which also avoids dividing by zero.
QRectF fitted(QSizeF content, const QRectF& frame) {
    if (content.isEmpty() || frame.isEmpty()) {
        return {};
    }
    const double scale =
        std::min(frame.width() / content.width(), frame.height() / content.height());
    const QSizeF size = content * scale;
    return {frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2,
            size.width(), size.height()};
}

void drawSymbol(QPainter& p, const QPainterPath& path, const QRectF& box, const QColor& tint) {
    if (box.isEmpty()) {
        return;
    }
    // The path is in units of a square with side symbolBox, so the painter is moved and scaled to
    // the box; the saved state keeps that transform from reaching the next shape.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / symbolBox, box.height() / symbolBox);
    p.fillPath(path, tint);
    p.restore();
}

void draw(QPainter& p, const RoundedRect& s, const PaintOptions& options) {
    if (s.shadow && options.shadows) {
        // The same body is painted into the shadow's mask, so a translucent fill casts a fainter
        // shadow. The frame is enough as bounds because the border stays inside it.
        drawShadow(p, *s.shadow, toQRect(s.frame), [&](QPainter& q) { drawRoundedBody(q, s); });
    }
    drawRoundedBody(p, s);
}

void draw(QPainter& p, const ImageShape& s, const ImageSource& images) {
    const QRectF frame = toQRect(s.frame);
    const QImage pixels = images.pixels(s.image);
    // Real pixels take precedence; only a handle without any is looked up as a symbol.
    if (!pixels.isNull()) {
        p.drawImage(fitted(pixels.size(), frame), pixels);
        return;
    }
    // A symbol used as an image is a template: black, fitted to the frame.
    if (const auto name = images.symbolName(s.image)) {
        if (const auto path = symbolPath(*name, FontWeight::regular)) {
            drawSymbol(p, *path, fitted({symbolBox, symbolBox}, frame), Qt::black);
        }
    }
}

void draw(QPainter& p, const SymbolShape& s) {
    const auto path = symbolPath(s.name, s.weight);
    if (!path) {
        return;
    }
    const QRectF frame = toQRect(s.frame);
    QRectF box;
    // A usable point size ignores the frame's size and takes only its centre, so the symbol may
    // extend past the frame. Otherwise the symbol is fitted inside the frame.
    if (s.pointSize && std::isfinite(*s.pointSize) && *s.pointSize > 0) {
        const double side = std::min(*s.pointSize, 10000.0);
        box = {frame.center().x() - side / 2, frame.center().y() - side / 2, side, side};
    } else {
        box = fitted({symbolBox, symbolBox}, frame);
    }
    drawSymbol(p, *path, box, toQColor(s.tint));
}

void draw(QPainter& p, const PathShape& s, const PaintOptions& options) {
    // A width of 0 has to stop here, because Qt draws a zero-width pen as a one-pixel line rather
    // than nothing.
    if (s.elements.empty() || !(s.lineWidth > 0)) {
        return;
    }
    const QPainterPath path = pathOf(s);
    const QPen pen = penOf(s);
    if (s.shadow && options.shadows) {
        // paintedBounds() already includes the shadow's reach, and drawShadow() pads again; the
        // mask is larger than needed but cuts nothing off.
        const Rect b = paintedBounds(s);
        drawShadow(p, *s.shadow, toQRect(b), [&](QPainter& q) { q.strokePath(path, pen); });
    }
    p.strokePath(path, pen);
}

void draw(QPainter& p, const TextShape& s) {
    if (s.text.empty() || s.frame.isEmpty()) {
        return;
    }
    const QRectF frame = toQRect(s.frame);
    p.save();
    // Intersecting keeps any clip the caller has set; replacing it would let text paint outside
    // that area.
    p.setClipRect(frame, Qt::IntersectClip);
    // The font is made for the device being painted on, which may be a panel or an image.
    p.setFont(systemFont(s.fontSize, s.weight, *p.device()));
    p.setPen(toQColor(s.color));
    Qt::Alignment alignment = Qt::AlignVCenter;
    switch (s.alignment) {
    case TextAlignment::left:
        alignment |= Qt::AlignLeft;
        break;
    case TextAlignment::center:
        alignment |= Qt::AlignHCenter;
        break;
    case TextAlignment::right:
        alignment |= Qt::AlignRight;
        break;
    }
    // The padding is taken from both sides, so centred text stays centred in the frame.
    const QRectF inner = frame.adjusted(labelPadding, 0, -labelPadding, 0);
    p.drawText(inner, static_cast<int>(alignment) | Qt::TextSingleLine,
               QString::fromStdString(s.text));
    p.restore();
}

Rect grown(const Rect& r, double by) {
    return r.insetBy(-by, -by);
}

Rect withShadow(const Rect& r, const std::optional<Shadow>& shadow) {
    if (!shadow) {
        return r;
    }
    // Mirrors the padding in drawShadow(): a radius of 10 gives 3 * 10 / 2 + 1 = 16. If one
    // changes, the other must follow, or the bounds no longer cover the blur.
    const double pad = std::ceil(3 * std::clamp(shadow->radius, 0.0, 100.0) / 2) + 1;
    // The union keeps the shape itself covered when the offset moves the shadow away from it.
    return r.unionWith(grown(r, pad).offsetBy(shadow->offset.dx, shadow->offset.dy));
}

} // namespace

QColor toQColor(const Color& c) {
    const auto unit = [](double v) {
        // std::clamp lets NaN through, so non-finite channels are set to 0 first; a NaN alpha
        // therefore means fully transparent.
        return static_cast<float>(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0);
    };
    return QColor::fromRgbF(unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha));
}

void paintScene(QPainter& painter, const Scene& scene, const ImageSource& images,
                const PaintOptions& options) {
    // Restores the caller's render hints at the end, along with the rest of the painter's state.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Shape& shape : scene.shapes) {
        if (!drawable(shape)) {
            continue;
        }
        std::visit(
            [&](const auto& s) {
                using T = std::decay_t<decltype(s)>;
                // Only these two types carry a shadow and need the options; images need the source
                // that resolves their handles.
                if constexpr (std::is_same_v<T, RoundedRect> || std::is_same_v<T, PathShape>) {
                    draw(painter, s, options);
                } else if constexpr (std::is_same_v<T, ImageShape>) {
                    draw(painter, s, images);
                } else {
                    draw(painter, s);
                }
            },
            shape);
    }
    painter.restore();
}

Rect paintedBounds(const Shape& shape) {
    return std::visit(
        [](const auto& s) -> Rect {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, RoundedRect>) {
                return withShadow(grown(s.frame, 1), s.shadow);
            } else if constexpr (std::is_same_v<T, PathShape>) {
                // Starts inverted so that the first point sets all four sides. If no element is
                // added, minX stays above maxX, which marks the path as empty below.
                double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
                const auto add = [&](Point low, Point high) {
                    minX = std::min(minX, low.x);
                    minY = std::min(minY, low.y);
                    maxX = std::max(maxX, high.x);
                    maxY = std::max(maxY, high.y);
                };
                for (const PathElement& e : s.elements) {
                    if (const auto* a = std::get_if<ArcTo>(&e)) {
                        const double r = std::abs(a->radius);
                        // Takes the whole circle whatever the angles, so a short arc gets a larger
                        // area than it paints, never a smaller one.
                        add({a->center.x - r, a->center.y - r}, {a->center.x + r, a->center.y + r});
                    } else if (const auto* m = std::get_if<MoveTo>(&e)) {
                        add(m->to, m->to);
                    } else if (const auto* l = std::get_if<LineTo>(&e)) {
                        add(l->to, l->to);
                    }
                }
                if (minX > maxX) {
                    return {};
                }
                const Rect box{minX, minY, maxX - minX, maxY - minY};
                // A miter may reach five widths from its corner.
                return withShadow(grown(box, 5 * std::max(s.lineWidth, 0.0) + 1), s.shadow);
            } else if constexpr (std::is_same_v<T, SymbolShape>) {
                // Joins the frame with the centred point-size square, since either may be the
                // larger. For a 16 by 16 frame and a point size of 24, the square reaches 4 past
                // each side, and the last step adds 1 more.
                const double side = s.pointSize ? *s.pointSize : 0;
                const Rect around{s.frame.midX() - side / 2, s.frame.midY() - side / 2, side, side};
                return grown(s.frame.unionWith(around), 1);
            } else {
                return grown(s.frame, 1);
            }
        },
        shape);
}

} // namespace vesk::qt
