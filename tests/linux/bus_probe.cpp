// The probe's calls, the decoding of an item's values and the monitor's lines.
#include "linux/bus_probe.h"

#include "linux/qt_loop.h"

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QtEndian>
#include <algorithm>
#include <atomic>

namespace vesk::test {
namespace {

// Talks to a message bus from a test, by calling methods, reading properties and decoding the
// icons and tooltips of status items, and watches signals through a dbus-monitor process. Calls
// and property reads go through BusProbe::call, which turns a timeout or an error into an empty
// optional. BusMonitor uses a probe to send trial signals until its process reports one, and then
// keeps the signals it has read until a test asks for them.
std::atomic<int> probes{0};

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

/// The values of a map or variant the bus left as an argument to read.
QVariant plain(const QVariant& value) {
    // Takes off one layer only; a value that is not wrapped is returned as it is.
    if (value.canConvert<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

// A QDBusArgument can only be read front to back, so icons nobody needs must still be read to
// reach the fields behind them.
void skipPixmaps(const QDBusArgument& argument) {
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> data;
        argument.endStructure();
    }
    argument.endArray();
}

} // namespace

BusProbe::BusProbe(const std::string& address)
    : name_(QStringLiteral("vesk-test-probe-%1").arg(++probes))
    , connection_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {}

// Qt keeps a connection under its name until it is told to drop it. The counter gives each probe
// its own name, so this does not cut off another one.
BusProbe::~BusProbe() {
    QDBusConnection::disconnectFromBus(name_);
}

std::optional<QDBusMessage> BusProbe::call(const QDBusMessage& message) {
    // The call is sent without blocking and waited for in the event loop, so that objects living
    // in this thread can go on answering meanwhile. The bus call itself gives up after 10000
    // milliseconds.
    QDBusPendingCall pending = connection_.asyncCall(message, 10000);
    if (!spinUntil([&] { return pending.isFinished(); }) || pending.isError()) {
        return std::nullopt;
    }
    return pending.reply();
}

std::optional<QDBusMessage> BusProbe::call(const QString& service, const QString& path,
                                           const QString& interface, const QString& method,
                                           const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return call(message);
}

std::optional<QVariant> BusProbe::property(const QString& service, const QString& path,
                                           const QString& interface, const QString& name) {
    const auto reply =
        call(service, path, propertiesInterface, QStringLiteral("Get"), {interface, name});
    if (!reply || reply->arguments().isEmpty()) {
        return std::nullopt;
    }
    // Get returns its value inside a variant, which is taken off here so that callers see the
    // value itself.
    return plain(reply->arguments().front());
}

std::optional<QVariantMap> BusProbe::properties(const QString& service, const QString& path,
                                                const QString& interface) {
    const auto reply =
        call(service, path, propertiesInterface, QStringLiteral("GetAll"), {interface});
    if (!reply || reply->arguments().isEmpty()) {
        return std::nullopt;
    }
    // The map arrives still packed as an argument; the cast unpacks it, and the loop then unwraps
    // its values one by one.
    QVariantMap all = qdbus_cast<QVariantMap>(reply->arguments().front());
    for (auto it = all.begin(); it != all.end(); ++it) {
        *it = plain(*it);
    }
    return all;
}

QStringList BusProbe::names() {
    const auto reply = call(busService, QStringLiteral("/org/freedesktop/DBus"), busService,
                            QStringLiteral("ListNames"));
    // A failed call and an empty answer both give an empty list.
    return reply && !reply->arguments().isEmpty() ? reply->arguments().front().toStringList()
                                                  : QStringList();
}

QStringList BusProbe::registeredItems() {
    const auto items = property(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                QStringLiteral("/StatusNotifierWatcher"),
                                QStringLiteral("org.kde.StatusNotifierWatcher"),
                                QStringLiteral("RegisteredStatusNotifierItems"));
    return items ? items->toStringList() : QStringList();
}

void BusProbe::emitSignal(const QString& path, const QString& interface, const QString& name) {
    connection_.send(QDBusMessage::createSignal(path, interface, name));
}

ItemAddress itemAddress(const QString& entry) {
    // An entry may hold a service and a path in one string: ":1.42/org/item" becomes ":1.42" and
    // "/org/item", with the slash kept in the path. An entry without a slash is a service alone
    // and gets the usual path.
    const auto slash = entry.indexOf('/');
    if (slash < 0) {
        return {entry, QStringLiteral("/StatusNotifierItem")};
    }
    return {entry.left(slash), entry.mid(slash)};
}

std::vector<BusPixmap> busPixmaps(const QVariant& value) {
    std::vector<BusPixmap> pixmaps;
    // A value of another kind gives an empty list, the same as an item without icons.
    if (!value.canConvert<QDBusArgument>()) {
        return pixmaps;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        BusPixmap pixmap;
        argument.beginStructure();
        // The fields must be read in the order they were written: width, height, then the pixel
        // bytes.
        argument >> pixmap.width >> pixmap.height >> pixmap.data;
        argument.endStructure();
        pixmaps.push_back(pixmap);
    }
    argument.endArray();
    return pixmaps;
}

QImage imageOf(const BusPixmap& pixmap) {
    // A pixmap must hold exactly four bytes a pixel, so 22 by 22 needs 1936; anything else gives a
    // null image. This check keeps the loop below inside the data, and the wider type keeps the
    // product from overflowing int.
    if (pixmap.width <= 0 || pixmap.height <= 0 ||
        pixmap.data.size() != qsizetype(pixmap.width) * pixmap.height * 4) {
        return {};
    }
    QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
    const auto* bytes = reinterpret_cast<const uchar*>(pixmap.data.constData());
    for (int y = 0; y < pixmap.height; ++y) {
        for (int x = 0; x < pixmap.width; ++x) {
            // Pixels come row by row with the alpha byte first. At width 22, the pixel at x 3, y 1
            // starts at byte 4 * (22 + 3) = 100, and the bytes 80 FF 00 00 read as 0x80FF0000, a
            // half-transparent red.
            image.setPixel(x, y, qFromBigEndian<quint32>(bytes + 4 * (y * pixmap.width + x)));
        }
    }
    return image;
}

QString toolTipTitle(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) {
        return {};
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString icon;
    QString title;
    QString description;
    argument.beginStructure();
    argument >> icon;
    // The icons stand between the icon name and the title and have to be passed over first.
    skipPixmaps(argument);
    argument >> title >> description;
    argument.endStructure();
    return title;
}

BusMonitor::BusMonitor(XSession& session, BusProbe& probe, const std::string& address,
                       const QString& interface)
    : monitor_(session.spawn({"dbus-monitor", "--address", address, "--profile",
                              "type='signal',interface='" + interface.toStdString() + "'"})) {
    // The monitor subscribes some time after it starts: send until it reports one.
    const QString path = QStringLiteral("/vesk/test/monitor");
    // A signal sent before the subscription is lost, so one goes out at each try. Surplus ones may
    // turn up later, but they match only this path and member. If none is ever reported, ready_
    // stays false.
    ready_ = spinUntil([&] {
        probe.emitSignal(path, interface, QStringLiteral("Ready"));
        return take(QStringLiteral("Ready"), path);
    });
}

bool BusMonitor::saw(const QString& member, const QString& path) {
    // A signal that was found is used up, so asking twice for the same one needs two of them.
    return spinUntil([&] { return take(member, path); });
}

bool BusMonitor::take(const QString& member, const QString& path) {
    // A line: type, time, serial, sender, destination, path, interface, member.
    for (std::string line = monitor_.readLine(std::chrono::milliseconds(5)); !line.empty();
         line = monitor_.readLine(std::chrono::milliseconds(5))) {
        const QStringList fields = QString::fromStdString(line).split('\t');
        // Other lines, such as those for method calls or a heading, are passed over.
        if (fields.size() == 8 && fields[0] == QStringLiteral("sig")) {
            // Every signal is kept, not just the one asked for, so a test may ask in another order
            // than they arrived.
            seen_.push_back({fields[5], fields[7]});
        }
    }
    const auto found = std::find(seen_.begin(), seen_.end(), std::pair{path, member});
    if (found == seen_.end()) {
        return false;
    }
    // Removes only the earliest match; later signals with the same path and member stay for the
    // next question.
    seen_.erase(found);
    return true;
}

} // namespace vesk::test
