// X11Workspace: processes with client windows as running applications, and their changes.
#pragma once

#include "platform/linux/x11/session.h"
#include "platform/workspace.h"

#include <map>
#include <set>

namespace vesk::x11 {

/// An application is a process with at least one client window, described from what the tracker
/// keeps (a process it has not seen yet is read afresh); it terminates (for this program) when
/// the tracker sees its last client window go. Its application id is the class part of WM_CLASS of
/// its first window that has one (first tracked, so stacking never renames it), its icon the
/// largest _NET_WM_ICON of its windows, else a window's WM_HINTS icon pixmap, else the icon theme's
/// icon for its class; changes of either property are followed. It is regular when one of its
/// windows is a normal or dialog window, an accessory otherwise (docks, panels) and always for this
/// program itself. The active application (the seam.s active application) owns the active window.
/// A regular application that appears is announced as activated, as other desktops activate an
/// application they launch, when nothing else would announce it: without a window manager (no
/// one focuses a new window), or when its first window takes no focus (xclock), which no window
/// manager activates.
/// Active-space changes are changes of the current EWMH desktop; X has no wake notice, so "did
/// wake" never fires. Main thread.
class X11Workspace final : public Workspace {
public:
    explicit X11Workspace(Session& session);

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
    bool openURL(const std::string& url) override;

private:
    /// Snapshots of the given processes in one batch of reads; a process without windows gives
    /// none.
    std::vector<RunningApplication> describe(const std::vector<ProcessId>& pids, Deadline deadline);
    std::map<ProcessId, std::vector<xcb_window_t>> clientsByProcess(Deadline deadline);
    std::optional<RunningApplication> application(ProcessId pid, Deadline deadline);
    /// Drops the icon kept for pid, releasing its image.
    void forgetIcon(ProcessId pid);
    /// Announces a new application that no activation will announce.
    void appeared(ProcessId pid);

    Session& session_;
    ProcessId self_;
    std::map<ProcessId, std::optional<Image>> icons_;
    /// The applications whose kept icon is a _NET_WM_ICON, which no WM_HINTS change replaces.
    std::set<ProcessId> netIcons_;
    /// Each application's id, for its report when it terminates.
    std::map<ProcessId, std::optional<std::string>> appIds_;
    std::optional<ProcessId> lastActive_;
    Signal<const RunningApplication&> activated_;
    Signal<const RunningApplication&> terminated_;
    Subscription activeChanged_, appeared_, gone_, iconChanged_, iconHintsChanged_;
};

} // namespace vesk::x11
