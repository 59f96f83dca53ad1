// Application icons from the desktop's icon theme, for windows that carry no icon of their own.
#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace vesk::qt {

/// Icons are rendered at this many pixels a side.
inline constexpr int themeIconSide = 64;

/// The icon of a window class: the icon its desktop entry names (a theme name, or an absolute
/// file), looked up in the icon theme (`QIcon::fromTheme`) or else among the data directories'
/// pixmaps; then the theme's icon named after the class in lower case; then a generic
/// application symbol. Never null. Needs a Qt GUI application.
QImage themedIcon(const std::string& windowClass, const std::vector<std::string>& dataDirectories);

/// The icon a desktop entry's Icon= value names: an absolute file, else the icon theme's icon of
/// that name, else the largest of the data directories' pixmaps whose file name starts with it.
/// Null when none is found.
QImage namedIcon(const std::string& name, const std::vector<std::string>& dataDirectories);

/// The generic application symbol: a window with a title bar, in neutral greys.
QImage genericApplicationIcon();

} // namespace vesk::qt
