// Desktop entries: the icon name an application's .desktop file gives for its window class.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesk {

/// The XDG data directories, most important first: $XDG_DATA_HOME (or ~/.local/share), then
/// $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
std::vector<std::string> xdgDataDirectories();

/// The Icon= value of the desktop entry for a window class: the entry under
/// <dir>/applications whose StartupWMClass is the class, else the one named after the class in
/// lower case (xterm.desktop for XTerm); the first directory that has one wins. Absent when no
/// entry names an icon.
std::optional<std::string> desktopEntryIcon(const std::string& windowClass,
                                            const std::vector<std::string>& dataDirectories);

} // namespace vesk
