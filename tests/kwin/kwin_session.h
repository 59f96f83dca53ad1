// KWinSession: a private session bus and a headless kwin_wayland on it (virtual output,
// 1440 × 900), and client processes, all stopped when the session ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vesk::test {

/// A child process in its own process group with a pipe to its standard input.
class KWinChild {
public:
    KWinChild(pid_t pid, int in);
    ~KWinChild();
    KWinChild(const KWinChild&) = delete;
    KWinChild& operator=(const KWinChild&) = delete;

    pid_t pid() const { return pid_; }
    /// Sends one line to its standard input.
    void tell(const std::string& line);
    /// SIGKILL, as a crash ends it; returns once it is gone.
    void kill();
    /// SIGTERM to the group, SIGKILL when it has not ended within grace.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(1));
    bool running();
    /// Ended by itself with status 0 (known once `running` saw it end).
    bool exitedCleanly() const { return cleanExit_; }

private:
    pid_t pid_;
    int in_;
    bool stopped_ = false;
    bool cleanExit_ = false;
};

/// How long a client may take to show its first window: on a machine where none ran before,
/// the first ones build the font caches.
inline constexpr std::chrono::seconds clientStart{30};

/// Checks condition every few milliseconds until it holds or timeout passes.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

class KWinSession {
public:
    /// Starts the bus and KWin (with Xwayland when asked), and points this process's session
    /// bus, runtime directory and Wayland display at them. When either does not come up,
    /// `error()` says why.
    struct Options {
        bool xwayland = false;
        int outputs = 1;
        int desktops = 1;
    };
    KWinSession()
        : KWinSession(Options{}) {}
    explicit KWinSession(Options options);
    ~KWinSession();
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    /// True when the failure is this machine's (no kwin_wayland, no dbus-daemon), not KWin's.
    bool unavailable() const { return unavailable_; }

    const std::filesystem::path& directory() const { return directory_; }
    /// XDG_RUNTIME_DIR of the session (on a tmpfs where there is one, as in a real session).
    const std::filesystem::path& runtime() const { return runtime_; }
    const std::string& socket() const { return socket_; }
    pid_t kwinPid() const { return kwin_ ? kwin_->pid() : 0; }
    /// Xwayland's display (":N"); empty without Xwayland.
    const std::string& xDisplay() const { return xDisplay_; }

    /// A Wayland client of this KWin; ends with the session.
    KWinChild& spawn(const std::vector<std::string>& command);
    /// The Qt test client: a window titled `title` with app id `appId`, of the given size
    /// (and minimum size when given), maximized when asked. Reads "title TEXT" and "quit" on
    /// its standard input.
    KWinChild& qtClient(const std::string& title, const std::string& appId, int width, int height,
                        int minWidth = 0, int minHeight = 0, bool maximized = false);
    /// What a client wrote to its standard output and error so far.
    std::string output(const KWinChild& child) const;
    /// The last lines of KWin's log and of every client's, each under its file's name: what a
    /// failure message shows when a window does not come.
    std::string logTails(std::size_t lines = 15) const;
    /// The captions of every window KWin manages, asked of KWin itself (not of the script).
    std::string kwinWindowTitles() const;
    /// weston-terminal.
    KWinChild& terminal();
    /// An X client on Xwayland.
    KWinChild& xClient(const std::vector<std::string>& command);

    /// Real input into KWin, in order: "+N" presses the key of evdev code N, "-N" releases it,
    /// "@DX,DY" moves the pointer.
    /// True once they all went in. (The tests' build only: it needs the fake-input tool.)
    bool press(const std::vector<std::string>& steps);

    /// Stops or continues KWin (SIGSTOP / SIGCONT): a compositor that does not answer.
    void pause(bool paused);

private:
    std::unique_ptr<KWinChild> launch(const std::vector<std::string>& command,
                                      const std::vector<std::string>& environment);
    /// The display KWin started Xwayland on (its child's first argument); empty if none.
    std::string findXwayland() const;

    std::filesystem::path directory_;
    std::filesystem::path runtime_;
    std::string socket_;
    std::string xDisplay_;
    std::string error_;
    bool unavailable_ = false;
    std::unique_ptr<KWinChild> bus_;
    std::unique_ptr<KWinChild> kwin_;
    std::vector<std::unique_ptr<KWinChild>> clients_;
    std::map<pid_t, std::filesystem::path> logs_;
    int launched_ = 0;
};

} // namespace vesk::test
