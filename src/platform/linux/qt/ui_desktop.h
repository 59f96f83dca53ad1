// UiDesktop: what the Qt panels need to know of the X desktop they are shown on.
#pragma once

#include "model/geometry.h"
#include "scene/image.h"

#include <QImage>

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
};

} // namespace vesk::qt
