// Hot keys over kglobalaccel's bus interface, the Meta tap as a call of this program's service;
// both on a bus thread of their own, reported on the main queue.
#include "platform/kwin/kwin_input.h"

#include "platform/kwin/config_entry.h"
#include "platform/kwin/key_sequences.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vesk::kwin {

namespace {

// Together with the service name these two make up the tap's address. startModifierTaps writes
// them into the binding that KWin later calls, and the endpoint is exported and answers under the
// same two, so a change here makes a binding saved by an earlier run no longer count as ours.
constexpr const char* inputPath = "/Input";
constexpr const char* tapMethod = "ModifierTapped";
constexpr const char* tapGroup = "ModifierOnlyShortcuts";
constexpr const char* tapKey = "Meta";
/// kglobalaccel's setShortcut flags: the action is present (its key is grabbed), and the keys
/// given are the keys (no autoloading of what the service stored for the action before).
constexpr uint setPresent = 2;
constexpr uint noAutoloading = 4;

// Hot-key modifiers and event flags use separate constants, so each bit is carried over by name;
// control and shift held together give the control flag or'ed with the shift flag.
EventFlags flagsOf(HotKeyModifiers modifiers) {
    EventFlags flags = 0;
    flags |= (modifiers & hotkeymod::control) != 0 ? eventflag::control : 0;
    flags |= (modifiers & hotkeymod::option) != 0 ? eventflag::option : 0;
    flags |= (modifiers & hotkeymod::shift) != 0 ? eventflag::shift : 0;
    flags |= (modifiers & hotkeymod::command) != 0 ? eventflag::command : 0;
    return flags;
}

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text goes to a neighbour file first (kwinrc.vesk-new for kwinrc), which then takes the real
// name. A write that fails halfway therefore leaves the old contents in place, and a reader sees
// either the old file or the new one.
bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code ignored;
    // A failure here needs no handling of its own: the temporary file then cannot be opened and
    // the flush below reports it.
    std::filesystem::create_directories(path.parent_path(), ignored);
    const std::filesystem::path temporary = path.string() + ".vesk-new";
    {
        // The inner block closes the stream before the rename, so the file is complete when it
        // gets its final name.
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code failed;
    std::filesystem::rename(temporary, path, failed);
    return !failed;
}

/// The saved binding: "absent" or "value=" and the binding.
std::optional<std::string> decodePrevious(const std::string& text) {
    // "value=a,b" with its newline gives "a,b"; "absent", or any text without the tag, gives
    // nothing, which the caller turns into no entry in kwinrc.
    const std::string tag = "value=";
    if (text.rfind(tag, 0) == 0) {
        std::string value = text.substr(tag.size());
        // startModifierTaps ends the line with a newline that is not part of the binding; left on,
        // it would be written back into kwinrc.
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }
    return std::nullopt;
}

// Waits at most two seconds and drops the reply: the file is already written by then, so there is
// nothing to undo when KWin stays silent.
void reconfigureKWin(const QDBusConnection& connection) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
        QStringLiteral("reconfigure"));
    connection.call(call, QDBus::Block, 2000);
}

// The connection is registered with Qt under the given name. QDBusConnection(name) finds it again
// later, and disconnectFromBus with the same name must end it.
QDBusConnection connectSessionBus(const QString& name) {
    // The address as it is now: libdbus keeps the first one it read for the session type.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                             : QDBusConnection::connectToBus(QString::fromUtf8(address), name);
}

/// The tap's target: answers the call and reports it.
class TapEndpoint final : public QDBusVirtualObject {
public:
    explicit TapEndpoint(std::function<void()> tapped)
        : tapped_(std::move(tapped)) {}

    // The interface announced is the bus name itself, matching the third part of the binding
    // written to kwinrc.
    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"/></interface>")
            .arg(interface_, QLatin1String(tapMethod));
    }

    // Runs on the bus thread. Returning false leaves a call to another method to Qt, which answers
    // it with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String(tapMethod)) {
            return false;
        }
        tapped_();
        // A caller that asked for no reply must not be sent one, yet the message still counts as
        // handled.
        if (!message.isReplyRequired()) {
            return true;
        }
        connection.send(message.createReply());
        return true;
    }

    QString interface_;

private:
    std::function<void()> tapped_;
};

} // namespace

/// Receives the shortcut component's press signal (a slot, hence the meta-object).
class PressReceiver final : public QObject {
    Q_OBJECT
public:
    explicit PressReceiver(std::function<void(const std::string&)> pressed)
        : pressed_(std::move(pressed)) {}

public Q_SLOTS:
    // The signature has to match the SLOT() text in InputThread::open, since Qt compares the two
    // as strings at run time. The last argument is unused.
    void globalShortcutPressed(const QString& component, const QString& action, qlonglong) {
        (void)component;
        pressed_(action.toStdString());
    }

private:
    std::function<void(const std::string&)> pressed_;
};

// Owns the bus connection and the thread it is used on. Callers on other threads go through run(),
// which blocks until the work is done, while the two callbacks given to the constructor are called
// on this thread and so must be quick and hand their results on. open() comes before any bind().
class InputThread {
public:
    InputThread(QString component, QString service, std::function<void(const std::string&)> pressed,
                std::function<void()> tapped)
        : connectionName_(QStringLiteral("vesk-kwin-input-%1").arg(quintptr(this)))
        , component_(std::move(component))
        , service_(std::move(service)) {
        // Without this registration Qt cannot put a list of integers into the setShortcut call or
        // read one from its reply.
        qDBusRegisterMetaType<QList<int>>();
        thread_.setObjectName(QStringLiteral("vesk-kwin-input"));
        thread_.start();
        // Neither object gets a parent, because Qt refuses to move an object that has one to
        // another thread; the destructor deletes them instead.
        receiver_ = new PressReceiver(std::move(pressed));
        receiver_->moveToThread(&thread_);
        endpoint_ = new TapEndpoint(std::move(tapped));
        // Set before the object changes threads, so the bus thread sees the finished value.
        endpoint_->interface_ = service_;
        endpoint_->moveToThread(&thread_);
        context_.moveToThread(&thread_);
    }

    ~InputThread() {
        // The export and the name are given up and the two receivers deleted on the thread they
        // live on, while its event loop still runs; after quit() this work would never be carried
        // out and the blocking call would hang.
        run([this] {
            QDBusConnection connection(connectionName_);
            if (opened_) {
                connection.unregisterObject(QLatin1String(inputPath));
                connection.unregisterService(service_);
            }
            delete receiver_;
            delete endpoint_;
        });
        thread_.quit();
        thread_.wait();
        // Comes after the thread has ended, when nothing can look the connection up by name any
        // more.
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    void run(const std::function<void()>& work) {
        // A blocking queued call from the thread to itself would wait for ever, so work started
        // there runs directly.
        if (QThread::currentThread() == &thread_) {
            work();
            return;
        }
        // Since the caller waits, the work may capture the caller's locals by reference, as open()
        // and bind() do.
        QMetaObject::invokeMethod(&context_, work, Qt::BlockingQueuedConnection);
    }

    bool open(std::string& error) {
        bool result = false;
        run([&] {
            QDBusConnection connection = connectSessionBus(connectionName_);
            if (!connection.isConnected()) {
                error = "no session bus: " + connection.lastError().message().toStdString();
                return;
            }
            // Exported before the name is taken, so that whoever calls the name finds the object
            // already there.
            if (!connection.registerVirtualObject(QLatin1String(inputPath), endpoint_)) {
                error = "could not export the input object";
                return;
            }
            // A name in use means another instance is running under it; the export is undone and
            // opened_ stays false, so the destructor releases nothing.
            if (!connection.registerService(service_)) {
                error = "the bus name " + service_.toStdString() + " is taken";
                connection.unregisterObject(QLatin1String(inputPath));
                return;
            }
            // Set before the shortcut service is checked: if that check fails, the destructor
            // still has the object and the name to give back.
            opened_ = true;
            const bool connected = connection.connect(
                QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/") + component_,
                QStringLiteral("org.kde.kglobalaccel.Component"),
                QStringLiteral("globalShortcutPressed"), receiver_,
                SLOT(globalShortcutPressed(QString, QString, qlonglong)));
            // Connecting to a signal does not show that anyone will send it, so a real call is
            // made and its reply taken as proof that the service is there.
            QDBusMessage ping = accel(QStringLiteral("allComponents"), {});
            if (!connected || ping.type() != QDBusMessage::ReplyMessage) {
                error = "KWin's shortcut service (org.kde.kglobalaccel) does not answer";
                return;
            }
            // Runs before the first bind, since a key still held by an old action would be refused
            // to the new one.
            forgetLeftovers();
            result = true;
        });
        return result;
    }

    // The service names an action by four strings: component, action, and a display name for each.
    // Action hotkey-1 under component vesk becomes vesk, hotkey-1, Vesk, hotkey-1.
    QStringList actionId(const std::string& action) const {
        return {component_, QString::fromStdString(action), QStringLiteral("Vesk"),
                QString::fromStdString(action)};
    }

    /// Registers the action with exactly key; false when the service gives it another (none:
    /// another action holds the key).
    bool bind(const std::string& action, int key) {
        bool result = false;
        run([&] {
            const QStringList id = actionId(action);
            // The service has to know the action before it can be given a key.
            accel(QStringLiteral("doRegister"), {id});
            // The two flags together are 6. The reply lists the keys the service really assigned,
            // which is what decides success below.
            QDBusMessage reply =
                accel(QStringLiteral("setShortcut"),
                      {id, QVariant::fromValue(QList<int>{key}), setPresent | noAutoloading});
            QList<int> keys;
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                keys = qdbus_cast<QList<int>>(reply.arguments().front());
            }
            // An error reply, an empty list and a different key all count as refusal.
            result = !keys.isEmpty() && keys.front() == key;
            if (!result) {
                // Takes the action back out, so that a refused registration leaves nothing in the
                // component.
                accel(QStringLiteral("unRegister"), {id});
            }
        });
        return result;
    }

    void unbind(const std::string& action) {
        run([&] { accel(QStringLiteral("unRegister"), {actionId(action)}); });
    }

    void reconfigure() {
        run([&] { reconfigureKWin(QDBusConnection(connectionName_)); });
    }

private:
    /// The actions an instance that crashed left in the component still hold their keys (and
    /// would refuse them to this one): removed.
    void forgetLeftovers() {
        // Asks the component for its action names; a failed call is taken to mean that there is
        // nothing to remove.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/") + component_,
            QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("shortcutNames"));
        const QDBusMessage names = QDBusConnection(connectionName_).call(call, QDBus::Block, 2000);
        if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty()) {
            return; // no such component yet
        }
        for (const QString& name : names.arguments().front().toStringList()) {
            accel(QStringLiteral("unRegister"), {actionId(name.toStdString())});
        }
    }

    // Sends one call to the service and blocks for up to two seconds. The callers run it inside
    // run(), on the bus thread; on failure the returned message is of another type than
    // ReplyMessage.
    QDBusMessage accel(const QString& method, const QList<QVariant>& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
            QStringLiteral("org.kde.KGlobalAccel"), method);
        call.setArguments(arguments);
        return QDBusConnection(connectionName_).call(call, QDBus::Block, 2000);
    }

    // Built from the object's address, so two instances in one process do not share a connection.
    QString connectionName_;
    QString component_;
    QString service_;
    QThread thread_;
    // Lives on the bus thread and serves run() as the target of its queued calls.
    QObject context_;
    PressReceiver* receiver_ = nullptr;
    TapEndpoint* endpoint_ = nullptr;
    // True once both the object and the name are held, which is what the destructor has to
    // release.
    bool opened_ = false;
};

std::optional<ModifierTapFiles> ModifierTapFiles::standard() {
    // A variable that is set but empty counts as unset. With only HOME=/home/u the results are
    // /home/u/.config/kwinrc and /home/u/.local/state/vesk/kwin-meta-tap.
    auto directory = [](const char* variable, const char* underHome) -> std::filesystem::path {
        const char* set = std::getenv(variable);
        if (set != nullptr && *set != '\0') {
            return set;
        }
        const char* home = std::getenv("HOME");
        return home != nullptr && *home != '\0' ? std::filesystem::path(home) / underHome
                                                : std::filesystem::path();
    };
    const std::filesystem::path config = directory("XDG_CONFIG_HOME", ".config");
    const std::filesystem::path state = directory("XDG_STATE_HOME", ".local/state");
    if (config.empty() || state.empty()) {
        return std::nullopt;
    }
    return ModifierTapFiles{config / "kwinrc", state / "vesk" / "kwin-meta-tap"};
}

KWinInput::KWinInput(Dispatch& dispatch, InputNames names)
    : dispatch_(dispatch)
    , names_(std::move(names))
    , shared_(std::make_shared<Shared>()) {
    // The callbacks and the queued tasks hold the state weakly: a report that reaches the main
    // queue after this object is gone finds nothing to lock and does nothing.
    std::weak_ptr<Shared> weak = shared_;
    auto pressed = [this, weak](const std::string& action) {
        auto shared = weak.lock();
        if (!shared) {
            return;
        }
        std::optional<Registration> found;
        {
            // The registration is copied out, so the lock is held for the lookup alone and not
            // while observers run.
            std::lock_guard lock(shared->lock);
            if (auto it = shared->actions.find(action); it != shared->actions.end()) {
                found = it->second;
            }
        }
        // The action was unregistered while its press was on the way.
        if (!found) {
            return;
        }
        dispatch_.async([weak, registration = *found] {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            // A hot key ends a running hold, so the toggle starts afresh and the next tap reads as
            // fn going down, not up.
            state->fnDown = false;
            // Monitors hear of the key before the hot key's own handler does, so a hold has ended
            // by the time the handler acts.
            state->monitors.notifier()(MonitorEvent{MonitorEventType::keyDown, registration.keyCode,
                                                    flagsOf(registration.modifiers), std::nullopt});
            state->pressed.notifier()(registration.id);
        });
    };
    auto tapped = [this, weak] {
        dispatch_.async([weak] {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            // KWin reports a tap as one call without begin or end, so taps alternate: the first
            // sends the fn flag, the second sends no flags.
            state->fnDown = !state->fnDown;
            state->monitors.notifier()(MonitorEvent{MonitorEventType::flagsChanged, 0,
                                                    state->fnDown ? eventflag::fn : 0,
                                                    std::nullopt});
        });
    };
    thread_ = std::make_unique<InputThread>(QString::fromStdString(names_.component),
                                            QString::fromStdString(names_.service),
                                            std::move(pressed), std::move(tapped));
}

KWinInput::~KWinInput() {
    // Gives the binding back while the bus name is still held, so KWin is not left calling a name
    // that has gone.
    stopModifierTaps();
    std::map<std::string, Registration> actions;
    {
        std::lock_guard lock(shared_->lock);
        // Taken out under the lock but unbound without it: unbind waits for the bus thread, which
        // may itself be waiting for this lock in the pressed callback.
        actions.swap(shared_->actions);
    }
    for (const auto& [action, registration] : actions) {
        thread_->unbind(action);
    }
    // Ends the bus thread before the members its callbacks use are destroyed.
    thread_.reset();
}

bool KWinInput::start(std::string& error) {
    return thread_->open(error);
}

// Three cases. A foreign binding or none is saved and then replaced; ours with a saved one beside
// it is left as it is; ours without a saved one gets "absent" recorded. KWin is told to reread its
// configuration in each of them.
bool KWinInput::startModifierTaps(ModifierTapFiles files, std::string& error) {
    // The form is service, path, interface, method, separated by commas:
    // service,/Input,service,ModifierTapped.
    const std::string ours =
        names_.service + "," + inputPath + "," + names_.service + "," + tapMethod;
    const std::string text = readFile(files.kwinrc);
    const std::optional<std::string> current = configEntry(text, tapGroup, tapKey);
    std::error_code missing;
    const bool saved = std::filesystem::exists(files.previous, missing);
    if (current == ours && !saved) {
        // Ours, left by a crash, with the user's binding lost: KWin's default (no entry) is
        // what comes back.
        if (!writeFile(files.previous, "absent\n")) {
            error = "could not keep the Meta binding in " + files.previous.string();
            return false;
        }
    }
    if (current != ours) {
        // What the user had; a binding of ours that a crash left keeps the one saved then.
        if (!writeFile(files.previous, current ? "value=" + *current + "\n" : "absent\n")) {
            error = "could not keep the Meta binding in " + files.previous.string();
            return false;
        }
        if (!writeFile(files.kwinrc, withConfigEntry(text, tapGroup, tapKey, ours))) {
            error = "could not write " + files.kwinrc.string();
            return false;
        }
    }
    thread_->reconfigure();
    // Set last, so stopModifierTaps does nothing after a start that failed.
    taps_ = std::move(files);
    return true;
}

void KWinInput::stopModifierTaps() {
    if (!taps_) {
        return;
    }
    restoreModifierTaps(*taps_);
    taps_.reset();
}

void KWinInput::restoreModifierTaps(const ModifierTapFiles& files) {
    std::error_code missing;
    // The saved file is the sign that a tap was taken; without it kwinrc is left alone.
    if (!std::filesystem::exists(files.previous, missing)) {
        return;
    }
    const std::optional<std::string> previous = decodePrevious(readFile(files.previous));
    const std::string text = readFile(files.kwinrc);
    // The saved binding is removed only once kwinrc has been written; after a failed write it
    // stays for a later attempt.
    if (writeFile(files.kwinrc, withConfigEntry(text, tapGroup, tapKey, previous))) {
        std::filesystem::remove(files.previous, missing);
    }
    // This is a static method with no InputThread to use, hence a short-lived connection of its
    // own.
    const QString name = QStringLiteral("vesk-kwin-restore-taps");
    {
        // The block ends the handle's life before the connection is closed by name.
        const QDBusConnection connection = connectSessionBus(name);
        if (connection.isConnected()) {
            reconfigureKWin(connection);
        }
    }
    QDBusConnection::disconnectFromBus(name);
}

Subscription KWinInput::installPressedHandler(std::function<void(HotKeyId id)> handler) {
    return shared_->pressed.add(std::move(handler));
}

std::optional<HotKeyRef> KWinInput::registerHotKey(KeyCode keyCode, HotKeyModifiers modifiers,
                                                   HotKeyId id) {
    const std::optional<int> key = qtKeyOf(keyCode, modifiers);
    if (!key) {
        return std::nullopt;
    }
    // Counts up even when the binding fails, so a reference or action name is not used twice by
    // one instance.
    const std::uint64_t ref = nextRef_++;
    const std::string action = "hotkey-" + std::to_string(ref);
    {
        std::lock_guard lock(shared_->lock);
        // Entered before the key is bound, because a press can arrive as soon as the service has
        // the key. The lock is let go before bind(), which waits for the bus thread.
        shared_->actions[action] = Registration{id, keyCode, modifiers};
    }
    if (!thread_->bind(action, *key)) {
        std::lock_guard lock(shared_->lock);
        shared_->actions.erase(action);
        return std::nullopt;
    }
    return HotKeyRef{ref};
}

void KWinInput::unregisterHotKey(HotKeyRef ref) {
    const std::string action = "hotkey-" + std::to_string(ref.value);
    bool known = false;
    {
        std::lock_guard lock(shared_->lock);
        // Erased first, so a press arriving from now on is dropped by the lookup. An unknown or
        // repeated reference erases nothing and makes no bus call.
        known = shared_->actions.erase(action) > 0;
    }
    if (known) {
        thread_->unbind(action);
    }
}

Subscription KWinInput::addGlobalMonitor(EventMask mask,
                                         std::function<void(const MonitorEvent&)> handler) {
    return shared_->monitors.add([mask, handler = std::move(handler)](const MonitorEvent& event) {
        // The mask has one bit for each event type, at the position of the type's value: a type of
        // value 10 is let through by bit 10, or 1024.
        if ((mask & (EventMask{1} << static_cast<unsigned>(event.type))) != 0) {
            handler(event);
        }
    });
}

Subscription KWinInput::addLocalMonitor(EventMask mask,
                                        std::function<EventVerdict(const MonitorEvent&)> handler) {
    return local_.add(mask, std::move(handler));
}

} // namespace vesk::kwin

#include "kwin_input.moc"
