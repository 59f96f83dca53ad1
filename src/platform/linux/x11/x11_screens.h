// X11Screens: RandR monitors as screens and the pointer, in the bottom-left convention.
#pragma once

#include "platform/linux/x11/session.h"
#include "platform/screens.h"

namespace vesk::x11 {

/// Screens are the active RandR monitors, primary first; the visible frame is the window
/// manager's work area clipped to the monitor. Coordinates are turned into the platform's
/// convention: origin at the primary monitor's bottom-left corner, y upwards.
class X11Screens final : public Screens {
public:
    explicit X11Screens(Session& session);

    std::vector<Screen> screens() override;
    Point pointerLocation() override;

private:
    Session& session_;
    Point lastPointer_;
};

} // namespace vesk::x11
