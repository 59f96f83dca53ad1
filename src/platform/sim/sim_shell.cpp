// Wiring of the simulated shell services.
#include "platform/sim/sim_shell.h"

namespace vesk::sim {

SimShell::SimShell(SimPlatform& sim)
    : sim_(sim)
    , application_(sim.dispatch())
    , urlEvents_(sim.dispatch())
    , urlLoader_(sim.dispatch())
    , instances_(sim.desktop())
    , signals_(sim.dispatch()) {}

ShellPlatform SimShell::platform() {
    return {sim_.platform(), application_,    statusBar_,   settingsWindow_, urlEvents_, urlLoader_,
            serviceManager_, childProcesses_, processInfo_, instances_,      signals_};
}

} // namespace vesk::sim
