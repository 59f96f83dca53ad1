// SimWindowServices: the window list and the spaces of the simulated desktop.
#pragma once

#include "platform/sim/sim_desktop.h"
#include "platform/window_services.h"

namespace vesk::sim {

/// The window server of a SimDesktop. The window list follows the stacking order (front to
/// back); with the on-screen option it holds only windows shown on a current space; with the
/// desktop-elements option it leaves out windows of negative layer. Each entry has the layer,
/// the alpha (when the window has one), number, owner pid, bounds, title and owner name, then
/// the window's scripted overrides. The managed display spaces have one entry per display in
/// screen order.
class SimWindowServices : public WindowServices {
public:
    explicit SimWindowServices(SimDesktop& desktop);

    Value windowList(std::uint32_t options, WindowNumber relativeTo) override;
    Connection mainConnection() override;
    SpaceId activeSpace(Connection connection) override;
    Value managedDisplaySpaces(Connection connection) override;
    std::int32_t spaceType(Connection connection, SpaceId space) override;
    std::optional<std::string> displayUUID(std::uint32_t displayNumber) override;

private:
    SimDesktop& desktop_;
};

} // namespace vesk::sim
