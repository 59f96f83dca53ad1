// ShellSession: the one X server of a shell test program and the xcb QApplication on it.
#pragma once

#include "linux/x_session.h"

namespace vesk::test {

/// Like the panel tests' session, with a QApplication (tray icons and widgets need one) and no
/// session bus, so that tray icons are XEmbed icons in the X tray whatever the caller runs.
XSession& shellSession();

} // namespace vesk::test
