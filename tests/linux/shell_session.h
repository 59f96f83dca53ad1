// ShellSession: the one X server of a shell test program and the xcb QApplication on it.
#pragma once

#include "linux/x_session.h"

#include <string>

namespace vesk::test {

/// Like the panel tests' session, with a QApplication (tray icons and widgets need one) and the
/// session bus the program's `startSessionBus` gives it.
XSession& shellSession();

/// What a shell test program puts on the session bus: called once the X server is up and
/// before the QApplication is made, with the caller's bus already forgotten; sets
/// DBUS_SESSION_BUS_ADDRESS for a bus of its own. Each program links one definition
/// (`no_session_bus.cpp`: none, so that tray icons are XEmbed icons in the X tray whatever the
/// caller runs). Returns what went wrong, empty when nothing did.
std::string startSessionBus(XSession& session);
/// Ends what startSessionBus started, after the application.
void stopSessionBus();

} // namespace vesk::test
