// AppEntry: an application's name and icon from its desktop entry, found by its class.
#pragma once

#include <QIcon>
#include <QString>
#include <string>
#include <vector>

namespace vesk::qt {

struct AppEntry {
    /// The entry's Name, or the identifier itself when no entry is found.
    QString name;
    /// The entry's icon from the icon theme (or its file); null when there is none.
    QIcon icon;
};

/// Looks through the desktop entries under each folder of `applicationDirs` (the XDG
/// "applications" folders by default) for the one whose StartupWMClass is `bundle`, or else
/// whose file name is `bundle` (case-insensitively) with ".desktop".
AppEntry appEntry(const std::string& bundle, const std::vector<QString>& applicationDirs = {});

} // namespace vesk::qt
