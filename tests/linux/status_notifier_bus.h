// The session bus of the status-item test programs: which of the ways a desktop offers tray
// icons on the bus this program runs with, and the bus itself.
#pragma once

#include "linux/session_bus.h"

namespace vesk::test {

/// One way the bus meets the tray icon. Qt decides once per process whether its icons are
/// StatusNotifierItems, so each case is a program of its own (VESK_BUS_CASE is its index).
struct BusCase {
    const char* name;
    bool watcher;            ///< a StatusNotifierWatcher owns its name
    bool host;               ///< which says a host shows the items
    bool statusNotifierItem; ///< so the icon is an item on the bus; otherwise an XEmbed icon
};

inline constexpr BusCase busCases[] = {
    {"a watcher with a host", true, true, true},
    {"a watcher without a host", true, false, false},
    {"no watcher", false, false, false},
};

const BusCase& busCase();
/// The program's bus, made before its QApplication.
SessionBus& sessionBus();
/// The watcher now on the bus; null in the case without one.
Child* busWatcher();
/// Stops the watcher and starts another, as when a desktop's tray restarts; the new one, or
/// null when it did not start.
Child* restartWatcher();

} // namespace vesk::test
