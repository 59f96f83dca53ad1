// AppWatcher: reports changes inside applications (windows created, closed, focused) and
// window resizes, from the window system's events.
#pragma once

#include "model/ids.h"
#include "platform/subscription.h"
#include "platform/window_system.h"
#include "platform/workspace.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace vesk {

/// Watches every regular application: a window of it appearing, taking the focus or closing
/// is a change of the application; a resize is reported for each managed window registered
/// with `watchWindow`. Main thread only; the callbacks arrive on the main thread.
class AppWatcher {
public:
    /// Listens to the window system's events from now on; they count once an application is
    /// watched.
    AppWatcher(WindowSystem& windowSystem, Workspace& workspace);
    ~AppWatcher();
    AppWatcher(const AppWatcher&) = delete;
    AppWatcher& operator=(const AppWatcher&) = delete;

    /// Something changed in the windows of application pid.
    std::function<void(ProcessId pid)> onChange;

    /// That window was resized.
    std::function<void(WindowNumber window)> onResize;

    /// A window registered with `watchWindow` moved or changed state.
    std::function<void(WindowNumber window)> onMove;
    /// The screens or their work areas changed.
    std::function<void()> onScreensChanged;
    /// A window of application pid registered with `watchWindow` closed (after `onChange` for
    /// the same event).
    std::function<void(ProcessId pid)> onDestroyed;

    /// Watches every running application and forgets each application that terminates, with
    /// its windows. Called once, after the callbacks are set.
    void start();

    /// Watches one application, unless it is not regular (no Dock icon) or already watched.
    void watch(const RunningApplication& app);

    /// Reports resizes of one window of application pid, watching the application first when
    /// it runs. A window of an application that is not watched gets no reports.
    void watchWindow(WindowNumber window, ProcessId pid);

    /// True when application pid is watched.
    bool isWatching(ProcessId pid) const { return watched_.contains(pid); }

private:
    void handle(const WindowEvent& event);
    void terminated(const RunningApplication& app);

    Workspace& workspace_;
    std::unordered_set<ProcessId> watched_;
    /// The windows whose resizes are reported, with their application.
    std::unordered_map<WindowNumber, ProcessId> windows_;
    Subscription events_;
    Subscription terminations_;
    /// Callbacks hold this weakly, so an event already on its way to a watcher that is gone
    /// does nothing.
    std::shared_ptr<AppWatcher*> self_;
};

} // namespace vesk
