// AppWatcher: reports changes inside applications (windows created, closed, focused) and
// window resizes, through one accessibility observer per ordinary application.
#pragma once

#include "model/ids.h"
#include "platform/accessibility.h"
#include "platform/subscription.h"
#include "platform/workspace.h"

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace vesk {

/// Watches every regular application: window creation and focus changes on the application
/// element, destruction and resizing on each managed window. Main thread only; both callbacks
/// arrive on the main thread.
class AppWatcher {
public:
    AppWatcher(Accessibility& accessibility, Workspace& workspace);
    ~AppWatcher();
    AppWatcher(const AppWatcher&) = delete;
    AppWatcher& operator=(const AppWatcher&) = delete;

    /// Something changed in the windows of application pid.
    std::function<void(ProcessId pid)> onChange;

    /// That window was resized.
    std::function<void(const Element& window)> onResize;

    /// A window of application pid was destroyed (after `onChange` for the same notification).
    std::function<void(ProcessId pid)> onDestroyed;

    /// Watches every running application and forgets the observer of each application that
    /// terminates. Called once, after both callbacks are set.
    void start();

    /// Observes one application, unless it is not regular (no Dock icon) or already watched.
    /// An application that accepts neither application-level notification stays unwatched and
    /// is tried again next time.
    void watch(const RunningApplication& app);

    /// Registers destruction and resizing of one window of application pid, watching the
    /// application first when it runs. Without an observer the window gets no notifications.
    void watchWindow(const Element& window, ProcessId pid);

    /// True when application pid has an observer.
    bool isWatching(ProcessId pid) const { return observers_.contains(pid); }

private:
    void notified(const AxObserver& observer, const Element& element, std::string_view name);
    void terminated(const RunningApplication& app);

    Accessibility& accessibility_;
    Workspace& workspace_;
    std::unordered_map<ProcessId, std::unique_ptr<AxObserver>> observers_;
    Subscription terminations_;
    /// Callbacks hold this weakly, so a notification already on its way to a watcher that is
    /// gone does nothing.
    std::shared_ptr<AppWatcher*> self_;
};

} // namespace vesk
