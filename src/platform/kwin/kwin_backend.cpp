// Building the KWin services in the order they depend on each other.
#include "platform/kwin/kwin_backend.h"

namespace vesk::kwin {

// Builds the KWin services, starts them and hands them out as Platform and InputServices. open()
// constructs the backend, starts the window and key services, and creates the workspace last;
// platform() and input() then bundle the members.
std::optional<KWinBackendOptions> KWinBackendOptions::standard() {
    std::optional<KWinOptions> windows = KWinOptions::standard();
    if (!windows) {
        return std::nullopt;
    }
    return KWinBackendOptions{*windows, ModifierTapFiles::standard(), InputNames{}};
}

KWinBackend::KWinBackend(Dispatch& dispatch, KWinBackendOptions options)
    : windows_(dispatch, std::move(options.windows))
    , spaces_(windows_)
    , screens_(windows_)
    , keys_(dispatch, std::move(options.input)) {}

std::unique_ptr<KWinBackend> KWinBackend::open(Dispatch& dispatch, KWinBackendOptions options,
                                               double timeout, std::string& error) {
    // Copied first, because options is moved from on the next line.
    std::optional<ModifierTapFiles> taps = options.taps;
    std::unique_ptr<KWinBackend> backend(new KWinBackend(dispatch, std::move(options)));
    backend->windows_.setTimeout(timeout);
    // Stops at the first failure, so keys are not started when windows fail. Returning destroys
    // the half-started backend.
    if (!backend->windows_.start(error) || !backend->keys_.start(error)) {
        return nullptr;
    }
    // Without tap files this step is skipped and is no error.
    if (taps && !backend->keys_.startModifierTaps(*taps, error)) {
        return nullptr;
    }
    // Its first snapshot of the applications comes from the script's first report.
    backend->workspace_.emplace(backend->windows_);
    return backend;
}

// Dereferences workspace_, which open() fills as its last step, so call this only on a backend
// that open() returned.
Platform KWinBackend::platform(Dispatch& dispatch, Log& log, Defaults& defaults, UI& ui) {
    return Platform{windows_, spaces_, *workspace_, screens_, dispatch, log, defaults, ui};
}

InputServices KWinBackend::input() {
    // keys_ appears twice because it serves as both the event monitors and the hot-key service.
    return InputServices{taps_, keys_, keys_, multitouch_, actuators_, haptics_};
}

} // namespace vesk::kwin
