// Opaque screens: how a translucent panel is shown where no compositor blends windows.
#pragma once

#include <QImage>
#include <QRegion>

namespace vesk::qt {

/// What a panel shows without a compositing manager, where the server copies a window's pixels
/// to the screen as they are and translucent pixels would come out dark: the pixels whose
/// coverage (times the panel's alpha) reaches `threshold` of 255, in their own colour made
/// opaque, and the region they cover (the window's shape). Everything else is cut away, so the
/// windows below show through there.
struct OpaqueView {
    QImage image;
    QRegion region;
};

/// Cover below about a tenth counts as clear: faint fills vanish, borders and icons stay.
inline constexpr int opaqueThreshold = 26;

OpaqueView opaqueView(const QImage& premultiplied, double alpha, int threshold = opaqueThreshold);

} // namespace vesk::qt
