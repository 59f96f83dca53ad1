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
    auto desktop = x11::Desktop::open(options.display);
    if (!desktop) {
        return nullptr;
    }
    desktop->adoptParks();
    desktop->tracker().start();
    std::string defaults =
        options.defaultsPath.empty() ? JsonDefaults::standardPath() : options.defaultsPath;
    return std::unique_ptr<LinuxPlatform>(new LinuxPlatform(std::move(desktop), defaults));
}

LinuxPlatform::LinuxPlatform(std::unique_ptr<x11::Desktop> desktop, const std::string& defaultsPath)
    : desktop_(std::move(desktop))
    , defaults_(defaultsPath)
    , uiDesktop_(*desktop_)
    , ui_(dispatch_, uiDesktop_)
    , windowSystem_(*desktop_)
    , spaces_(*desktop_)
    , workspace_(*desktop_)
    , screens_(*desktop_)
    , input_(desktop_->connection(), dispatch_, &LinuxPlatform::pointerOverOwnWindow)
    , pump_(
          desktop_->connection(), [this](const void* event) { handle(event); },
          [this] {
              desktop_->tracker().drained();
              retryTracker();
          }) {
    // Flushing the writer means the server has processed its writes: quitting right after it
    // must not lose the moves that bring parked windows back.
    dispatch_.setQueueBarrier([this] { desktop_->flushWrites(); });
    restacked_ = desktop_->tracker().topLevelRestacked.connect(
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
    desktop_->tracker().handle(e);
}

void LinuxPlatform::retryTracker() {
    // The event that announced the change has been used up: without a retry, a client or an
    // active-window change read while the server was too slow would never be reported.
    if (!desktop_->tracker().retryOwed() || trackerRetry_.isPending()) {
        return;
    }
    trackerRetry_ = dispatch_.after(trackerRetryDelay, [this] {
        desktop_->tracker().retry();
        retryTracker();
    });
}

Platform LinuxPlatform::platform() {
    return Platform{windowSystem_, spaces_, workspace_, screens_, dispatch_, log_, defaults_, ui_};
}

} // namespace vesk
