// Application and window observers and the routing of their notifications.
#include "windowsystem/app_watcher.h"

#include "platform/ax_names.h"

namespace vesk {

AppWatcher::AppWatcher(Accessibility& accessibility, Workspace& workspace)
    : accessibility_(accessibility)
    , workspace_(workspace)
    , self_(std::make_shared<AppWatcher*>(this)) {}

AppWatcher::~AppWatcher() {
    // Unregister first, so no observer or handler outlives the fields it would reach.
    terminations_.cancel();
    observers_.clear();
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
    const ProcessId pid = app.pid;
    if (app.activationPolicy != ActivationPolicy::regular || observers_.contains(pid)) {
        return;
    }
    std::weak_ptr<AppWatcher*> weak = self_;
    auto observer = accessibility_.createObserver(
        pid, [weak](const AxObserver& from, const Element& element, std::string_view name) {
            if (auto self = weak.lock()) {
                (*self)->notified(from, element, name);
            }
        });
    if (!observer) {
        return;
    }
    const Element appElement = accessibility_.application(pid);
    int registered = 0;
    for (std::string_view name : {ax::windowCreated, ax::focusedWindowChanged}) {
        if (observer->addNotification(appElement, name) == ax::success) {
            ++registered;
        }
    }
    if (registered > 0) {
        observers_.emplace(pid, std::move(observer));
    }
}

void AppWatcher::watchWindow(const Element& window, ProcessId pid) {
    if (auto app = workspace_.application(pid)) {
        watch(*app);
    }
    auto found = observers_.find(pid);
    if (found == observers_.end()) {
        return;
    }
    found->second->addNotification(window, ax::uiElementDestroyed);
    found->second->addNotification(window, ax::resized);
}

void AppWatcher::notified(const AxObserver& observer, const Element& element,
                          std::string_view name) {
    if (name == ax::resized) {
        if (onResize) {
            onResize(element);
        }
        return;
    }
    // By identity: a notification of an observer that was dropped finds no entry, even when a
    // new application got the same process id.
    for (const auto& [pid, watched] : observers_) {
        if (watched.get() == &observer) {
            const ProcessId owner = pid; // the callbacks may drop the observer
            if (onChange) {
                onChange(owner);
            }
            if (name == ax::uiElementDestroyed && onDestroyed) {
                onDestroyed(owner);
            }
            return;
        }
    }
}

void AppWatcher::terminated(const RunningApplication& app) {
    // Dropping the observer removes its registrations from the main run loop.
    observers_.erase(app.pid);
}

} // namespace vesk
