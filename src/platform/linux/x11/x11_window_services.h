// X11WindowServices: the window list, spaces and display identifiers of an X desktop.
#pragma once

#include "platform/linux/x11/desktop.h"
#include "platform/linux/x11/space_map.h"
#include "platform/window_services.h"

namespace vesk::x11 {

/// The window list is the window manager's clients front first, in the server's true stacking
/// order of their frames (Desktop::stacked), or without one the root's children from the top; "on
/// screen only" keeps viewable windows of the current desktop. Each entry has the layer
/// (classification.h), the opacity as alpha when the client set one, the window number, the owner's
/// pid and the outer frame; the list is always the whole list (a relative window is not used).
/// Spaces are EWMH desktops per monitor (SpaceMap); a full-screen active
/// window makes its space a full-screen space, which is not managed.
class X11WindowServices final : public WindowServices {
public:
    explicit X11WindowServices(Desktop& desktop);

    Value windowList(std::uint32_t options, WindowNumber relativeTo) override;
    vesk::Connection mainConnection() override;
    SpaceId activeSpace(vesk::Connection connection) override;
    Value managedDisplaySpaces(vesk::Connection connection) override;
    std::int32_t spaceType(vesk::Connection connection, SpaceId space) override;
    std::optional<std::string> displayUUID(std::uint32_t displayNumber) override;

private:
    Desktop& desktop_;
    SpaceMap spaces_;
    std::optional<SpaceId> lastActiveSpace_;
};

} // namespace vesk::x11
