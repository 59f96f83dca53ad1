// Thresholding a premultiplied image into opaque pixels and the region they cover.
#include "platform/linux/qt/opaque_screen.h"

#include <QRect>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::qt {

OpaqueView opaqueView(const QImage& premultiplied, double alpha, int threshold) {
    const QImage source = premultiplied.format() == QImage::Format_ARGB32_Premultiplied
                              ? premultiplied
                              : premultiplied.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int factor = static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 256));
    OpaqueView view;
    view.image = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    view.image.fill(Qt::transparent);
    std::vector<QRect> runs;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(view.image.scanLine(y));
        int start = -1;
        for (int x = 0; x <= source.width(); ++x) {
            bool shown = false;
            if (x < source.width()) {
                const int a = qAlpha(in[x]);
                shown = a > 0 && (a * factor) / 256 >= threshold;
                if (shown) {
                    // Undo the premultiplication: the colour itself, at full strength.
                    out[x] = qRgba(std::min(255, qRed(in[x]) * 255 / a),
                                   std::min(255, qGreen(in[x]) * 255 / a),
                                   std::min(255, qBlue(in[x]) * 255 / a), 255);
                }
            }
            if (shown && start < 0) {
                start = x;
            } else if (!shown && start >= 0) {
                runs.emplace_back(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    if (!runs.empty()) {
        view.region.setRects(runs.data(), static_cast<int>(runs.size()));
    }
    return view;
}

} // namespace vesk::qt
