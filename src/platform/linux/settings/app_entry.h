// AppEntry: an application's name and icon from its desktop entry, found by its class.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace vesk::qt {

struct AppEntry {
    /// The entry's Name, or the identifier itself when no entry is found.
    QString name;
    /// The icon its entry names (from the icon theme, a file or the pixmaps), else the running
    /// application's own (`running`: xclock has no entry, its windows hint a pixmap), else the
    /// icon the desktop's theme has for the class, else the generic application symbol: never
    /// null, as the strip shows an icon for every window.
    QImage icon;
};

/// The icon of a running application of a class, as its windows give it; null when none runs.
using RunningIcon = std::function<QImage(const std::string& applicationId)>;

/// Looks through the desktop entries under `<dir>/applications` of each data directory (the XDG
/// ones by default) for the one whose StartupWMClass is `applicationId`, or else whose file name is
/// `applicationId` (case-insensitively) with ".desktop". `running` is the icon of the application
/// running under that class, null when none runs.
AppEntry appEntry(const std::string& applicationId, const QImage& running = {},
                  const std::vector<std::string>& dataDirectories = {});

} // namespace vesk::qt
