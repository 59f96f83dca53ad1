// Assembling the KWin services with the Qt UI.
#include "platform/linux/plasma/plasma_platform.h"

#include "platform/kwin/kwin_unpark.h"

#include <iostream>

namespace vesk::plasma {

// Builds the KWin desktop so that each part finds what it refers to: the backend first, then the
// UI over its windows, then the placer the UI calls. close() undoes this from the placer back to
// the backend. The clean-up after an ended instance needs none of these objects, only the options
// and a dispatch of its own.
std::unique_ptr<PlasmaPlatform> PlasmaPlatform::open(double timeout, std::string& error) {
    std::optional<kwin::KWinBackendOptions> options = kwin::KWinBackendOptions::standard();
    if (!options) {
        error = "no runtime directory for the KWin script";
        return nullptr;
    }
    std::unique_ptr<PlasmaPlatform> platform(new PlasmaPlatform());
    platform->defaults_.emplace(JsonDefaults::standardPath(), platform->log_,
                                platform->dispatch_.date());
    platform->backend_ =
        kwin::KWinBackend::open(platform->dispatch_, std::move(*options), timeout, error);
    if (!platform->backend_) {
        return nullptr;
    }
    kwin::KWinWindowSystem& windows = platform->backend_->windows();
    platform->uiDesktop_ =
        std::make_unique<KWinUiDesktop>(windows, platform->backend_->workspace());
    platform->ui_ = std::make_unique<qt::QtUi>(platform->dispatch_, *platform->uiDesktop_);
    platform->placement_ = std::make_unique<OwnWindowPlacement>(platform->dispatch_, windows);
    platform->ui_->setPlacer(platform->placement_.get());
    return platform;
}

PlasmaPlatform::~PlasmaPlatform() {
    close();
}

// Runs from the destructor too, also after an open() that failed before ui_ was made; a second
// call finds nothing left to end.
void PlasmaPlatform::close() {
    if (ui_) {
        ui_->setPlacer(nullptr);
    }
    // Its destructor waits for a running placement, which still uses the backend's windows.
    placement_.reset();
    backend_.reset();
}

// Valid only between a successful open() and close(), since it dereferences backend_.
Platform PlasmaPlatform::platform() {
    return backend_->platform(dispatch_, log_, *defaults_, *ui_);
}

int unparkOnKWin(double timeout) {
    const std::optional<kwin::KWinBackendOptions> options = kwin::KWinBackendOptions::standard();
    if (!options) {
        std::cerr << "vesk: no runtime directory\n";
        return 1;
    }
    qt::QtDispatch dispatch;
    std::string error;
    const std::optional<int> count = kwin::unparkLeftovers(
        dispatch, options->windows.scriptFile, options->windows.marksFile, timeout, error);
    // Done before count is checked, so a failed unpark does not skip it.
    if (options->taps) {
        kwin::KWinInput::restoreModifierTaps(*options->taps);
    }
    // A count of 0 is still success; only an empty optional means failure.
    if (!count) {
        std::cerr << "vesk: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace vesk::plasma
