// SessionBackend: which backend this process's session takes and the key of its instance
// files, decided from the environment before any toolkit starts (the command asks too).
#pragma once

#include <optional>
#include <string>

namespace vesk {

enum class SessionBackend { x11, kwin };

struct SessionKind {
    /// None when the session is one this build cannot manage.
    std::optional<SessionBackend> backend;
    /// The file-name part of the instance's lock and socket: the X display's, or on KWin the
    /// Wayland socket's (Plasma's session has an Xwayland DISPLAY too, which is not the session).
    std::string instanceKey;
    /// Why there is no backend.
    std::string error;
};

/// An X11 session takes the X11 backend; with the KWin backend built, a Wayland session whose
/// compositor is KWin takes that one and any other Wayland session is an error naming what is
/// supported. A build without it takes DISPLAY alone.
SessionKind currentSessionKind();

} // namespace vesk
