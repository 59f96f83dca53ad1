// The session's backend from the environment (and, with KWin built, the Wayland socket's owner).
#include "platform/linux/session_backend.h"

#include "platform/linux/instance/display_key.h"

#include <cstdlib>

#if VESK_WITH_KWIN
#include "platform/kwin/session_choice.h"
#endif

namespace vesk {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

SessionKind x11Session() {
    SessionKind kind;
    kind.instanceKey = instance::displayKey(variable("DISPLAY"));
    if (kind.instanceKey.empty()) {
        kind.error = "DISPLAY names no X display";
    } else {
        kind.backend = SessionBackend::x11;
    }
    return kind;
}

} // namespace

SessionKind currentSessionKind() {
#if VESK_WITH_KWIN
    const kwin::SessionFacts facts = kwin::currentSession();
    const kwin::BackendChoice choice = kwin::chooseBackend(facts);
    if (!choice.backend) {
        return {std::nullopt, {}, choice.error};
    }
    if (*choice.backend == kwin::Backend::kwin) {
        // The socket KWin serves when none is named is the one chooseBackend asked.
        const std::string socket =
            facts.waylandDisplay.empty() ? "wayland-0" : facts.waylandDisplay;
        return {SessionBackend::kwin, instance::waylandKey(socket), {}};
    }
#endif
    return x11Session();
}

} // namespace vesk
