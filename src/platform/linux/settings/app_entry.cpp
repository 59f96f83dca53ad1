// Desktop entries by window class.
#include "platform/linux/settings/app_entry.h"

#include "platform/linux/desktop_entries.h"
#include "platform/linux/qt/theme_icon.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <optional>

namespace vesk::qt {
namespace {

// Finds the name and icon to show for an application identifier by scanning the desktop entries of
// the data directories in order. A match on StartupWMClass ends the scan at once, while a match on
// the file name is only remembered and used when no class match turns up in any directory. Each
// way out picks its icon through the same fallback chain, so the result has an icon even when no
// entry matches. Nothing is cached: a call reads the files anew.
struct Entry {
    QString name;
    QString icon;
    QString wmClass;
};

/// The keys of the [Desktop Entry] group; other groups (actions) are skipped.
std::optional<Entry> readEntry(const QString& path) {
    QFile file(path);
    // The shift binds tighter than the comparison, so files over 1048576 bytes are rejected.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1 << 20) {
        return std::nullopt;
    }
    Entry entry;
    bool inMain = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inMain = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMain) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Covers both a line without an equals sign (-1) and one with nothing before it (0).
        if (equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Keys must match whole, so a translated "Name[de]" does not replace the plain Name.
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

/// The entry's icon, else the running application's, else the theme's for the class.
QImage iconOf(const QString& iconName, const std::string& applicationId,
              const std::vector<std::string>& dirs, const QImage& running) {
    if (!iconName.isEmpty()) {
        if (QImage image = namedIcon(iconName.toStdString(), dirs); !image.isNull()) {
            return image;
        }
    }
    return running.isNull() ? themedIcon(applicationId, dirs) : running;
}

} // namespace

AppEntry appEntry(const std::string& applicationId, const QImage& running,
                  const std::vector<std::string>& dataDirectories) {
    const QString wanted = QString::fromStdString(applicationId);
    const std::vector<std::string> dirs =
        dataDirectories.empty() ? xdgDataDirectories() : dataDirectories;
    std::optional<Entry> byFileName;
    for (const std::string& data : dirs) {
        const QString dir = QString::fromStdString(data) + QStringLiteral("/applications");
        const QStringList files = QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files);
        for (const QString& file : files) {
            const bool nameMatches = QString::compare(file, wanted + QStringLiteral(".desktop"),
                                                      Qt::CaseInsensitive) == 0;
            std::optional<Entry> entry = readEntry(dir + u'/' + file);
            // An entry without a Name is passed over even if its class matches, as it would give a
            // blank label.
            if (!entry || entry->name.isEmpty()) {
                continue;
            }
            if (entry->wmClass == wanted) {
                return {entry->name, iconOf(entry->icon, applicationId, dirs, running)};
            }
            // The first file-name match is kept, so earlier data directories take precedence over
            // later ones.
            if (nameMatches && !byFileName) {
                byFileName = entry;
            }
        }
    }
    if (byFileName) {
        return {byFileName->name, iconOf(byFileName->icon, applicationId, dirs, running)};
    }
    return {wanted, iconOf({}, applicationId, dirs, running)};
}

} // namespace vesk::qt
