// Classification: the seam's window kinds and states for X11 client windows.
#pragma once

#include "platform/linux/x11/window_facts.h"
#include "platform/window_system.h"

namespace vesk::x11 {

/// The kind of a window from _NET_WM_WINDOW_TYPE, transient-for and the modal state: normal
/// for a normal window that is not transient for another and not modal; dialog for dialogs,
/// transient and modal windows; utility for utility and tool windows; dock, desktop; overlay
/// for splash screens, notifications, menus, tooltips and override-redirect windows. An untyped
/// window counts as normal, or as a dialog when it is transient (as window managers take it).
WindowKind kindOf(const WindowFacts& facts);

/// The seam's states from _NET_WM_STATE and WM_STATE: minimized is hidden (EWMH) or iconic
/// (ICCCM), maximized either direction.
WindowStates statesOf(const WindowState& state);

} // namespace vesk::x11
