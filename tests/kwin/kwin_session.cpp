// The private bus and KWin of one test program.
#include "kwin/kwin_session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vesk::test {

namespace fs = std::filesystem;

namespace {

// Walks PATH from left to right and returns the first entry that holds an executable of that name.
// With "/usr/bin:/bin" the first colon is at 8, so "/usr/bin" is tried, then the search starts
// again at 9 with "/bin". An empty result means not found, which the callers test for.
std::string which(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string all = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = all.find(':', start);
        const fs::path candidate =
            fs::path(
                all.substr(start, end == std::string::npos ? std::string::npos : end - start)) /
            program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return {};
}

/// A file capability the process may not take (a container's bounding set without it) makes
/// exec fail with EPERM; a plain copy carries none.
bool capabilityBlocksExec(const std::string& binary) {
    // With a size of 0, getxattr copies nothing and returns the attribute's length, or -1 where
    // there is none.
    const bool hasCapability = ::getxattr(binary.c_str(), "security.capability", nullptr, 0) > 0;
    return hasCapability && ::prctl(PR_CAPBSET_READ, CAP_SYS_RESOURCE, 0, 0, 0) != 1;
}

/// KWin owns its name before its scripting object is there: ready once that answers.
bool scriptingAnswers(const QString& address) {
    // Called again and again while KWin starts: connectToBus hands back the existing connection of
    // that name, and the constructor drops it once the polling is over.
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("vesk-test-probe"));
    if (!bus.isConnected() ||
        !bus.interface()->isServiceRegistered(QStringLiteral("org.kde.KWin")).value()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // The 2000 ms limit keeps one unanswered call from using up the whole wait for KWin.
    QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().toString().contains(QLatin1String("org.kde.kwin.Scripting"));
}

} // namespace

KWinChild::KWinChild(pid_t pid, int in)
    : pid_(pid)
    , in_(in) {}

// The child is stopped while its standard input is still open, so it ends by the signal and not by
// reading an end of file first.
KWinChild::~KWinChild() {
    stop();
    if (in_ >= 0) {
        ::close(in_);
    }
}

void KWinChild::tell(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t written = ::write(in_, text.data(), text.size());
}

// Also reaps the child: waitpid with WNOHANG returns its pid once it has ended, and stopped_ then
// keeps the pid from being waited for or signalled again, since the system may reuse it. A pid of
// 0, from a failed launch, counts as not running.
bool KWinChild::running() {
    if (stopped_ || pid_ <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        stopped_ = true;
        // Clean means a normal exit with status 0. It is recorded when this method reaps the
        // child, not when kill() or the forced end in stop() does.
        cleanExit_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return false;
    }
    return true;
}

// SIGKILL leaves the process no chance to clean up, which is how a test makes it crash. It goes to
// that process alone, while stop() signals its whole group.
void KWinChild::kill() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        stopped_ = true;
    }
}

void KWinChild::stop(std::chrono::milliseconds grace) {
    // This check matters for a failed launch as well: with pid_ 0, the kill(-pid_) below would
    // signal the test program's own group. SIGCONT goes ahead of SIGTERM because a process halted
    // by pause() would not act on SIGTERM until it is continued.
    if (!running()) {
        return;
    }
    ::kill(-pid_, SIGCONT);
    ::kill(-pid_, SIGTERM);
    // running() reaps the child as soon as it ends, so the forced end below is reached only by one
    // that outlived the grace period.
    if (!waitFor([this] { return !running(); }, grace)) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        stopped_ = true;
    }
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep. The deadline does not interrupt a condition that takes long
// itself.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Builds the session in steps that rest on one another: directories, environment, bus,
// configuration, KWin, then Xwayland if asked for. A step that fails leaves its reason in error_
// and ends the constructor; the destructor clears away whatever was made up to then.
KWinSession::KWinSession(Options options) {
    const bool xwayland = options.xwayland;
    char pattern[] = "/tmp/vesk-kwin-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        error_ = "cannot make a temporary directory";
        return;
    }
    // Set only once the directory exists, since the destructor removes whatever directory_ names.
    directory_ = pattern;
    // A session's runtime directory is a tmpfs (the park marks live there): /dev/shm where
    // there is one.
    char shm[] = "/dev/shm/vesk-kwin-runtime-XXXXXX";
    runtime_ = ::mkdtemp(shm) != nullptr ? fs::path(shm) : directory_ / "runtime";
    const fs::path& runtime = runtime_;
    fs::create_directories(runtime);
    // A runtime directory has to belong to its user alone. mkdtemp already makes it so, but the
    // fallback below directory_ is created with the default permissions.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(directory_ / "config");

    std::string kwin = which("kwin_wayland");
    const std::string daemon = which("dbus-daemon");
    if (kwin.empty() || daemon.empty()) {
        // Marks a missing program, as opposed to one that fails, so that a test can be skipped
        // instead of failed.
        unavailable_ = true;
        error_ = kwin.empty() ? "kwin_wayland is not installed (package kwin-wayland)"
                              : "dbus-daemon is not installed (package dbus-daemon)";
        return;
    }
    if (capabilityBlocksExec(kwin)) {
        // Its Qt platform plugin loads only into a binary of that name.
        fs::create_directories(directory_ / "bin");
        const fs::path copy = directory_ / "bin" / "kwin_wayland";
        std::error_code failed;
        fs::copy_file(kwin, copy, failed);
        if (failed) {
            error_ = "cannot copy kwin_wayland: " + failed.message();
            return;
        }
        kwin = copy.string();
    }

    // The variables below are set for the test program itself: its own bus connections use them,
    // and launch() copies them into every child. They must therefore be in place before the bus
    // and KWin are launched.
    const std::string address = "unix:path=" + (directory_ / "bus").string();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (directory_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (directory_ / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (directory_ / "cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (directory_ / "state").c_str(), 1);
#ifdef VESK_KWIN_FAKE_INPUT
    {
        // KWin offers fake input only to a program whose desktop entry asks for it; it reads
        // the entries when it starts.
        fs::create_directories(directory_ / "data" / "applications");
        std::ofstream entry(directory_ / "data" / "applications" / "vesk-kwin-fake-input.desktop");
        entry << "[Desktop Entry]\nType=Application\nName=vesk fake input\nNoDisplay=true\n"
              << "Exec=" << VESK_KWIN_FAKE_INPUT << "\n"
              << "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
    }
#endif
    // The process id keeps the socket names of test programs that run at the same time apart.
    socket_ = "vesk-kwin-" + std::to_string(::getpid());
    // With --nofork the launched process stays the daemon itself, so bus_ holds the pid that has
    // to be stopped later.
    bus_ = launch({daemon, "--session", "--nofork", "--nopidfile", "--address=" + address}, {});
    if (!waitFor([&] { return fs::exists(directory_ / "bus"); }, std::chrono::seconds(5))) {
        error_ = "the session bus did not start";
        return;
    }
    std::vector<std::string> command{kwin,   "--virtual", "--socket", socket_,          "--width",
                                     "1440", "--height",  "900",      "--no-lockscreen"};
    if (options.outputs > 1) {
        command.push_back("--output-count");
        command.push_back(std::to_string(options.outputs));
    }
    {
        // Written before KWin is launched, so that it starts with this number of desktops.
        std::ofstream config(directory_ / "config" / "kwinrc");
        config << "[Desktops]\nNumber=" << options.desktops << "\nRows=1\n";
    }
    if (xwayland) {
        if (which("Xwayland").empty()) {
            unavailable_ = true;
            error_ = "Xwayland is not installed (package xwayland)";
            return;
        }
        // KWin makes Xwayland's sockets in /tmp/.X11-unix and gives up where it is missing, as
        // on a machine where no X server ran since boot (a login's tmpfiles would make it).
        if (::mkdir("/tmp/.X11-unix", 01777) == 0) {
            ::chmod("/tmp/.X11-unix", 01777);
        }
        command.push_back("--xwayland");
    }
    // An empty value removes the variable in launch(), so KWin does not see the display of a
    // desktop the tests may be running on.
    kwin_ = launch(command, {"KWIN_COMPOSE=Q", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    const QString busAddress = QString::fromStdString(address);
    // The wait also ends when KWin dies, so an early crash does not cost the full 20 seconds. That
    // is why running() is asked once more below: `up` alone does not tell the two outcomes apart.
    const bool up = waitFor(
        [&] {
            return !kwin_->running() ||
                   (fs::exists(runtime / socket_) && scriptingAnswers(busAddress));
        },
        std::chrono::seconds(20));
    QDBusConnection::disconnectFromBus(QStringLiteral("vesk-test-probe"));
    if (!up || !kwin_->running()) {
        error_ =
            "kwin_wayland did not start (see " + (directory_ / "kwin_wayland.log").string() + ")";
        return;
    }
    ::setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
    // The search result is stored in xDisplay_ on each poll and an empty one means not yet, so the
    // member is filled when the wait succeeds.
    if (xwayland && !waitFor([&] { return !(xDisplay_ = findXwayland()).empty(); })) {
        error_ = "KWin did not start Xwayland";
    }
}

// Finds the display number by going through /proc for an Xwayland whose parent is this session's
// KWin; another session's server is passed over. Processes may end during the scan, and one whose
// stat cannot be read is skipped.
std::string KWinSession::findXwayland() const {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // pid (comm) state ppid …
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(Xwayland)") == std::string::npos) {
            continue;
        }
        // Skips the parenthesis and the space behind it. From "812 (Xwayland) S 790" this leaves
        // "S 790": state S, parent 790.
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent != kwin_->pid()) {
            continue;
        }
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string argument;
        std::getline(cmdline, argument, '\0'); // the program
        // The arguments in cmdline are separated by null bytes, so the second read gives the first
        // argument behind the program, the display.
        std::getline(cmdline, argument, '\0');
        // ":1" is accepted once /tmp/.X11-unix/X1 exists; until then the caller polls again.
        if (argument.rfind(':', 0) == 0 && fs::exists("/tmp/.X11-unix/X" + argument.substr(1))) {
            return argument;
        }
    }
    return {};
}

// Clients end before the KWin they are connected to, and KWin before its bus. The directories go
// last, when the session's processes have been stopped and no longer write to them.
KWinSession::~KWinSession() {
    clients_.clear();
    kwin_.reset();
    bus_.reset();
    if (!directory_.empty() && std::getenv("VESK_KEEP_KWIN_LOGS") == nullptr) {
        // The overloads with an error code do not throw for a file that cannot be removed, which a
        // destructor must not do.
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
    if (!runtime_.empty()) {
        std::error_code ignored;
        fs::remove_all(runtime_, ignored);
    }
}

// Starts a program with its input on a pipe and its output in a log file. `environment` holds
// NAME=value entries laid over the current environment; an empty value removes the name.
std::unique_ptr<KWinChild> KWinSession::launch(const std::vector<std::string>& command,
                                               const std::vector<std::string>& environment) {
    // O_CLOEXEC keeps children started later from inheriting the write end; a copy left in one of
    // them would hold this child's input open after the session closes it. The copy that dup2 puts
    // on standard input does not carry the flag.
    int pipes[2];
    if (::pipe2(pipes, O_CLOEXEC) != 0) {
        return nullptr;
    }
    // The running number gives a program started twice two logs, such as dbus-daemon-1.log for the
    // first launch.
    const fs::path log = directory_ / (fs::path(command.front()).filename().string() + "-" +
                                       std::to_string(++launched_) + ".log");
    // Everything the child needs is made here: this process has threads (the bus's, the
    // channel's), and a forked child that allocates may hang on a lock one of them held.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const std::string& entry : environment) {
        const std::size_t equals = entry.find('=');
        const std::string value = entry.substr(equals + 1);
        if (value.empty()) {
            variables.erase(entry.substr(0, equals));
        } else {
            variables[entry.substr(0, equals)] = value;
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) {
        entries.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    // Pointers are taken only now that `entries` is complete: growing the vector would move its
    // strings and leave the pointers dangling. The same holds for `arguments` and argv.
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (std::string& part : arguments) {
        argv.push_back(part.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Comes after the log is opened as standard output, so both streams share one file and keep
    // their order.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0); // a group of its own, stopped as one
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, hence strerror(failed) below.
    const int failed =
        ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipes[0]);
    if (failed != 0) {
        std::ofstream(log) << "cannot start " << command.front() << ": " << std::strerror(failed)
                           << "\n";
        // A pid of 0 makes the returned child count as not running, so a failed start shows up in
        // the caller's waits and its reason in the log.
        pid = 0;
    }
    logs_[pid] = log;
    // The child object takes over the write end of the pipe and closes it in its destructor.
    return std::make_unique<KWinChild>(pid, pipes[1]);
}

KWinChild& KWinSession::spawn(const std::vector<std::string>& command) {
    std::vector<std::string> full = command;
    // posix_spawn does not search PATH, so a bare name is resolved here; one with a slash is used
    // as it stands.
    if (full.front().find('/') == std::string::npos) {
        full.front() = which(full.front());
    }
    // WAYLAND_DISPLAY comes from the test program's environment, set once KWin was up. Without
    // DISPLAY the client cannot end up on an X server instead.
    clients_.push_back(launch(full, {"QT_QPA_PLATFORM=wayland", "DISPLAY="}));
    // The reference stays valid when more clients are added, since the vector holds pointers to
    // them. It ends with the session.
    return *clients_.back();
}

KWinChild& KWinSession::qtClient(const std::string& title, const std::string& appId, int width,
                                 int height, int minWidth, int minHeight, bool maximized) {
    return spawn({VESK_KWIN_TEST_CLIENT, title, appId, std::to_string(width),
                  std::to_string(height), std::to_string(minWidth), std::to_string(minHeight),
                  maximized ? "maximized" : "normal"});
}

KWinChild& KWinSession::xClient(const std::vector<std::string>& command) {
    std::vector<std::string> full = command;
    if (full.front().find('/') == std::string::npos) {
        full.front() = which(full.front());
    }
    // The reverse of spawn(): the X display is given and the Wayland one removed. xDisplay_ is
    // filled only in a session made with xwayland.
    clients_.push_back(launch(full, {"DISPLAY=" + xDisplay_, "WAYLAND_DISPLAY="}));
    return *clients_.back();
}

// Gives everything the child has written so far, both streams together, read anew from its log. A
// pid without a log gives an empty string.
std::string KWinSession::output(const KWinChild& child) const {
    auto it = logs_.find(child.pid());
    if (it == logs_.end()) {
        return {};
    }
    std::ifstream in(it->second);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string KWinSession::kwinWindowTitles() const {
    // KWin's window runner lists every window KWin manages, by caption: what KWin itself has,
    // whatever the script reported.
    QDBusConnection bus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + QString::fromStdString((directory_ / "bus").string()),
        QStringLiteral("vesk-test-runner"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/WindowsRunner"),
        QStringLiteral("org.kde.krunner1"), QStringLiteral("Match"));
    call.setArguments({QStringLiteral("window")});
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    QDBusConnection::disconnectFromBus(QStringLiteral("vesk-test-runner"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // Failures come back as text because the result goes into a diagnostic report, which
        // should not be lost over them.
        return "(no answer: " + reply.errorMessage().toStdString() + ")";
    }
    // a(sssida{sv}): id, caption, icon, type, relevance, properties.
    std::string titles;
    const QDBusArgument matches = reply.arguments().front().value<QDBusArgument>();
    matches.beginArray();
    while (!matches.atEnd()) {
        QString id;
        QString caption;
        QString icon;
        int type = 0;
        double relevance = 0;
        QVariantMap properties;
        matches.beginStructure();
        // The order of these reads must follow the signature above, since a D-Bus structure is
        // read field by field.
        matches >> id >> caption >> icon >> type >> relevance >> properties;
        matches.endStructure();
        titles += " \"" + caption.toStdString() + "\"";
    }
    matches.endArray();
    return titles.empty() ? " none" : titles;
}

// Gathers what helps to explain a failed test: KWin's window list, then for each launched program
// whether it still runs and the last `lines` lines of its log.
std::string KWinSession::logTails(std::size_t lines) const {
    std::string text = "KWin's own window list:" + kwinWindowTitles() + "\n";
    for (const auto& [pid, log] : logs_) {
        std::ifstream in(log);
        std::vector<std::string> kept;
        for (std::string line; std::getline(in, line);) {
            kept.push_back(std::move(line));
            if (kept.size() > lines) {
                // Drops the oldest line beyond the limit: with `lines` 2, a log of a, b, c leaves
                // b and c.
                kept.erase(kept.begin());
            }
        }
        // A zombie or a missing entry: it ended (a crash or an exit), not a hang.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string statLine;
        std::getline(stat, statLine);
        const std::size_t close = statLine.rfind(')');
        // The state letter stands two characters behind the parenthesis, so the line must be at
        // least close + 3 long before it is read.
        const bool ended = close == std::string::npos || statLine.size() < close + 3 ||
                           statLine[close + 2] == 'Z' || statLine[close + 2] == 'X';
        std::error_code unreadable;
        const fs::path program =
            fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", unreadable);
        text += "--- " + log.string() + " (pid " + std::to_string(pid) +
                (ended ? ", ended" : ", running " + program.filename().string()) + ")\n";
        for (const std::string& line : kept) {
            text += line + "\n";
        }
    }
    return text;
}

KWinChild& KWinSession::terminal() {
    return spawn({"weston-terminal"});
}

#ifdef VESK_KWIN_FAKE_INPUT
// True only if the tool ended by itself within five seconds with status 0. The tool is not kept
// among the clients: on a timeout its destructor stops it on the way out.
bool KWinSession::press(const std::vector<std::string>& steps) {
    std::vector<std::string> command{VESK_KWIN_FAKE_INPUT};
    command.insert(command.end(), steps.begin(), steps.end());
    std::unique_ptr<KWinChild> tool = launch(command, {"DISPLAY="});
    if (!waitFor([&] { return !tool->running(); }, std::chrono::seconds(5))) {
        return false;
    }
    return tool->exitedCleanly();
}
#endif

void KWinSession::pause(bool paused) {
    // KWin alone is halted, not its group. A session destroyed while paused still ends, because
    // stop() continues the process first.
    if (kwin_) {
        ::kill(kwin_->pid(), paused ? SIGSTOP : SIGCONT);
    }
}

} // namespace vesk::test
