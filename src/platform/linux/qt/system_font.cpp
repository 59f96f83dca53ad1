// Fonts in point sizes that stay pixel sizes on every device, and label metrics.
#include "platform/linux/qt/system_font.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>

namespace vesk::qt {

QFont systemFont(double size, FontWeight weight, const QPaintDevice& device) {
    QFont font = QGuiApplication::font();
    // Qt turns points into pixels with the device's resolution; the platform's points are the
    // screen's pixels, so undo that.
    const int dpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : 96;
    // Sizes that are no number or absurd fall back into a drawable range.
    const double points = std::isfinite(size) ? std::clamp(size, 0.5, 1000.0) : 13.0;
    font.setPointSizeF(points * 72.0 / dpi);
    switch (weight) {
    case FontWeight::regular:
        font.setWeight(QFont::Normal);
        break;
    case FontWeight::medium:
        font.setWeight(QFont::Medium);
        break;
    case FontWeight::semibold:
        font.setWeight(QFont::DemiBold);
        break;
    case FontWeight::bold:
        font.setWeight(QFont::Bold);
        break;
    }
    return font;
}

Size labelSize(std::string_view text, double size, FontWeight weight) {
    // A fixed reference device, so that measuring does not depend on which screen is primary.
    static const QImage reference = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    const QFontMetricsF metrics(systemFont(size, weight, reference), &reference);
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return {std::ceil(metrics.horizontalAdvance(string)) + 2 * labelPadding,
            std::ceil(metrics.height()) + 2};
}

} // namespace vesk::qt
