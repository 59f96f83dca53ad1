// Desktop entries by window class.
#include "platform/linux/settings/app_entry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <optional>

namespace vesk::qt {
namespace {

// Finds an application's name and icon by reading desktop entry files one by one. appEntry walks
// the folders in order, readEntry reduces each file to the three values held here, and iconNamed
// turns the chosen icon value into an icon. A match on the window class ends the search, while a
// match on the file name is only remembered until all folders are read.
struct Entry {
    QString name;
    QString icon;
    QString wmClass;
};

/// The keys of the [Desktop Entry] group; other groups (actions) are skipped.
std::optional<Entry> readEntry(const QString& path) {
    QFile file(path);
    // Files over 1 MiB (1 << 20 bytes) are refused along with those that cannot be opened.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1 << 20) {
        return std::nullopt;
    }
    Entry entry;
    bool inMain = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            // Decided again at each group header, so a later group turns reading off.
            inMain = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMain) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines with no equals sign and lines with nothing before it.
        if (equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        // Only the first equals sign splits the line: "Name=a=b" gives "a=b". A translated key
        // such as "Name[de]" keeps its suffix and so matches none of the names below.
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("Name")) {
            entry.name = value;
        } else if (key == QStringLiteral("Icon")) {
            entry.icon = value;
        } else if (key == QStringLiteral("StartupWMClass")) {
            entry.wmClass = value;
        }
    }
    return entry;
}

QIcon iconNamed(const QString& icon) {
    if (icon.isEmpty()) {
        return {};
    }
    if (QDir::isAbsolutePath(icon)) {
        return QIcon(icon);
    }
    return QIcon::fromTheme(icon);
}

} // namespace

AppEntry appEntry(const std::string& bundle, const std::vector<QString>& applicationDirs) {
    const QString wanted = QString::fromStdString(bundle);
    std::vector<QString> dirs = applicationDirs;
    if (dirs.empty()) {
        const QStringList standard =
            QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
        dirs.assign(standard.begin(), standard.end());
    }
    std::optional<Entry> byFileName;
    for (const QString& dir : dirs) {
        const QStringList files = QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files);
        for (const QString& file : files) {
            const bool nameMatches = QString::compare(file, wanted + QStringLiteral(".desktop"),
                                                      Qt::CaseInsensitive) == 0;
            std::optional<Entry> entry = readEntry(dir + u'/' + file);
            // An entry without a name cannot win, even if its class matches.
            if (!entry || entry->name.isEmpty()) {
                continue;
            }
            // This comparison is case-sensitive, unlike the one for file names.
            if (entry->wmClass == wanted) {
                return {entry->name, iconNamed(entry->icon)};
            }
            // The first file found is kept, so earlier folders take precedence.
            if (nameMatches && !byFileName) {
                byFileName = entry;
            }
        }
    }
    if (byFileName) {
        return {byFileName->name, iconNamed(byFileName->icon)};
    }
    return {wanted, {}};
}

} // namespace vesk::qt
