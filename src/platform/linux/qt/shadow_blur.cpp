// A separable box blur of the alpha channel, and shadows drawn from it.
#include "platform/linux/qt/shadow_blur.h"

#include "platform/linux/qt/scene_painter.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vesk::qt {
namespace {

// Box widths whose three passes make a Gaussian of deviation sigma (the usual
// boxes-for-Gauss construction).
std::vector<int> boxRadii(double sigma) {
    const int n = 3;
    // The ideal box width is rarely an odd whole number, so the odd widths on either side of it
    // are mixed. For sigma 5 it is about 10.05, giving lower 9 and upper 11.
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    // The number of passes that use the narrower box. For sigma 5 this is -60 / -40 = 1.5, rounded
    // to 2, so the radii are 4, 4 and 5.
    const double m = std::round((12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) /
                                (-4 * lower - 4));
    std::vector<int> radii;
    for (int i = 0; i < n; ++i) {
        radii.push_back(((i < m ? lower : upper) - 1) / 2);
    }
    return radii;
}

// One box pass along a line of `count` samples `stride` apart.
void boxLine(const std::uint8_t* in, std::uint8_t* out, int count, int stride, int radius) {
    const int width = 2 * radius + 1;
    int sum = 0;
    // Samples beyond the ends count as 0, so coverage fades out at the image's edge.
    auto at = [&](int i) { return i < 0 || i >= count ? 0 : in[i * stride]; };
    for (int i = -radius; i <= radius; ++i) {
        sum += at(i);
    }
    for (int i = 0; i < count; ++i) {
        // Adding half the width rounds to nearest. With radius 1, the samples 0, 255, 0 all become
        // 85.
        out[i * stride] = static_cast<std::uint8_t>((sum + width / 2) / width);
        // Slides the window by one sample, so the cost does not depend on the radius. It still
        // reads input behind the current position, so in and out must be different buffers.
        sum += at(i + radius + 1) - at(i - radius);
    }
}

} // namespace

void blurAlpha(QImage& image, double sigma) {
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0) {
        return;
    }
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            a[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(qAlpha(line[x]));
        }
    }
    // Below this the blur is skipped, but the colours are still cleared further down.
    if (sigma > 0.2) {
        std::vector<std::uint8_t> b(a.size());
        // Each round goes along the rows from a to b, then down the columns from b back to a, so
        // the result always ends up in a.
        for (int radius : boxRadii(sigma)) {
            for (int y = 0; y < h; ++y) {
                boxLine(&a[static_cast<std::size_t>(y) * w], &b[static_cast<std::size_t>(y) * w], w,
                        1, radius);
            }
            for (int x = 0; x < w; ++x) {
                boxLine(&b[x], &a[x], h, w, radius);
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            line[x] = qRgba(0, 0, 0, a[static_cast<std::size_t>(y) * w + x]);
        }
    }
}

void drawShadow(QPainter& painter, const Shadow& shadow, const QRectF& bounds,
                const std::function<void(QPainter&)>& body) {
    const double strength = shadow.color.alpha * shadow.opacity;
    // Written as a negation so that a NaN strength also draws nothing.
    if (!(strength > 0) || bounds.isEmpty()) {
        return;
    }
    const double sigma = std::clamp(shadow.radius, 0.0, 100.0) / 2;
    const double pad = std::ceil(3 * sigma) + 1;
    // The shadow is drawn in device pixels, so it is as sharp as the shape above it.
    const double scale = std::max(std::abs(painter.deviceTransform().m11()), 0.01);
    // A radius of 10 gives sigma 5 and a pad of 16, so bounds of 100 by 40 become 132 by 72. At
    // scale 2 the mask is 264 by 144 pixels and is blurred with sigma 10.
    const QRectF area = bounds.adjusted(-pad, -pad, pad, pad);
    const QSize size(static_cast<int>(std::ceil(area.width() * scale)),
                     static_cast<int>(std::ceil(area.height() * scale)));
    // Limits the mask's memory; the product is taken in 64 bits so that it cannot overflow before
    // the comparison.
    if (size.isEmpty() || static_cast<qint64>(size.width()) * size.height() > 64'000'000) {
        return;
    }
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner scope ends this painter before blurAlpha() changes the pixels.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-area.topLeft());
        body(p);
    }
    blurAlpha(mask, sigma * scale);
    {
        QPainter p(&mask);
        // SourceIn keeps the mask's alpha as coverage and replaces its black with the shadow's
        // colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), toQColor(shadow.color.withAlpha(strength)));
    }
    painter.drawImage(area.translated(shadow.offset.dx, shadow.offset.dy), mask);
}

} // namespace vesk::qt
