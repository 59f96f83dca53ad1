// Starting and stopping a private X server, window manager and clients.
#include "linux/x_session.h"

#include "linux/x_probe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesk::test {

namespace {

using Clock = std::chrono::steady_clock;

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

std::string readAvailable(int fd, std::string& buffer, Clock::time_point deadline) {
    for (;;) {
        auto newline = buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            return line;
        }
        auto now = Clock::now();
        if (now >= deadline || fd < 0) {
            return {};
        }
        pollfd p{fd, POLLIN, 0};
        int ms =
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) +
            1;
        if (::poll(&p, 1, ms) <= 0) {
            continue;
        }
        char chunk[256];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return {};
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

} // namespace

void XSession::fail(const std::string& message) {
    if (error_.empty()) {
        error_ = message;
    }
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Child::Child(pid_t pid, int in, int out)
    : pid_(pid)
    , in_(in)
    , out_(out) {}

Child::~Child() {
    stop();
}

std::string Child::readLine(std::chrono::milliseconds timeout) {
    return readAvailable(out_, buffer_, Clock::now() + timeout);
}

std::string Child::command(const std::string& line) {
    std::string text = line + "\n";
    if (in_ < 0 || ::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return {};
    }
    return readLine();
}

bool Child::running() {
    if (stopped_) {
        return false;
    }
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        stopped_ = true;
    }
    return !stopped_;
}

void Child::stop(std::chrono::milliseconds grace) {
    closeFd(in_);
    closeFd(out_);
    if (stopped_) {
        return;
    }
    ::kill(-pid_, SIGTERM);
    if (!waitUntil([this] { return !running(); }, grace)) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        stopped_ = true;
    }
    // Whatever else the group started goes too.
    ::kill(-pid_, SIGKILL);
}

XSession::XSession(WindowManager wm)
    : wm_(wm) {
    char pattern[] = "/tmp/vesk-xsession-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        fail("no temporary directory");
        return;
    }
    directory_ = pattern;

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        fail("no pipe");
        return;
    }
    int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    std::string fd = std::to_string(pipeFds[1]);
    pid_t server = start(
        {"Xvfb", "-displayfd", fd, "-screen", "0", "1440x900x24", "-nolisten", "tcp", "-noreset"},
        devnull, devnull, pipeFds[1]);
    ::close(pipeFds[1]);
    ::close(devnull);
    server_ = std::make_unique<Child>(server, -1, pipeFds[0]);
    std::string number = server_->readLine(std::chrono::seconds(20));
    if (number.empty()) {
        fail("Xvfb did not start");
        return;
    }
    std::string display = ":" + number;

    if (wm != WindowManager::none) {
        // A home of its own: no first-run files in the caller's home.
        std::string home = directory_ + "/home";
        ::mkdir(home.c_str(), 0700);
        ::mkdir((directory_ + "/bin").c_str(), 0700);
        std::vector<std::string> command = windowManagerCommand(home);
        display_ = display; // environment() needs it
        int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        pid_t manager = start(command, null, null, -1, SIGKILL);
        ::close(null);
        manager_ = std::make_unique<Child>(manager, -1, -1);
        display_.clear();
        XProbe probe(display);
        // icewm's task bar comes up after the window manager: the work area (and with it
        // the screen's visible frame) changes then, so tests start once it is there.
        auto up = [&] {
            if (!probe.windowManagerRuns()) {
                return false;
            }
            // i3 makes workspaces as they are used.
            if (wm == WindowManager::i3) {
                return true;
            }
            if (probe.cardinal(probe.root(), "_NET_NUMBER_OF_DESKTOPS") != 4u) {
                return false;
            }
            auto area = probe.cardinals(probe.root(), "_NET_WORKAREA");
            return wm != WindowManager::icewm || (area.size() >= 4 && area[3] < 900);
        };
        if (!waitUntil(up, std::chrono::seconds(20)) || !takesWindowsOn(probe, wm)) {
            fail(std::string(nameOf(wm)) + " did not start");
            return;
        }
    }
    display_ = display;
}

bool XSession::takesWindowsOn(XProbe& probe, WindowManager wm) {
    // openbox proves itself before it listens: a window mapped in between is never managed.
    // A window that is taken on shows that it listens; it is gone again before any test.
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        // A desktop switch asked while muffin still plays the closing effect of a normal
        // window (some 0.3 s) crashes muffin, whoever asks it: its ready window is a utility
        // window, which closes without one.
        xcb_window_t w = probe.createWindow(Rect(0, 0, 10, 10), "ready",
                                            wm == WindowManager::muffin ? "UTILITY" : "");
        bool managed =
            waitUntil([&] { return probe.isManagedAndMapped(w); }, std::chrono::milliseconds(500));
        xcb_destroy_window(probe.raw(), w);
        auto listed = [&] {
            auto clients = probe.cardinals(probe.root(), "_NET_CLIENT_LIST");
            return std::find(clients.begin(), clients.end(), w) != clients.end();
        };
        if (managed) {
            return waitUntil([&] { return !listed(); });
        }
    }
    return false;
}

bool XSession::restartWindowManager(bool replace) {
    if (wm_ == WindowManager::none || !ready()) {
        return false;
    }
    std::vector<std::string> command = windowManagerCommand(directory_ + "/home");
    if (replace && std::find(command.begin(), command.end(), "--replace") == command.end()) {
        command.push_back("--replace");
    }
    if (!replace) {
        // Killed outright, as a crash would: a SIGTERM lets fluxbox begin to unmanage, and a
        // kill in the middle of that (a client out of the save-set, still in its frame) would
        // destroy the client with the frame.
        ::kill(-manager_->pid(), SIGKILL);
        manager_->stop(std::chrono::milliseconds(0));
    }
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t manager = start(command, null, null, -1, SIGKILL);
    ::close(null);
    replaced_.push_back(std::move(manager_));
    manager_ = std::make_unique<Child>(manager, -1, -1);
    // Framed, not announced: mutter started with --replace may never set
    // _NET_SUPPORTING_WM_CHECK.
    XProbe probe(display_);
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        xcb_window_t w = probe.createWindow(Rect(0, 0, 10, 10), "ready");
        bool framed = waitUntil(
            [&] {
                auto tree =
                    xcb_query_tree_reply(probe.raw(), xcb_query_tree(probe.raw(), w), nullptr);
                bool inFrame = tree && tree->parent != probe.root();
                std::free(tree);
                return inFrame && probe.viewable(w);
            },
            std::chrono::milliseconds(500));
        xcb_destroy_window(probe.raw(), w);
        xcb_flush(probe.raw());
        if (framed) {
            return true;
        }
    }
    fail(std::string(nameOf(wm_)) + " did not start again");
    return false;
}

const char* nameOf(XSession::WindowManager wm) {
    switch (wm) {
    case XSession::WindowManager::none:
        return "none";
    case XSession::WindowManager::fluxbox:
        return "fluxbox";
    case XSession::WindowManager::openbox:
        return "openbox";
    case XSession::WindowManager::icewm:
        return "icewm";
    case XSession::WindowManager::xfwm4:
        return "xfwm4";
    case XSession::WindowManager::kwin:
        return "kwin";
    case XSession::WindowManager::mutter:
        return "mutter";
    case XSession::WindowManager::marco:
        return "marco";
    case XSession::WindowManager::muffin:
        return "muffin";
    case XSession::WindowManager::i3:
        return "i3";
    }
    return "?";
}

namespace {

void writeDesktopSettings(const std::string& home) {
    std::string directory = home + "/.config";
    ::mkdir(directory.c_str(), 0700);
    directory += "/glib-2.0";
    ::mkdir(directory.c_str(), 0700);
    directory += "/settings";
    ::mkdir(directory.c_str(), 0700);
    writeFile(directory + "/keyfile", "[org/gnome/desktop/wm/preferences]\n"
                                      "num-workspaces=4\n"
                                      "[org/gnome/mutter]\n"
                                      "dynamic-workspaces=false\n"
                                      "[org/mate/marco/general]\n"
                                      "num-workspaces=4\n"
                                      "[org/cinnamon/desktop/wm/preferences]\n"
                                      "num-workspaces=4\n"
                                      "[org/cinnamon/muffin]\n"
                                      "dynamic-workspaces=false\n");
}

} // namespace

std::vector<std::string> XSession::windowManagerCommand(const std::string& home) {
    switch (wm_) {
    case WindowManager::fluxbox: {
        // No wallpaper helper: its error box would be a window of its own.
        std::string config = home + "/.fluxbox";
        std::string bin = directory_ + "/bin";
        ::mkdir(config.c_str(), 0700);
        writeFile(config + "/init", "session.screen0.workspaces: 4\n"
                                    "session.screen0.toolbar.visible: true\n"
                                    "session.screen0.workspaceNames: one,two,three,four,\n"
                                    "session.menuFile: " +
                                        config +
                                        "/menu\n"
                                        "session.keyFile: " +
                                        config +
                                        "/keys\n"
                                        "session.appsFile: " +
                                        config + "/apps\n");
        writeFile(config + "/menu", "");
        writeFile(config + "/keys", "");
        writeFile(config + "/apps", "");
        writeFile(bin + "/fbsetbg", "#!/bin/sh\nexit 0\n");
        ::chmod((bin + "/fbsetbg").c_str(), 0700);
        return {"fluxbox", "-rc", config + "/init"};
    }
    case WindowManager::i3: {
        // No bar, no bindings and no autostart: nothing but the tiling itself.
        std::string config = directory_ + "/i3-config";
        writeFile(config, "# i3 config file (v4)\nfocus_follows_mouse no\n");
        return {"i3", "-a", "-c", config};
    }
    case WindowManager::openbox:
        // The system's rc.xml: four desktops, no panel.
        return {"openbox", "--sm-disable"};
    case WindowManager::icewm:
        // With its task bar at the bottom, which takes 26 pixels off the work area.
        return {"icewm"};
    case WindowManager::xfwm4:
        // Its settings live in xfconfd, which needs a session bus; no compositor, so that
        // windows show as drawn.
        return {"dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"};
    case WindowManager::kwin:
        // kwin_x11 keeps its desktops in kwinrc and talks to the session bus.
        ::mkdir((home + "/.config").c_str(), 0700);
        writeFile(home + "/.config/kwinrc", "[Desktops]\nNumber=4\nRows=1\n");
        return {"dbus-run-session", "--", "kwin_x11", "--replace"};
    case WindowManager::mutter:
    case WindowManager::marco:
    case WindowManager::muffin:
        // Their settings are GSettings, read from the key file of this home (the session's
        // GSETTINGS_BACKEND): four fixed desktops instead of GNOME's dynamic ones.
        writeDesktopSettings(home);
        if (wm_ == WindowManager::mutter) {
            return {"dbus-run-session", "--", "mutter", "--x11", "--replace"};
        }
        return {"dbus-run-session", "--", wm_ == WindowManager::marco ? "marco" : "muffin",
                "--replace"};
    case WindowManager::none:
        break;
    }
    return {};
}

XSession::~XSession() {
    // Clients first, so that none outlives its server; then the window manager and server.
    for (auto& child : children_) {
        child->stop();
    }
    children_.clear();
    // Fluxbox can deadlock in its own SIGTERM handler; window managers leave nothing behind
    // (xfwm4's bus and settings daemon are in its process group), so they are killed outright.
    // The server gets SIGTERM, which removes its socket and lock file.
    if (manager_) {
        manager_->stop(std::chrono::milliseconds(0));
    }
    manager_.reset();
    for (auto& old : replaced_) {
        if (old) {
            old->stop(std::chrono::milliseconds(0));
        }
    }
    replaced_.clear();
    server_.reset();
    if (!directory_.empty()) {
        std::string command = "rm -rf '" + directory_ + "'";
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }
}

void XSession::stopServer() {
    if (server_) {
        server_->stop();
    }
}

std::vector<std::string> XSession::environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("HOME=", 0) == 0 ||
            entry.rfind("PATH=", 0) == 0 || entry.rfind("GSETTINGS_BACKEND=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + directory_ + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin"));
    env.push_back("HOME=" + directory_ + "/home");
    if (!display_.empty()) {
        env.push_back("DISPLAY=" + display_);
    }
    // No accessibility bus for GTK window managers (xfwm4): nothing here listens to it.
    env.push_back("NO_AT_BRIDGE=1");
    // GSettings from a key file in the session's home (mutter, marco, muffin), not dconf.
    env.push_back("GSETTINGS_BACKEND=keyfile");
    return env;
}

pid_t XSession::start(const std::vector<std::string>& command, int in, int out, int keep,
                      int deathSignal) {
    std::vector<std::string> env = environment();
    std::vector<char*> argv;
    for (const auto& a : command) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The child reports a failed exec through this pipe; a successful one closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(null);
        fail("no pipe");
        return -1;
    }
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec. The child dies with this process
        // even when it crashes, so that no server outlives a test.
        ::prctl(PR_SET_PDEATHSIG, deathSignal);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) {
            ::signal(signal, SIG_DFL);
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(null, 2);
        if (keep >= 0) {
            int flags = ::fcntl(keep, F_GETFD);
            ::fcntl(keep, F_SETFD, flags & ~FD_CLOEXEC);
        }
        ::execvpe(argv[0], argv.data(), envp.data());
        int error = errno;
        [[maybe_unused]] ssize_t ignored = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    ::close(null);
    if (pid < 0) {
        ::close(report[0]);
        fail("cannot fork");
        return -1;
    }
    int error = 0;
    ssize_t n = ::read(report[0], &error, sizeof error);
    ::close(report[0]);
    if (n == sizeof error) {
        ::waitpid(pid, nullptr, 0);
        fail("cannot start " + command[0] + ": " + std::strerror(error));
        return -1;
    }
    return pid;
}

Child& XSession::spawn(const std::vector<std::string>& command) {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    ::pipe2(input, O_CLOEXEC);
    ::pipe2(output, O_CLOEXEC);
    pid_t pid = start(command, input[0], output[1], -1);
    ::close(input[0]);
    ::close(output[1]);
    children_.push_back(std::make_unique<Child>(pid, input[1], output[0]));
    return *children_.back();
}

bool XSession::run(const std::vector<std::string>& command) {
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t pid = start(command, null, null, -1);
    ::close(null);
    if (pid <= 0) {
        return false;
    }
    int status = 0;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (Clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

XSession::Client XSession::client(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{VESK_TEST_CLIENT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Child& child = spawn(command);
    Client result;
    result.process = &child;
    std::string line = child.readLine();
    if (line.empty()) {
        fail("test client did not start");
        return result;
    }
    result.window = static_cast<std::uint32_t>(std::stoul(line, nullptr, 16));
    return result;
}

} // namespace vesk::test
