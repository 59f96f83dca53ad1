// KWinWorkspace: running applications and their changes, from the windows KWin reports.
#pragma once

#include "platform/kwin/kwin_window_system.h"
#include "platform/kwin/observers.h"
#include "platform/workspace.h"

#include <map>

namespace vesk::kwin {

/// An application is a process with at least one window in KWin (on any desktop); it terminates
/// (for this program) when its last window goes. Its application id is the app id of its
/// first window (the desktop file name, else the resource class). It is regular when one of its
/// windows is a normal window or a dialog, an accessory otherwise, and always for this program
/// itself. The active application owns the active window; an activation is announced when
/// the active window's process changes. The active space changes with KWin's current desktop.
/// KWin's script interface hands out no icon pixels: an application's icon is a handle for its
/// app id, which the UI draws from the icon theme (`iconAppId`). No wake notice is read, so
/// "did wake" never fires. Main thread.
class KWinWorkspace final : public Workspace {
public:
    explicit KWinWorkspace(KWinWindowSystem& windows);

    ProcessId currentProcessId() override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> application(ProcessId pid) override;
    std::optional<RunningApplication> activeApplication() override;
    Subscription onActiveSpaceChanged(std::function<void()> handler) override;
    Subscription
    onApplicationActivated(std::function<void(const RunningApplication&)> handler) override;
    Subscription
    onApplicationTerminated(std::function<void(const RunningApplication&)> handler) override;
    Subscription onDidWake(std::function<void()> handler) override;
    /// Through xdg-open, started in the background; false when there is none.
    bool openURL(const std::string& url) override;

    /// The app id an icon handle of this workspace stands for; absent for any other handle.
    std::optional<std::string> iconAppId(Image icon) const;

private:
    /// Every application with windows now, by pid, in window order.
    std::vector<RunningApplication> describeAll();
    void windowEvent(const WindowEvent& event);

    KWinWindowSystem& windows_;
    ProcessId self_;
    std::optional<ProcessId> lastActive_;
    /// The applications seen, for the snapshot of one that terminates.
    std::map<ProcessId, RunningApplication> known_;
    /// One icon handle per app id, from 1 up, for the life of the workspace.
    std::map<std::string, std::uint64_t> icons_;
    Observers<const RunningApplication&> activated_;
    Observers<const RunningApplication&> terminated_;
    Subscription events_;
};

} // namespace vesk::kwin
