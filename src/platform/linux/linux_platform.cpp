// Assembling the X11 and Qt services.
#include "platform/linux/linux_platform.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

namespace vesk {

std::unique_ptr<LinuxPlatform> LinuxPlatform::open(const Options& options) {
    // Panels are Qt windows: without a GUI application there is nothing to make them with.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    auto session = x11::Session::open(options.display);
    if (!session) {
        return nullptr;
    }
    session->adoptParks();
    session->tracker().start();
    std::string defaults =
        options.defaultsPath.empty() ? JsonDefaults::standardPath() : options.defaultsPath;
    return std::unique_ptr<LinuxPlatform>(new LinuxPlatform(std::move(session), defaults));
}

LinuxPlatform::LinuxPlatform(std::unique_ptr<x11::Session> session, const std::string& defaultsPath)
    : session_(std::move(session))
    , defaults_(defaultsPath, log_, dispatch_.date())
    , uiDesktop_(*session_)
    , ui_(dispatch_, uiDesktop_)
    , windowSystem_(*session_)
    , spaces_(*session_)
    , workspace_(*session_)
    , screens_(*session_)
    , input_(session_->connection(), dispatch_, &LinuxPlatform::pointerOverOwnWindow)
    , pump_(
          session_->connection(), [this](const void* event) { handle(event); },
          [this] {
              session_->tracker().drained();
              retryTracker();
          }) {
    // Flushing the writer means the server has processed its writes: quitting right after it
    // must not lose the moves that bring parked windows back.
    dispatch_.setQueueBarrier([this] { session_->flushWrites(); });
    restacked_ = session_->tracker().topLevelRestacked.connect(
        [this](xcb_window_t window) { ui_.windowRestacked(window); });
    // Events that arrived while the first inventory was taken are already in xcb's queue.
    pump_.drain();
}

LinuxPlatform::~LinuxPlatform() {
    trackerRetry_.cancel();
}

bool LinuxPlatform::pointerOverOwnWindow() {
    // Qt knows where its windows are; a panel that lets clicks through does not count.
    QWindow* window = QGuiApplication::topLevelAt(QCursor::pos());
    return window != nullptr && !window->flags().testFlag(Qt::WindowTransparentForInput);
}

void LinuxPlatform::handle(const void* event) {
    const auto* e = static_cast<const xcb_generic_event_t*>(event);
    if (input_.handle(e)) {
        return;
    }
    session_->tracker().handle(e);
}

void LinuxPlatform::retryTracker() {
    // The event that announced the change has been used up: without a retry, a client or an
    // active-window change read while the server was too slow would never be reported.
    if (!session_->tracker().retryOwed() || trackerRetry_.isPending()) {
        return;
    }
    trackerRetry_ = dispatch_.after(trackerRetryDelay, [this] {
        session_->tracker().retry();
        retryTracker();
    });
}

Platform LinuxPlatform::platform() {
    return Platform{windowSystem_, spaces_, workspace_, screens_, dispatch_, log_, defaults_, ui_};
}

} // namespace vesk
