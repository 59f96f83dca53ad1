// UiDesktop: what the Qt panels need to know of the X desktop they are shown on.
#pragma once

#include "model/geometry.h"
#include "scene/image.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace vesk::qt {

/// The facts of the desktop behind the Qt UI service, read on the main thread.
class UiDesktop {
public:
    virtual ~UiDesktop() = default;
    /// The primary monitor in X root coordinates: its top-left corner is the origin of the
    /// platform's global coordinates and its height the H of the screens' bottom-left
    /// convention.
    virtual Rect primaryMonitor() = 0;
    /// True while a compositing manager blends windows (translucent pixels can be shown).
    virtual bool composited() = 0;
    /// The pixels of an application icon handle given out by the workspace; null for any
    /// other handle.
    virtual QImage icon(Image image) = 0;
    /// The screen's pixels in a rectangle of root pixels (opaque RGB32), as the server shows
    /// them now, with whatever windows cover it; parts off the root are the colour of none.
    /// Read once the server has carried out the unmapping of `hidden` (a window of the
    /// caller's that was just hidden, 0 for none), so that it is not among them. Null when they
    /// cannot be read.
    virtual QImage snapshot(const QRect& root, std::uint32_t hidden) = 0;
    /// Keeps, while `watching`, the contents of the top-level windows readable though panels
    /// cover them (nothing changes for other clients otherwise). Asked for only while a panel
    /// is shown without a compositor.
    virtual void watchUnder(bool watching) = 0;
    /// What lies under the program's own windows `own` in a rectangle of root pixels (opaque
    /// RGB32) while they stay mapped: the other top-level windows as they are now over the
    /// root as it was when the watch began (`background` where a window hid it then). Null
    /// when not watching or when it cannot be read.
    virtual QImage under(const QRect& root, const std::vector<std::uint32_t>& own,
                         const QColor& background) = 0;
};

} // namespace vesk::qt
