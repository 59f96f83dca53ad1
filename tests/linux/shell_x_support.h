// What the shell's X tests read from the server beyond the probe: the tray, window trees,
// keyboard grabs and screenshots.
#pragma once

#include "linux/x_probe.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesk::test {

/// Every window below `top` (depth first) for which `matches` holds.
std::vector<xcb_window_t> windowsBelow(XProbe& probe, xcb_window_t top,
                                       const std::function<bool(xcb_window_t)>& matches);
bool hasProperty(XProbe& probe, xcb_window_t window, const std::string& property);
/// The window owning a selection ("_NET_SYSTEM_TRAY_S0"); none when nobody does.
std::optional<xcb_window_t> selectionOwner(XProbe& probe, const std::string& selection);
std::optional<xcb_window_t> parentOf(XProbe& probe, xcb_window_t window);
/// The one XEmbed icon in a tray: the window holding _XEMBED_INFO whose parent is not the
/// root; none when there is none or more than one.
std::optional<xcb_window_t> embeddedTrayIcon(XProbe& probe);
/// The window's rectangle in root coordinates (inside its border).
std::optional<Rect> rootGeometry(XProbe& probe, xcb_window_t window);
/// Whether another client could grab the keyboard now (nobody holds an active grab); a
/// granted grab is let go at once.
bool keyboardFree(XProbe& probe);
/// The whole screen as the server shows it.
QImage screenshot(XProbe& probe);
/// Writes image as NAME.png in the tests' output folder; the path written.
QString writePng(const QImage& image, const QString& name);

} // namespace vesk::test
