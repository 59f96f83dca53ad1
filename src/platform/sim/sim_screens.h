// SimScreens: the screens and the pointer of the simulated desktop.
#pragma once

#include "platform/screens.h"
#include "platform/sim/sim_desktop.h"

namespace vesk::sim {

/// The screens of a SimDesktop, primary first, in bottom-left-origin points.
class SimScreens : public Screens {
public:
    explicit SimScreens(SimDesktop& desktop);

    std::vector<Screen> screens() override;
    Point pointerLocation() override;

private:
    SimDesktop& desktop_;
};

} // namespace vesk::sim
