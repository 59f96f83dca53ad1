// Which backend a session takes: X11 in an X11 session, KWin in a Wayland session whose
// compositor is KWin, and otherwise an error that names what is supported. Plain POSIX, so
// that the command can decide before it loads the toolkit.
#pragma once

#include <optional>
#include <string>

namespace vesk::kwin {

enum class Backend { x11, kwin };

/// What the environment tells about the session.
struct SessionFacts {
    std::string sessionType;    ///< XDG_SESSION_TYPE
    std::string waylandDisplay; ///< WAYLAND_DISPLAY
    std::string display;        ///< DISPLAY
    std::string currentDesktop; ///< XDG_CURRENT_DESKTOP
    /// The program serving the Wayland socket ("kwin_wayland"); empty when unknown.
    std::string compositor;
};

struct BackendChoice {
    std::optional<Backend> backend;
    /// Why there is none: what was found and what is supported.
    std::string error;
};

BackendChoice chooseBackend(const SessionFacts& session);

/// The facts of this process's session; the compositor from the Wayland socket's owner.
SessionFacts currentSession();

/// The program name of the process serving a Wayland socket (a path, or a name under
/// XDG_RUNTIME_DIR); empty when it cannot be told.
std::string waylandCompositor(const std::string& socket);

} // namespace vesk::kwin
