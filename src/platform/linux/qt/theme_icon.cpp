// Theme lookups for application icons, with a drawn symbol as the last resort.
#include "platform/linux/qt/theme_icon.h"

#include "platform/linux/desktop_entries.h"

#include <QDir>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cctype>

namespace vesk::qt {

namespace {

// Turns an icon name or a window class into an image by trying sources in a fixed order and
// stopping at the first that gives pixels. A null QImage means "not found" at each step, which
// lets the next source take over. Both public lookups share one resolver for a single name, but
// only the lookup by class ends in a drawn picture; the lookup by name can return null.
QImage rendered(const QIcon& icon) {
    if (icon.isNull()) {
        return {};
    }
    return icon.pixmap(themeIconSide, themeIconSide).toImage();
}

// Debian's pixmaps hold names with a size suffix (mini.xterm_48x48.xpm): the largest file
// whose name starts with the icon name wins.
QImage fromPixmapDirectories(const QString& name, const std::vector<std::string>& dirs) {
    for (const std::string& dir : dirs) {
        QDir pixmaps(QString::fromStdString(dir) + "/pixmaps");
        // QDir::Size puts the largest file in bytes first, not the largest in pixels. An earlier
        // directory still wins over a bigger file in a later one.
        const QStringList files = pixmaps.entryList(
            {name + ".png", name + ".xpm", name + ".svg", name + "_*.png", name + "_*.xpm"},
            QDir::Files, QDir::Size);
        for (const QString& file : files) {
            QImage image(pixmaps.filePath(file));
            // A file Qt cannot decode loads as null, so the next smaller one gets its turn.
            if (!image.isNull()) {
                return image;
            }
        }
    }
    return {};
}

QImage byName(const QString& name, const std::vector<std::string>& dirs) {
    if (name.isEmpty()) {
        return {};
    }
    // A path is final: the image keeps the file's own size, and a failed load does not fall back
    // to the theme.
    if (QDir::isAbsolutePath(name)) {
        return QImage(name);
    }
    QImage image = rendered(QIcon::fromTheme(name));
    return image.isNull() ? fromPixmapDirectories(name, dirs) : image;
}

} // namespace

QImage namedIcon(const std::string& name, const std::vector<std::string>& dataDirectories) {
    return byName(QString::fromStdString(name), dataDirectories);
}

QImage themedIcon(const std::string& windowClass, const std::vector<std::string>& dirs) {
    if (auto name = desktopEntryIcon(windowClass, dirs)) {
        if (QImage image = byName(QString::fromStdString(*name), dirs); !image.isNull()) {
            return image;
        }
    }
    if (QImage image = byName(QString::fromStdString(windowClass).toLower(), dirs);
        !image.isNull()) {
        return image;
    }
    if (QImage image = rendered(QIcon::fromTheme("application-x-executable")); !image.isNull()) {
        return image;
    }
    return genericApplicationIcon();
}

QImage genericApplicationIcon() {
    const int side = themeIconSide;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(side * 0.09, side * 0.16, side * 0.82, side * 0.68);
    QPainterPath body;
    body.addRoundedRect(frame, side * 0.08, side * 0.08);
    p.fillPath(body, QColor(0xE8, 0xE8, 0xEC));
    p.setPen(QPen(QColor(0x6E, 0x6E, 0x78), side * 0.04));
    p.drawPath(body);
    // Clipping keeps the title bar's square corners inside the rounded body. It is set after the
    // outline is drawn, since it would cut off the stroke's outer half.
    p.setClipPath(body);
    p.fillRect(QRectF(frame.left(), frame.top(), frame.width(), frame.height() * 0.22),
               QColor(0x6E, 0x6E, 0x78));
    return image;
}

} // namespace vesk::qt
