// vesk_test_sni_watcher: the least a desktop's tray offers tray icons on the session bus — the
// org.kde.StatusNotifierWatcher service, which items register with and which says whether a
// host shows them. `--host` claims a host is registered, `--no-host` that none is. Prints
// "ready" once the name is owned; forgets an item when its service leaves the bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

// Serves one D-Bus object from two pieces of state: a list of item entries and a host flag.
// handleMessage takes the incoming calls and reads or changes that state, and forget drops entries
// when the bus reports that a watched service is gone. Both ways of changing the list announce it
// through emitSignal. main puts the object in place and takes the name, and from then on the event
// loop drives everything.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

class Watcher final : public QDBusVirtualObject {
public:
    Watcher(QDBusConnection bus, bool host)
        : bus_(bus)
        , host_(host) {
        owners_.setConnection(bus);
        owners_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        // owners_ is both sender and context, so the connection ends with the member that raises
        // the signal.
        QObject::connect(&owners_, &QDBusServiceWatcher::serviceUnregistered, &owners_,
                         [this](const QString& service) { forget(service); });
    }

    QString introspect(const QString&) const override {
        // Callers learn the interface from this text alone, so a member added to handleMessage or
        // properties() has to be described here too.
        return QStringLiteral(R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface>
)");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (message.interface() == propertiesInterface && member == QStringLiteral("Get") &&
            arguments.size() == 2) {
            const QVariantMap all = properties();
            const auto found = all.find(arguments[1].toString());
            // Get returns a D-Bus variant, hence the QDBusVariant wrapper; the bare value would go
            // out under its own type, such as b instead of v.
            connection.send(
                found == all.end()
                    ? message.createErrorReply(QDBusError::UnknownProperty, arguments[1].toString())
                    : message.createReply(QVariant::fromValue(QDBusVariant(*found))));
            return true;
        }
        if (message.interface() == propertiesInterface && member == QStringLiteral("GetAll")) {
            connection.send(message.createReply(properties()));
            return true;
        }
        if (member == QStringLiteral("RegisterStatusNotifierItem") && arguments.size() == 1) {
            // An item names its service, or only its object path on the caller's connection.
            const QString given = arguments[0].toString();
            // A caller :1.42 that gives "/Tray" becomes ":1.42/Tray"; one that gives
            // "org.example.Item" becomes "org.example.Item/StatusNotifierItem". The service part
            // is also the name watched for leaving the bus.
            const QString service = given.startsWith('/') ? message.service() : given;
            const QString path =
                given.startsWith('/') ? given : QStringLiteral("/StatusNotifierItem");
            const QString entry = service + path;
            // Registering the same entry again is answered like the first time but adds nothing
            // and sends no second signal.
            if (!items_.contains(entry)) {
                items_.append(entry);
                owners_.addWatchedService(service);
                emitSignal(QStringLiteral("StatusNotifierItemRegistered"), entry);
            }
            connection.send(message.createReply());
            return true;
        }
        if (member == QStringLiteral("RegisterStatusNotifierHost")) {
            // Overrides --no-host for the rest of the run, since nothing sets the flag back to
            // false.
            host_ = true;
            connection.send(message.createReply());
            return true;
        }
        return false; // introspection and the rest: the library's own answers
    }

private:
    QVariantMap properties() const {
        return {{QStringLiteral("RegisteredStatusNotifierItems"), items_},
                {QStringLiteral("IsStatusNotifierHostRegistered"), host_},
                {QStringLiteral("ProtocolVersion"), 0}};
    }

    void forget(const QString& service) {
        // Walks a copy, because removeAll changes items_ inside the loop.
        for (const QString& entry : QStringList(items_)) {
            // The added slash makes the whole service name match: without it, losing :1.4 would
            // also drop the items of :1.42.
            if (entry.startsWith(service + '/')) {
                items_.removeAll(entry);
                emitSignal(QStringLiteral("StatusNotifierItemUnregistered"), entry);
            }
        }
        owners_.removeWatchedService(service);
    }

    void emitSignal(const QString& name, const QString& entry) {
        QDBusMessage signal = QDBusMessage::createSignal(watcherPath, watcherService, name);
        signal << entry;
        bus_.send(signal);
    }

    QDBusConnection bus_;
    bool host_;
    QStringList items_;
    QDBusServiceWatcher owners_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 ||
        (std::strcmp(argv[1], "--host") != 0 && std::strcmp(argv[1], "--no-host") != 0)) {
        std::fprintf(stderr, "usage: vesk_test_sni_watcher --host|--no-host\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus\n");
        return 1;
    }
    Watcher watcher(bus, std::strcmp(argv[1], "--host") == 0);
    // The object goes first, so a client that sees the name appear already finds something at the
    // path. registerService fails when another process holds the name.
    if (!bus.registerVirtualObject(watcherPath, &watcher) || !bus.registerService(watcherService)) {
        std::fprintf(stderr, "cannot own %s\n", qPrintable(watcherService));
        return 1;
    }
    std::printf("ready\n");
    // Standard output is block-buffered on a pipe, so without the flush a waiting test would not
    // see the line.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
