// PanelSession: the one X server of a panel test program and the xcb Qt application on it.
#pragma once

#include "linux/x_session.h"

namespace vesk::test {

/// Qt connects to one display for the life of its application, so a panel test program starts
/// one private X server (with the window manager it was built for) before its first test and
/// makes the QGuiApplication on it with the xcb platform plugin. The caller's DISPLAY is
/// replaced inside this process only.
XSession& panelSession();

} // namespace vesk::test
