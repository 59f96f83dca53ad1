// vesk-program: the program's entry on Linux, which the vesk command becomes by exec for
// everything but --help, --version, usage errors and URLs a running instance takes. The
// instance and the URL hand-off are settled before any toolkit starts.
#include "app/entry.h"
#include "platform/linux/command_line.h"
#include "platform/linux/instance/hand_off.h"
#include "platform/linux/instance/runtime_directory.h"
#include "platform/linux/instance/url_socket.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/session_backend.h"
#include "platform/linux/settings/qt_settings_window.h"
#include "platform/linux/settings/running_icon.h"
#include "platform/linux/shell/linux_process_info.h"
#include "platform/linux/shell/lock_instances.h"
#include "platform/linux/shell/qt_application.h"
#include "platform/linux/shell/qt_signals.h"
#include "platform/linux/shell/qt_url_loader.h"
#include "platform/linux/shell/socket_url_events.h"
#include "platform/linux/shell/systemd_service_manager.h"
#include "platform/linux/tray/qt_status_bar.h"
#include "platform/linux/x11/unpark.h"

#if VESK_WITH_KWIN
#include "platform/linux/plasma/plasma_platform.h"
#endif

#include <QApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>
#include <xcb/xcb.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace vesk {
namespace {

/// An earlier instance gets this many steps of this length to quit (or, for a URL, to start
/// listening) before this process gives up.
constexpr int waitSteps = 15;
constexpr auto waitStep = std::chrono::milliseconds(200);

void pause() {
    std::this_thread::sleep_for(waitStep);
}

/// How long KWin may take to answer the program's script (at start, and for --unpark).
constexpr double kwinTimeout = 1.0;

/// The lock and socket of this user's instance in the session (its X display, or on KWin its
/// Wayland socket); none (after saying why on standard error) when there is no safe runtime
/// directory.
std::optional<instance::InstancePaths> instanceFiles(const std::string& key) {
    const auto directory = instance::runtimeDirectory(std::getenv("XDG_RUNTIME_DIR"), ::getuid());
    if (!directory.usable()) {
        std::cerr << "vesk: no safe runtime directory: " << directory.problem << "\n";
        return std::nullopt;
    }
    if (directory.fallback) {
        // The toolkit then uses the same private directory instead of warning that none is set.
        ::setenv("XDG_RUNTIME_DIR", directory.base.c_str(), 1);
    }
    return instance::instancePaths(directory.path, key);
}

bool displayAnswers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

/// Ends the process at once, leaving the rest to the system: the X server and the session bus
/// drop what a client leaves behind.
[[noreturn]] void endProcess(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check the sanitized build makes at exit, which _exit skips.
    __lsan_do_leak_check();
#endif
    ::_exit(status);
}

/// What the shell runs on: the seam's services of the session's backend, the Qt UI its windows
/// use, the display its launch agent is for, and what ends the backend once the program has.
struct Desktop {
    Platform platform;
    InputServices input;
    qt::QtUi& ui;
    Dispatch& dispatch;
    std::string agentDisplay;
    std::function<void()> close;
};

/// The instance on the toolkit's application: the shell's services on this desktop, the
/// delegate that runProcess makes, and the end of the process.
[[noreturn]] void runShell(Desktop desktop, const instance::InstancePaths& files,
                           std::optional<instance::InstanceLock> lock,
                           const std::optional<std::string>& url) {
    // The shell's services on this desktop, owned here so that they outlive the delegate that
    // runProcess makes and ends.
    Platform& platform = desktop.platform;
    std::optional<LockInstances> instances(std::in_place, files.lock, std::move(lock));
    std::optional<SocketUrlEvents> urlEvents(std::in_place, desktop.dispatch, files.socket,
                                             ::getuid());
    if (!urlEvents->listening()) {
        std::cerr << "vesk: cannot listen at " << files.socket << "\n";
    }
    if (url) {
        urlEvents->post(*url);
    }
    QtUrlLoader urlLoader;
    LinuxProcessInfo processInfo(VESK_VERSION);
    SystemdServiceManager serviceManager({"/usr/bin/systemctl", desktop.agentDisplay,
                                          SystemdServiceManager::standardEnvironmentFile()});
    QtApplication app;
    QtSignals signals;
    qt::QtStatusBar statusBar({desktop.ui, platform.screens, platform.log});
    // The panel's quit button ends the program as a termination does: windows come back first.
    // Its application tiles show a running application's own icon where no entry names one.
    qt::QtSettingsWindow settingsWindow(
        desktop.ui, [&app] { app.terminate(); },
        qt::runningIcons(platform.workspace, desktop.ui.images()));
    const ShellPlatform shell{platform,   app,       statusBar,      settingsWindow,
                              *urlEvents, urlLoader, serviceManager, processInfo,
                              *instances, signals};
    runProcess(shell, desktop.input);
    // The program has ended in order: its windows are back and its groups saved. Only the
    // command socket (a sender would wait on it), the lock and what the backend gives back to
    // the desktop go before the process does. The rest's teardown waits for network lookups
    // nothing can cancel (the update check's host name, or its proxy from a PAC file through
    // libproxy): it held an end for as long.
    urlEvents.reset();
    instances.reset();
    if (desktop.close) {
        desktop.close();
    }
    endProcess(app.exitStatus());
}

[[noreturn]] void runOnX11(const instance::InstancePaths& files,
                           std::optional<instance::InstanceLock> lock,
                           const std::optional<std::string>& url) {
    auto backend = LinuxPlatform::open({});
    if (!backend) {
        std::cerr << "vesk: the X display does not answer\n";
        endProcess(1);
    }
    const char* display = std::getenv("DISPLAY");
    runShell({backend->platform(),
              backend->input(),
              backend->ui(),
              backend->dispatch(),
              display != nullptr ? display : "",
              {}},
             files, std::move(lock), url);
}

#if VESK_WITH_KWIN
/// In a KDE Plasma Wayland session: the KWin backend, which also tells a second instance of the
/// session (the script's bus name is taken).
[[noreturn]] void runOnKWin(const instance::InstancePaths& files,
                            std::optional<instance::InstanceLock> lock,
                            const std::optional<std::string>& url) {
    std::string error;
    auto backend = plasma::PlasmaPlatform::open(kwinTimeout, error);
    if (!backend) {
        std::cerr << "vesk: " << error << "\n";
        endProcess(1);
    }
    // The launch agent is DISPLAY's, as on X11: Plasma gives its Xwayland display to the
    // user's service manager, whose environment carries the Wayland socket too.
    const char* display = std::getenv("DISPLAY");
    runShell({backend->platform(), backend->input(), backend->ui(), backend->dispatch(),
              display != nullptr ? display : "", [&backend] { backend->close(); }},
             files, std::move(lock), url);
}
#endif

/// Runs the instance: holds the lock for the process's life, takes URL commands from the
/// socket and ends in order on SIGTERM and SIGINT. Once the toolkit runs, the process ends
/// here.
int runInstance(int argc, char** argv, SessionBackend session, const instance::InstancePaths& files,
                std::optional<instance::InstanceLock> lock, std::optional<std::string> url) {
    for (int step = 0; !lock; ++step) {
        lock = instance::InstanceLock::tryAcquire(files.lock);
        if (lock) {
            break;
        }
        if (step == waitSteps) {
            return 0; // another instance runs for this user and display
        }
        pause();
    }

    // Without a server the toolkit would abort; say so instead. (On KWin the backend's start is
    // the check.)
    if (session == SessionBackend::x11 && !displayAnswers()) {
        std::cerr << "vesk: cannot connect to the X display " << std::getenv("DISPLAY") << "\n";
        return 1;
    }
    // From the moment the socket shows, a SIGTERM must end the program in order, not by the
    // default action: held until the shell takes the signal (QtSignals unblocks it then on this
    // thread), and blocked before the toolkit starts threads, which inherit the mask, so that
    // none of them takes it.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    if (session == SessionBackend::x11) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 0);
        // The platform's points are X pixels.
        ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
    } else {
        // Scaling stays: KWin's coordinates, the platform's points, are Qt's logical pixels.
        ::setenv("QT_QPA_PLATFORM", "wayland", 0);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vesk"));
    QApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
#if VESK_WITH_KWIN
    if (session == SessionBackend::kwin) {
        runOnKWin(files, std::move(lock), url);
    }
#endif
    runOnX11(files, std::move(lock), url);
}

/// `vesk --unpark`, run after the instance has ended (the unit's ExecStopPost): no lock.
int unpark([[maybe_unused]] int argc, [[maybe_unused]] char** argv,
           [[maybe_unused]] SessionBackend session) {
#if VESK_WITH_KWIN
    if (session == SessionBackend::kwin) {
        // The bus and the script's timing need an application, not a GUI.
        QCoreApplication application(argc, argv);
        return plasma::unparkOnKWin(kwinTimeout);
    }
#endif
    return x11::unpark("") ? 0 : 1;
}

} // namespace
} // namespace vesk

int main(int argc, char** argv) {
    using vesk::CommandLine;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CommandLine command = vesk::parseCommandLine(arguments);
    if (const auto status = vesk::answerDirectly(command, VESK_VERSION)) {
        return *status;
    }
    const vesk::SessionKind session = vesk::currentSessionKind();
    if (!session.backend) {
        std::cerr << "vesk: " << session.error << "\n";
        return 1;
    }
    if (command.kind == CommandLine::Kind::unpark) {
        return vesk::unpark(argc, argv, *session.backend);
    }
    const auto files = vesk::instanceFiles(session.instanceKey);
    if (!files) {
        return 1;
    }
    if (command.kind == CommandLine::Kind::run) {
        return vesk::runInstance(argc, argv, *session.backend, *files, std::nullopt, std::nullopt);
    }
    auto handOff = vesk::instance::handOff(*files, command.url, vesk::waitSteps + 1, vesk::pause);
    if (handOff.handedOver) {
        return 0;
    }
    if (!handOff.lock) {
        std::cerr << "vesk: the running instance does not take commands\n";
        return 1;
    }
    // No instance runs: this process becomes it and runs the command once launched.
    return vesk::runInstance(argc, argv, *session.backend, *files, std::move(handOff.lock),
                             command.url);
}
