// SimSpaces: the desktops of the simulated displays.
#pragma once

#include "platform/sim/sim_desktop.h"
#include "platform/spaces.h"

namespace vesk::sim {

/// The spaces of a SimDesktop: one entry per display in screen order, named by the screen's
/// display id; the desktop's override replaces them while set, and a stalled server gives none.
/// A space the desktop does not know counts as an ordinary desktop.
class SimSpaces : public Spaces {
public:
    explicit SimSpaces(SimDesktop& desktop);

    SpaceId activeSpace() override;
    std::optional<std::vector<DisplaySpaces>> displays() override;
    bool isDesktop(SpaceId space) override;
    std::optional<std::string> displayId(std::uint32_t displayNumber) override;

private:
    SimDesktop& desktop_;
};

} // namespace vesk::sim
