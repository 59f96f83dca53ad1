// XSession: a private X server (Xvfb on a free display), optionally fluxbox, and client
// processes, all stopped when the session ends, whatever the test did.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vesk::test {

class XProbe;

/// A child process in its own process group, with a pipe to its standard input and one from
/// its standard output.
class Child {
public:
    Child(pid_t pid, int in, int out);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    /// The next line of output (without the line break); empty when none comes in time.
    std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Sends a command line; returns the child's answer line.
    std::string command(const std::string& line);
    /// Stops the whole process group: SIGTERM, then SIGKILL when it does not end within grace.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(1));
    bool running();

private:
    pid_t pid_;
    int in_;
    int out_;
    std::string buffer_;
    bool stopped_ = false;
};

/// Waits for condition, checking every few milliseconds, until it holds or timeout passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

class XSession {
public:
    enum class WindowManager {
        none,
        fluxbox,
        openbox,
        icewm,
        xfwm4,
        kwin,
        mutter,
        marco,
        muffin,
        i3
    };

    /// Starts Xvfb with one 1440 × 900 screen and, when asked, a window manager with four
    /// desktops (each in its own home, with its default settings; i3 without a bar or key
    /// bindings, for the peer benchmark only); returns once both answer. When
    /// they do not, the session has no display and error() says why.
    explicit XSession(WindowManager wm);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ready() const { return !display_.empty(); }
    /// The first thing that went wrong; empty when nothing did.
    const std::string& error() const { return error_; }
    /// ":N", never the caller's DISPLAY.
    const std::string& display() const { return display_; }
    WindowManager windowManager() const { return wm_; }
    bool managed() const { return wm_ != WindowManager::none; }

    /// Starts program with arguments on this display; the child ends with the session.
    Child& spawn(const std::vector<std::string>& command);
    /// A new window manager of the same kind while clients run: the running one killed and
    /// started again, or (replace) a second one started with --replace, which takes the screen
    /// over and makes the first one exit. Returns once the new one frames a window mapped now
    /// (whether or not it announces itself); false with an error when it does not.
    bool restartWindowManager(bool replace);
    /// Ends the X server (and with it every client's connection).
    void stopServer();
    /// Runs a command-line tool on this display to its end; true when it exits with 0.
    bool run(const std::vector<std::string>& command);

    /// The test client (vesk_test_client) with arguments; its first line is its window id
    /// (0 when it did not start).
    struct Client {
        Child* process = nullptr;
        std::uint32_t window = 0;
    };
    Client client(const std::vector<std::string>& arguments);

private:
    /// Waits until the window manager takes on a window mapped now.
    static bool takesWindowsOn(XProbe& probe, WindowManager wm);
    /// The command that runs the window manager, with its configuration written to home.
    std::vector<std::string> windowManagerCommand(const std::string& home);
    void fail(const std::string& message);
    std::vector<std::string> environment() const;
    /// Starts command in a process group of its own, with in and out as its standard input
    /// and output and keep left open across exec; deathSignal reaches it if this process
    /// dies without stopping it.
    pid_t start(const std::vector<std::string>& command, int in, int out, int keep,
                int deathSignal = SIGTERM);

    WindowManager wm_;
    std::string directory_;
    std::string display_;
    std::string error_;
    std::vector<std::unique_ptr<Child>> children_;
    std::unique_ptr<Child> server_;
    std::unique_ptr<Child> manager_;
    /// Window managers replaced while the session ran, stopped with it.
    std::vector<std::unique_ptr<Child>> replaced_;
};

/// "none", "fluxbox", "openbox", "icewm", "xfwm4", "kwin", "mutter", "marco", "muffin" or "i3".
const char* nameOf(XSession::WindowManager wm);

/// Every window manager the backend is tested with, and none.
inline constexpr XSession::WindowManager allWindowManagers[] = {
    XSession::WindowManager::none, XSession::WindowManager::fluxbox,
    XSession::WindowManager::openbox, XSession::WindowManager::icewm,
    XSession::WindowManager::xfwm4};

/// The window managers of the big desktops: KDE Plasma's, GNOME's, MATE's and Cinnamon's, run
/// bare (no panels, no session).
inline constexpr XSession::WindowManager desktopWindowManagers[] = {
    XSession::WindowManager::kwin, XSession::WindowManager::mutter, XSession::WindowManager::marco,
    XSession::WindowManager::muffin};

/// Window managers that keep part of every window on screen however a client asks to move it
/// (openbox a tenth of it, icewm all of it, xfwm4 its title bar, mutter, marco and muffin all
/// of it within the screen): parked windows are iconified instead.
inline bool keepsWindowsOnScreen(XSession::WindowManager wm) {
    return wm == XSession::WindowManager::openbox || wm == XSession::WindowManager::icewm ||
           wm == XSession::WindowManager::xfwm4 || wm == XSession::WindowManager::mutter ||
           wm == XSession::WindowManager::marco || wm == XSession::WindowManager::muffin;
}

/// Window managers that keep an iconified window mapped (their compositor paints nothing of
/// it): iconic is then the proof that it is hidden, not unmapped.
inline bool keepsIconifiedWindowsMapped(XSession::WindowManager wm) {
    return wm == XSession::WindowManager::mutter || wm == XSession::WindowManager::muffin;
}

/// Window managers that hold xterm and xclock to their size increments, a little below the size
/// asked for (fluxbox and xfwm4 give the size asked for).
inline bool keepsSizeIncrements(XSession::WindowManager wm) {
    return wm == XSession::WindowManager::openbox || wm == XSession::WindowManager::icewm ||
           wm == XSession::WindowManager::kwin || wm == XSession::WindowManager::mutter ||
           wm == XSession::WindowManager::marco || wm == XSession::WindowManager::muffin;
}

/// Names the window manager in test listings instead of a byte dump.
inline void PrintTo(XSession::WindowManager wm, std::ostream* out) {
    *out << nameOf(wm);
}

} // namespace vesk::test
