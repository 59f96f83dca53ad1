// Classification: the platform's subroles and window layers for X11 client windows.
#pragma once

#include "platform/linux/x11/window_facts.h"

#include <cstdint>
#include <string_view>

namespace vesk::x11 {

/// Subrole of windows that are neither documents, dialogs nor palettes (docks, desktops,
/// splash screens, notifications, menus).
inline constexpr std::string_view unknownSubrole = "AXUnknown";

/// "AXStandardWindow" for a normal window that is not transient for another and not modal;
/// "AXDialog" for dialogs, transient and modal windows; "AXFloatingWindow" for utility and
/// tool windows; "AXUnknown" for the rest. An untyped window counts as normal, or as a dialog
/// when it is transient (as window managers treat it).
std::string_view subroleOf(const WindowFacts& facts);

// Window layers, after the platform's window levels: only layer 0 holds document windows.
inline constexpr std::int32_t normalLayer = 0;
inline constexpr std::int32_t floatingLayer = 3;
inline constexpr std::int32_t dockLayer = 20;
inline constexpr std::int32_t fullScreenLayer = 25;
inline constexpr std::int32_t popupLayer = 101;
inline constexpr std::int32_t desktopLayer = -2147483623;

/// The layer of a window in the window list: 0 for normal and dialog windows, others for
/// docks, desktops, notifications and menus, full-screen and above-all windows.
std::int32_t layerOf(const WindowFacts& facts);

} // namespace vesk::x11
