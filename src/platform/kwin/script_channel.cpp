// The bridge's bus service: a virtual object (no meta-object compiler needed) that holds the
// script's poll until there is work, and passes what the script reports on.
#include "platform/kwin/script_channel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <QTimer>
#include <optional>
#include <vector>

namespace vesk::kwin {

namespace {

/// A poll held this long is answered with nothing to do: KWin gives up on a call after 25 s,
/// and a poll it gave up on would never call back.
constexpr int pollKeepAliveMs = 10'000;
/// The script polls again right after it carried out a reply; when it has not within this long,
/// KWin is asked whether it still has the script.
constexpr int pollRenewalMs = 2'000;
/// A KWin that does not answer (stopped, stuck) does not hold up the end for longer.
constexpr int unloadTimeoutMs = 1'000;

QString introspection() {
    return QStringLiteral(
               "<interface name=\"%1\">"
               "<method name=\"Poll\"><arg name=\"events\" type=\"s\" direction=\"in\"/>"
               "<arg name=\"batches\" type=\"s\" direction=\"out\"/></method>"
               "<method name=\"Events\"><arg name=\"events\" type=\"s\" direction=\"in\"/></method>"
               "</interface>")
        .arg(QLatin1String(bridgeInterface));
}

/// Joins JSON arrays given as text into one.
std::string joinArrays(const std::vector<std::string>& arrays) {
    std::string result = "[";
    for (const std::string& array : arrays) {
        if (array.size() < 2) {
            continue;
        }
        const std::string inner = array.substr(1, array.size() - 2);
        if (inner.find_first_not_of(" \t\n") == std::string::npos) {
            continue;
        }
        if (result.size() > 1) {
            result += ',';
        }
        result += inner;
    }
    return result + "]";
}

class Endpoint final : public QDBusVirtualObject {
public:
    Endpoint(std::function<void(const std::string&)> onMessage, std::function<void()> onLost)
        : onMessage_(std::move(onMessage))
        , onLost_(std::move(onLost))
        , keepAlive_(new QTimer(this)) // children, so that they move to the channel's thread
        , renewal_(new QTimer(this)) {
        keepAlive_->setSingleShot(true);
        keepAlive_->setInterval(pollKeepAliveMs);
        QObject::connect(keepAlive_, &QTimer::timeout, this, [this] { answerPoll("[]"); });
        renewal_->setSingleShot(true);
        renewal_->setInterval(pollRenewalMs);
        QObject::connect(renewal_, &QTimer::timeout, this, [this] { onLost_(); });
    }

    QString introspect(const QString&) const override { return introspection(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        connection_ = connection;
        const QString member = message.member();
        if (member != QLatin1String("Poll") && member != QLatin1String("Events")) {
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        if (!arguments.isEmpty()) {
            onMessage_(arguments.front().toString().toStdString());
        }
        if (member == QLatin1String("Events")) {
            connection.send(message.createReply());
            return true;
        }
        renewal_->stop();
        // A newer poll replaces one KWin may already have given up on.
        if (poll_) {
            answerPoll("[]");
        }
        message.setDelayedReply(true);
        poll_ = message;
        if (!outgoing_.empty()) {
            flush();
        } else {
            keepAlive_->start();
        }
        return true;
    }

    /// A script was (re)loaded: it polls soon, or is loaded again.
    void expectPoll() { renewal_->start(); }

    void queue(std::string batches) {
        outgoing_.push_back(std::move(batches));
        if (poll_) {
            flush();
        }
    }

private:
    void flush() {
        std::string joined = joinArrays(outgoing_);
        outgoing_.clear();
        answerPoll(joined);
    }

    void answerPoll(const std::string& batches) {
        keepAlive_->stop();
        if (!poll_) {
            return;
        }
        connection_.send(poll_->createReply(QString::fromStdString(batches)));
        poll_.reset();
        renewal_->start();
    }

    std::function<void(const std::string&)> onMessage_;
    std::function<void()> onLost_;
    QDBusConnection connection_{QString()};
    std::optional<QDBusMessage> poll_;
    std::vector<std::string> outgoing_;
    QTimer* keepAlive_;
    QTimer* renewal_;
};

} // namespace

class ChannelThread {
public:
    ChannelThread(std::function<void(const std::string&)> onMessage, ChannelNames names)
        : connectionName_(QStringLiteral("vesk-kwin-bridge-%1").arg(quintptr(this)))
        , service_(QString::fromStdString(names.service))
        , script_(QString::fromStdString(names.script)) {
        thread_.setObjectName(QStringLiteral("vesk-kwin-bridge"));
        thread_.start();
        endpoint_ = new Endpoint(std::move(onMessage), [this] { reload(); });
        endpoint_->moveToThread(&thread_);
        context_.moveToThread(&thread_);
    }

    ~ChannelThread() {
        run([this] {
            if (opened_) {
                QDBusConnection connection(connectionName_);
                // Left loaded, the script would poll no one and send every window event to a
                // name nobody owns until the next instance replaces it.
                QDBusMessage unload = QDBusMessage::createMethodCall(
                    QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                    QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
                unload.setArguments({script_});
                connection.call(unload, QDBus::Block, unloadTimeoutMs);
                connection.unregisterObject(QLatin1String(bridgePath));
                connection.unregisterService(service_);
            }
            delete endpoint_;
            endpoint_ = nullptr;
        });
        thread_.quit();
        thread_.wait();
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    /// Runs work on the channel's thread and waits for it.
    void run(const std::function<void()>& work) {
        if (QThread::currentThread() == &thread_) {
            work();
            return;
        }
        QMetaObject::invokeMethod(&context_, work, Qt::BlockingQueuedConnection);
    }

    bool open(const std::string& scriptFile, std::string& error) {
        bool result = false;
        run([&] { result = openHere(scriptFile, error); });
        return result;
    }

    void send(std::string batches) {
        QMetaObject::invokeMethod(
            &context_,
            [this, batches = std::move(batches)]() mutable {
                if (endpoint_ != nullptr) {
                    endpoint_->queue(std::move(batches));
                }
            },
            Qt::QueuedConnection);
    }

private:
    bool openHere(const std::string& scriptFile, std::string& error) {
        // The address as it is now: libdbus keeps the first one it read for the session type.
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        QDBusConnection connection =
            address.isEmpty()
                ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                : QDBusConnection::connectToBus(QString::fromUtf8(address), connectionName_);
        if (!connection.isConnected()) {
            error = "no session bus: " + connection.lastError().message().toStdString();
            return false;
        }
        if (!connection.registerVirtualObject(QLatin1String(bridgePath), endpoint_)) {
            error = "could not export the bridge object";
            return false;
        }
        if (!connection.registerService(service_)) {
            error = "the bus name " + service_.toStdString() +
                    " is taken (another instance on this session?)";
            connection.unregisterObject(QLatin1String(bridgePath));
            return false;
        }
        opened_ = true;
        scriptFile_ = scriptFile;
        return loadScript(error);
    }

    /// The script's poll stopped: it is loaded anew, and its hello describes KWin again.
    /// The script's poll is late: loaded anew if KWin no longer has it. A KWin that is only
    /// slow (or does not answer) keeps it, since the poll comes once KWin catches up.
    void reload() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("isScriptLoaded"));
        call.setArguments({script_});
        const QDBusMessage loaded = QDBusConnection(connectionName_).call(call, QDBus::Block, 1000);
        if (loaded.type() == QDBusMessage::ReplyMessage && !loaded.arguments().isEmpty() &&
            !loaded.arguments().front().toBool()) {
            std::string error;
            loadScript(error);
        }
        endpoint_->expectPoll();
    }

    bool loadScript(std::string& error) {
        QDBusConnection connection(connectionName_);
        const std::string& scriptFile = scriptFile_;
        auto scripting = [&](const char* method, const QList<QVariant>& arguments) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                QStringLiteral("org.kde.kwin.Scripting"), QLatin1String(method));
            call.setArguments(arguments);
            return connection.call(call, QDBus::Block, 5000);
        };
        const QString& name = script_;
        QDBusMessage unloaded = scripting("unloadScript", {name});
        if (unloaded.type() == QDBusMessage::ErrorMessage) {
            error = "KWin's scripting interface does not answer: " +
                    unloaded.errorMessage().toStdString();
            return false;
        }
        QDBusMessage loaded = scripting("loadScript", {QString::fromStdString(scriptFile), name});
        if (loaded.type() == QDBusMessage::ErrorMessage || loaded.arguments().isEmpty() ||
            loaded.arguments().front().toInt() < 0) {
            error = "KWin did not load the script " + scriptFile;
            if (loaded.type() == QDBusMessage::ErrorMessage) {
                error += ": " + loaded.errorMessage().toStdString();
            }
            return false;
        }
        QDBusMessage started = scripting("start", {});
        if (started.type() == QDBusMessage::ErrorMessage) {
            error = "KWin did not start the script: " + started.errorMessage().toStdString();
            return false;
        }
        return true;
    }

    QString connectionName_;
    QString service_;
    QString script_;
    std::string scriptFile_;
    QThread thread_;
    QObject context_;
    Endpoint* endpoint_ = nullptr;
    bool opened_ = false;
};

ScriptChannel::ScriptChannel(std::function<void(const std::string&)> onMessage, ChannelNames names)
    : thread_(std::make_unique<ChannelThread>(std::move(onMessage), std::move(names))) {}

ScriptChannel::~ScriptChannel() = default;

bool ScriptChannel::open(const std::string& scriptFile, std::string& error) {
    return thread_->open(scriptFile, error);
}

void ScriptChannel::send(std::string batches) {
    thread_->send(std::move(batches));
}

} // namespace vesk::kwin
