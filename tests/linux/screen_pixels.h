// Reading screenshots: how much of an area changed between two of them, how much of it the
// overlays' accent tints.
#pragma once

#include "model/geometry.h"

#include <QImage>
#include <QRect>
#include <cmath>

namespace vesk::test {

inline QRect pixelsOf(const Rect& r) {
    return QRect(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                 static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)));
}

/// The share of the pixels of area that differ between two screenshots.
inline double changedShare(const QImage& before, const QImage& after, const QRect& area) {
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
    }
    return static_cast<double>(changed) / (area.width() * area.height());
}

/// The share of the pixels of area tinted by the overlays' accent (a dark blue, here over the
/// windows' grey): blue well above red and green.
inline double accentShare(const QImage& image, const QRect& area) {
    int tinted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            tinted += qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 25 ? 1 : 0;
        }
    }
    return static_cast<double>(tinted) / (area.width() * area.height());
}

/// How blue the area is on average: blue less the mean of red and green, 0 for a grey.
inline double blueness(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += qBlue(p) - (qRed(p) + qGreen(p)) / 2.0;
        }
    }
    return sum / (area.width() * area.height());
}

} // namespace vesk::test
