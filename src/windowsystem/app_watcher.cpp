// The watched applications and windows, and the routing of window events to the callbacks.
#include "windowsystem/app_watcher.h"

namespace vesk {

AppWatcher::AppWatcher(WindowSystem& windowSystem, Workspace& workspace)
    : workspace_(workspace)
    , self_(std::make_shared<AppWatcher*>(this)) {
    std::weak_ptr<AppWatcher*> weak = self_;
    events_ = windowSystem.onEvent([weak](const WindowEvent& event) {
        if (auto self = weak.lock()) {
            (*self)->handle(event);
        }
    });
}

AppWatcher::~AppWatcher() {
    // Unsubscribe first, so no handler outlives the fields it would reach.
    events_.cancel();
    terminations_.cancel();
}

void AppWatcher::start() {
    for (const RunningApplication& app : workspace_.runningApplications()) {
        watch(app);
    }
    std::weak_ptr<AppWatcher*> weak = self_;
    terminations_ = workspace_.onApplicationTerminated([weak](const RunningApplication& app) {
        if (auto self = weak.lock()) {
            (*self)->terminated(app);
        }
    });
}

void AppWatcher::watch(const RunningApplication& app) {
    if (app.activationPolicy == ActivationPolicy::regular) {
        watched_.insert(app.pid);
    }
}

void AppWatcher::watchWindow(WindowNumber window, ProcessId pid) {
    if (auto app = workspace_.application(pid)) {
        watch(*app);
    }
    if (watched_.contains(pid)) {
        windows_[window] = pid;
    }
}

void AppWatcher::handle(const WindowEvent& event) {
    switch (event.kind) {
    case WindowEvent::Kind::resized:
        if (windows_.contains(event.window) && onResize) {
            onResize(event.window);
        }
        return;
    case WindowEvent::Kind::moved:
    case WindowEvent::Kind::statesChanged:
        if (windows_.contains(event.window) && onMove) {
            onMove(event.window);
        }
        return;
    case WindowEvent::Kind::screensChanged:
        if (onScreensChanged) {
            onScreensChanged();
        }
        return;
    case WindowEvent::Kind::appeared:
    case WindowEvent::Kind::activated:
    case WindowEvent::Kind::closed:
        break;
    default:
        return;
    }
    // Only a window registered with watchWindow counts as destroyed: the close of a dialog or
    // of a window never managed is a change of its application like any other.
    const bool destroyed = event.kind == WindowEvent::Kind::closed && windows_.erase(event.window);
    // The application is looked up when the event is handled: one that terminated meanwhile is
    // no longer watched, even when a new one got the same process id.
    if (!watched_.contains(event.pid)) {
        return;
    }
    const ProcessId owner = event.pid; // the callbacks may change the watcher
    if (onChange) {
        onChange(owner);
    }
    if (destroyed && onDestroyed) {
        onDestroyed(owner);
    }
}

void AppWatcher::terminated(const RunningApplication& app) {
    watched_.erase(app.pid);
    std::erase_if(windows_, [&](const auto& entry) { return entry.second == app.pid; });
}

} // namespace vesk
