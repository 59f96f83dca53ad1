// X11Spaces: EWMH desktops as the spaces of each RandR monitor.
#pragma once

#include "platform/linux/x11/session.h"
#include "platform/linux/x11/space_map.h"
#include "platform/spaces.h"

#include <optional>

namespace vesk::x11 {

/// Spaces are EWMH desktops per monitor (SpaceMap), one desktop without a window manager; a
/// display's lasting name is its monitor's RandR name ("screen" for the whole root without
/// RandR monitors). An active full-screen window makes its space a full-screen space, not a
/// desktop. Main thread.
class X11Spaces final : public Spaces {
public:
    explicit X11Spaces(Session& session);

    SpaceId activeSpace() override;
    std::optional<std::vector<DisplaySpaces>> displays() override;
    bool isDesktop(SpaceId space) override;
    std::optional<std::string> displayId(std::uint32_t displayNumber) override;

private:
    Session& session_;
    SpaceMap spaces_;
    std::optional<SpaceId> lastActiveSpace_;
};

} // namespace vesk::x11
