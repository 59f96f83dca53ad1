// Wiring of the simulated shell services.
#include "platform/sim/sim_shell.h"

namespace vesk::sim {

// Sets up the shell's services on one simulated platform. Those given the journal write to the
// same one, so their entries stand in a single order across services.
SimShell::SimShell(SimPlatform& sim)
    : sim_(sim)
    , application_(sim.dispatch(), journal_)
    , statusBar_(journal_)
    , urlEvents_(sim.dispatch(), journal_)
    , urlLoader_(sim.dispatch(), &journal_)
    , instances_(sim.desktop())
    , signals_(sim.dispatch(), journal_) {}

ShellPlatform SimShell::platform() {
    return {sim_.platform(), application_,    statusBar_,   settingsWindow_, urlEvents_,
            urlLoader_,      serviceManager_, processInfo_, instances_,      signals_};
}

} // namespace vesk::sim
