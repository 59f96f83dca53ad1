// The session's kind, from the environment and the owner of the Wayland socket.
#include "platform/kwin/session_choice.h"

#include <cstdlib>
#include <fstream>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::kwin {

namespace {

// Gathers what the environment and the Wayland socket tell about the session, then turns those
// facts into a backend or an explanation of why there is none. currentSession does the looking up
// and asks for the compositor only when something points to Wayland; chooseBackend works from the
// facts alone. Wayland is judged before DISPLAY, which Xwayland sets too. Unset and empty
// variables count as the same.
constexpr const char* supported =
    "Vesk runs in an X11 session or in KDE Plasma's Wayland session (KWin)";

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

/// Plasma starts KWin through kwin_wayland_wrapper, which holds the socket; the kernel
/// truncates process names to 15 characters.
bool isKWin(const std::string& program) {
    // A prefix match, because the wrapper's name arrives cut to "kwin_wayland_wr"; "kwin_x11" does
    // not match.
    return program.rfind("kwin_wayland", 0) == 0;
}

bool containsWord(const std::string& list, const std::string& word) {
    std::size_t start = 0;
    // Whole words are compared: in "a:KDE" the first pass tests "a", start moves to 2 and the
    // second tests "KDE". Start may equal the size, which tests the empty word after a trailing
    // colon.
    while (start <= list.size()) {
        const std::size_t end = list.find(':', start);
        if (list.substr(start, end == std::string::npos ? std::string::npos : end - start) ==
            word) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

BackendChoice chooseBackend(const SessionFacts& session) {
    const bool wayland = !session.waylandDisplay.empty() || session.sessionType == "wayland";
    // The desktop's name counts only while the compositor is unknown; a known one other than KWin
    // leads to the error even if the desktop says KDE.
    if (wayland) {
        // Plasma's Wayland session has no compositor but KWin.
        if (isKWin(session.compositor) ||
            (session.compositor.empty() && containsWord(session.currentDesktop, "KDE"))) {
            return {Backend::kwin, {}};
        }
        const std::string which = session.compositor.empty()
                                      ? "an unknown compositor"
                                      : "the compositor " + session.compositor;
        // Xwayland's DISPLAY reaches only X clients: the X11 backend would miss the rest.
        return {std::nullopt, std::string(supported) + "; this is a Wayland session of " + which +
                                  ", where another program cannot place windows"};
    }
    if (!session.display.empty() || session.sessionType == "x11") {
        return {Backend::x11, {}};
    }
    return {std::nullopt, std::string(supported) +
                              "; no session was found (neither WAYLAND_DISPLAY nor "
                              "DISPLAY is set)"};
}

std::string waylandCompositor(const std::string& socket) {
    std::string path = socket;
    if (path.empty()) {
        return {};
    }
    if (path.front() != '/') {
        const std::string runtime = variable("XDG_RUNTIME_DIR");
        if (runtime.empty()) {
            return {};
        }
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused too: copy writes no terminator, so one zero
    // byte of the cleared address must remain after it.
    if (path.size() >= sizeof address.sun_path) {
        return {};
    }
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    std::string result;
    ucred peer{};
    socklen_t length = sizeof peer;
    // Connecting is enough for the kernel to report the peer's credentials; no Wayland message is
    // sent. A pid of 0 stands for a process outside this pid namespace, which has no entry to read
    // under /proc.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0) {
        std::ifstream comm("/proc/" + std::to_string(peer.pid) + "/comm");
        std::getline(comm, result);
    }
    ::close(fd);
    return result;
}

SessionFacts currentSession() {
    SessionFacts facts;
    facts.sessionType = variable("XDG_SESSION_TYPE");
    facts.waylandDisplay = variable("WAYLAND_DISPLAY");
    facts.display = variable("DISPLAY");
    facts.currentDesktop = variable("XDG_CURRENT_DESKTOP");
    if (!facts.waylandDisplay.empty() || facts.sessionType == "wayland") {
        // When only the session type says Wayland, the customary first socket name is tried.
        facts.compositor =
            waylandCompositor(facts.waylandDisplay.empty() ? "wayland-0" : facts.waylandDisplay);
    }
    return facts;
}

} // namespace vesk::kwin
