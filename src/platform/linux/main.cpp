// vesk-program: the program's entry on Linux, which the vesk command becomes by exec for
// everything but --help, --version, usage errors and URLs a running instance takes. The
// instance and the URL hand-off are settled before any toolkit starts.
#include "app/entry.h"
#include "platform/linux/command_line.h"
#include "platform/linux/instance/display_key.h"
#include "platform/linux/instance/hand_off.h"
#include "platform/linux/instance/runtime_directory.h"
#include "platform/linux/instance/url_socket.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/settings/qt_settings_window.h"
#include "platform/linux/shell/linux_process_info.h"
#include "platform/linux/shell/lock_instances.h"
#include "platform/linux/shell/qt_application.h"
#include "platform/linux/shell/qt_signals.h"
#include "platform/linux/shell/qt_url_loader.h"
#include "platform/linux/shell/socket_url_events.h"
#include "platform/linux/shell/systemd_service_manager.h"
#include "platform/linux/tray/qt_status_bar.h"
#include "platform/linux/x11/unpark.h"

#include <QApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>
#include <xcb/xcb.h>

namespace vesk {
namespace {

/// An earlier instance gets this many steps of this length to quit (or, for a URL, to start
/// listening) before this process gives up.
constexpr int waitSteps = 15;
constexpr auto waitStep = std::chrono::milliseconds(200);

void pause() {
    std::this_thread::sleep_for(waitStep);
}

/// The lock and socket of this user's instance on DISPLAY; none (after saying why on standard
/// error) when there is no display or no safe runtime directory.
std::optional<instance::InstancePaths> instanceFiles() {
    const char* display = std::getenv("DISPLAY");
    const std::string key = instance::displayKey(display != nullptr ? display : "");
    if (key.empty()) {
        std::cerr << "vesk: DISPLAY names no X display\n";
        return std::nullopt;
    }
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

/// Runs the instance: holds the lock for the process's life, takes URL commands from the
/// socket and ends in order on SIGTERM and SIGINT.
int runInstance(int argc, char** argv, const instance::InstancePaths& files,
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

    // Without a server the toolkit would abort; say so instead.
    if (!displayAnswers()) {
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
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    // The platform's points are X pixels.
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vesk"));
    QApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    auto backend = LinuxPlatform::open({});
    if (!backend) {
        std::cerr << "vesk: the X display does not answer\n";
        return 1;
    }
    // The shell's services on this desktop, owned here so that they outlive the delegate that
    // runProcess makes and ends.
    Platform platform = backend->platform();
    LockInstances instances(files.lock, std::move(lock));
    SocketUrlEvents urlEvents(backend->dispatch(), files.socket, ::getuid());
    if (!urlEvents.listening()) {
        std::cerr << "vesk: cannot listen at " << files.socket << "\n";
    }
    if (url) {
        urlEvents.post(*url);
    }
    QtUrlLoader urlLoader;
    LinuxProcessInfo processInfo(VESK_VERSION);
    SystemdServiceManager serviceManager({"/usr/bin/systemctl", std::getenv("DISPLAY"),
                                          SystemdServiceManager::standardEnvironmentFile()});
    QtApplication app;
    QtSignals signals;
    qt::QtStatusBar statusBar({backend->ui(), platform.screens, platform.log});
    // The panel's quit button ends the program as a termination does: windows come back first.
    qt::QtSettingsWindow settingsWindow(backend->ui(), [&app] { app.terminate(); });
    const ShellPlatform shell{platform,  app,       statusBar,      settingsWindow,
                              urlEvents, urlLoader, serviceManager, processInfo,
                              instances, signals};
    runProcess(shell, backend->input());
    return app.exitStatus();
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
    if (command.kind == CommandLine::Kind::unpark) {
        // Run after the instance has ended (the unit's ExecStopPost): no lock, no toolkit.
        return vesk::x11::unpark("") ? 0 : 1;
    }
    const auto files = vesk::instanceFiles();
    if (!files) {
        return 1;
    }
    if (command.kind == CommandLine::Kind::run) {
        return vesk::runInstance(argc, argv, *files, std::nullopt, std::nullopt);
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
    return vesk::runInstance(argc, argv, *files, std::move(handOff.lock), command.url);
}
