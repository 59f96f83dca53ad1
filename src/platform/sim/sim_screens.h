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

    /// How often the pointer was asked for (a round trip on a real window server).
    std::size_t pointerReads() const { return pointerReads_; }

private:
    SimDesktop& desktop_;
    std::size_t pointerReads_ = 0;
};

} // namespace vesk::sim
