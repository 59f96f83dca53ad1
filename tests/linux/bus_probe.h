// BusProbe: the tests' own client of a session bus, independent of the backend's; and a
// monitor of the signals on it.
#pragma once

#include "linux/x_session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk::test {

inline const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

/// A connection of its own to the bus at an address. Every call runs Qt's loop while it waits
/// (the object answering may live in this process), up to a deadline.
class BusProbe {
public:
    explicit BusProbe(const std::string& address);
    ~BusProbe();
    BusProbe(const BusProbe&) = delete;
    BusProbe& operator=(const BusProbe&) = delete;

    bool connected() const { return connection_.isConnected(); }
    /// The reply; none on an error reply or when none comes in time.
    std::optional<QDBusMessage> call(const QDBusMessage& message);
    std::optional<QDBusMessage> call(const QString& service, const QString& path,
                                     const QString& interface, const QString& method,
                                     const QVariantList& arguments = {});
    std::optional<QVariant> property(const QString& service, const QString& path,
                                     const QString& interface, const QString& name);
    std::optional<QVariantMap> properties(const QString& service, const QString& path,
                                          const QString& interface);
    /// The names owned on the bus.
    QStringList names();
    /// What the watcher lists as registered items ("service/path"); empty without a watcher.
    QStringList registeredItems();
    /// Sends a signal from this connection.
    void emitSignal(const QString& path, const QString& interface, const QString& name);

private:
    QString name_;
    QDBusConnection connection_;
};

/// A registered item's address.
struct ItemAddress {
    QString service;
    QString path;
};
/// Splits the watcher's "service/path" entry.
ItemAddress itemAddress(const QString& entry);

/// One image of an item's pixmap property (ARGB32 in network byte order).
struct BusPixmap {
    int width = 0;
    int height = 0;
    QByteArray data;
};
/// An a(iiay) value as the bus gives it inside a variant.
std::vector<BusPixmap> busPixmaps(const QVariant& value);
/// The pixels of an image; a null image when its data does not hold width × height pixels.
QImage imageOf(const BusPixmap& pixmap);
/// The title of an item's tool tip, an (sa(iiay)ss) value.
QString toolTipTitle(const QVariant& value);

/// dbus-monitor on the bus, for the signals of one interface.
class BusMonitor {
public:
    /// Starts it and waits until it reports a signal the probe sends.
    BusMonitor(XSession& session, BusProbe& probe, const std::string& address,
               const QString& interface);
    bool ready() const { return ready_; }
    /// Waits, running Qt's loop, until the signal `member` has come from path (in any order
    /// with the others); each signal counts once.
    bool saw(const QString& member, const QString& path);

private:
    /// Reads the lines there are now; whether such a signal has come, which is then used up.
    bool take(const QString& member, const QString& path);

    Child& monitor_;
    bool ready_ = false;
    /// The signals read and not yet used up: path and member.
    std::vector<std::pair<QString, QString>> seen_;
};

} // namespace vesk::test
