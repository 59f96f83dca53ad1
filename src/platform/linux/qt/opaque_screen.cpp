// Blending a panel over its backdrop for a screen without a compositor.
#include "platform/linux/qt/opaque_screen.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vesk::qt {

QImage opaqueView(const QImage& premultiplied, double alpha, const QImage& backdrop,
                  const QColor& background) {
    // A null image in gives a null image out, which QtPanel::paint skips.
    if (premultiplied.isNull()) {
        return {};
    }
    QImage view(premultiplied.size(), QImage::Format_RGB32);
    QColor solid = background;
    // The fill must be opaque whatever alpha the colour came with; it stays visible wherever the
    // backdrop is null or smaller than the view.
    solid.setAlpha(255);
    view.fill(solid);
    QPainter painter(&view);
    if (!backdrop.isNull()) {
        painter.drawImage(0, 0, backdrop);
    }
    // The panel's alpha multiplies each pixel's own: a pixel of alpha 128 drawn at 0.5 covers
    // about a quarter of what lies below.
    painter.setOpacity(std::clamp(alpha, 0.0, 1.0));
    painter.drawImage(0, 0, premultiplied);
    return view;
}

bool showsAnything(const QImage& premultiplied, double alpha) {
    // Below half a level of 255 the blend cannot change a pixel.
    const int factor = static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 510));
    if (factor == 0 || premultiplied.isNull()) {
        return false;
    }
    // The loop reads each scan line as 32-bit QRgb values, so other formats are converted first.
    const QImage source = premultiplied.format() == QImage::Format_ARGB32_Premultiplied
                              ? premultiplied
                              : premultiplied.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // With factor at 510 times the panel's alpha, this asks whether the blended alpha
            // reaches half a level. A pixel of alpha 1 needs a factor of 255 (panel alpha 0.5); an
            // opaque one passes with factor 1.
            if (qAlpha(line[x]) * factor >= 255) {
                return true;
            }
        }
    }
    return false;
}

QImage movedBackdrop(const QImage& fresh, const QImage& old, QPoint offset) {
    if (fresh.isNull()) {
        return {};
    }
    QImage result = fresh.convertToFormat(QImage::Format_RGB32);
    if (!old.isNull()) {
        QPainter painter(&result);
        // The offset is the old corner minus the new one: after a move 30 pixels right it is -30,
        // and the part left of the image is clipped away.
        painter.drawImage(offset, old);
    }
    return result;
}

} // namespace vesk::qt
