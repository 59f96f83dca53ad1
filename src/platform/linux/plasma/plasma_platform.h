// PlasmaPlatform: every seam service in a KDE Plasma Wayland session, in one owner: the KWin
// backend with this folder's Qt UI, dispatch, log and preferences.
#pragma once

#include "platform/input_services.h"
#include "platform/kwin/kwin_backend.h"
#include "platform/linux/json_defaults.h"
#include "platform/linux/plasma/kwin_ui_desktop.h"
#include "platform/linux/plasma/own_window_placement.h"
#include "platform/linux/qt/qt_dispatch.h"
#include "platform/linux/qt/qt_ui.h"
#include "platform/linux/stderr_log.h"
#include "platform/platform.h"

#include <memory>
#include <optional>
#include <string>

namespace vesk::plasma {

/// Made on the main thread after the QApplication, which must run Qt's Wayland platform plugin
/// on KWin's socket. Components that hold its `platform()` must be gone before `close()` or its
/// end.
class PlasmaPlatform {
public:
    /// Starts the KWin backend (the script loaded and reporting, the shortcut service and the
    /// Meta tap taken), waiting at most `timeout` seconds for KWin. Null, with error saying why,
    /// when KWin does not answer, an instance already runs in this session or there is no
    /// runtime directory.
    static std::unique_ptr<PlasmaPlatform> open(double timeout, std::string& error);
    ~PlasmaPlatform();

    Platform platform();
    InputServices input() { return backend_->input(); }
    qt::QtDispatch& dispatch() { return dispatch_; }
    qt::QtUi& ui() { return *ui_; }
    kwin::KWinBackend& backend() { return *backend_; }

    /// Ends the KWin side in order (the placements, then the backend: the Meta binding given
    /// back, the shortcuts let go) once nothing uses the platform any more; the UI is unusable
    /// after it.
    void close();

private:
    PlasmaPlatform() = default;

    qt::QtDispatch dispatch_;
    StderrLog log_;
    std::optional<JsonDefaults> defaults_;
    std::unique_ptr<kwin::KWinBackend> backend_;
    std::unique_ptr<KWinUiDesktop> uiDesktop_;
    std::unique_ptr<qt::QtUi> ui_;
    std::unique_ptr<OwnWindowPlacement> placement_;
};

/// `vesk --unpark` in a KWin session: the windows a dead instance left parked come back and the
/// Meta tap gets its previous binding. Needs a QCoreApplication. The exit status.
int unparkOnKWin(double timeout);

} // namespace vesk::plasma
