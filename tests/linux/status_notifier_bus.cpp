// The status-item test programs' bus: started with this program's case before the
// QApplication, stopped after it.
#include "linux/status_notifier_bus.h"

#include "linux/shell_session.h"

#include <cstdlib>
#include <memory>

namespace vesk::test {
namespace {

// Holds the bus and optional watcher of the one case compiled in through VESK_BUS_CASE.
// startSessionBus must succeed before sessionBus() or restartWatcher() is used, as both
// dereference the bus.
std::unique_ptr<SessionBus> bus;
Child* watcher = nullptr;

} // namespace

const BusCase& busCase() {
    return busCases[VESK_BUS_CASE];
}

SessionBus& sessionBus() {
    return *bus;
}

Child* busWatcher() {
    return watcher;
}

Child* restartWatcher() {
    if (watcher != nullptr) {
        // Stopped first, so that the old watcher no longer owns the bus name its successor needs.
        watcher->stop();
    }
    watcher = bus->startWatcher(busCase().host);
    return watcher;
}

std::string startSessionBus(XSession& session) {
    bus = std::make_unique<SessionBus>(session);
    if (!bus->ready()) {
        return bus->error();
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
    // Index 2, "no watcher", skips the start, leaving watcher null.
    if (busCase().watcher && restartWatcher() == nullptr) {
        return bus->error();
    }
    return {};
}

void stopSessionBus() {
    if (watcher != nullptr) {
        watcher->stop();
        watcher = nullptr;
    }
    bus.reset();
}

} // namespace vesk::test
