// Running applications from the tracked client windows.
#include "platform/linux/x11/x11_workspace.h"

#include "platform/linux/x11/classification.h"
#include "platform/linux/x11/focus.h"
#include "platform/linux/x11/icon_pixmap.h"
#include "platform/posix/desktop_opener.h"

#include <algorithm>

#include <unistd.h>

namespace vesk::x11 {

// Subscribes to the tracker and turns its events into activation and termination reports. The rest
// answers queries: describe() builds each application from what the tracker holds, reads only what
// is lacking, and fills icons_, netIcons_ and appIds_. The handlers here use those maps in turn,
// dropping an icon that changed and taking an ended application's last known id and icon from
// them. lastActive_ links the activation handler with appeared(), so that one activation is not
// announced twice.
X11Workspace::X11Workspace(Session& session)
    : session_(session)
    , self_(static_cast<ProcessId>(::getpid())) {
    ClientTracker& tracker = session_.tracker();
    // Seeded before connecting, so an event naming the application that is already active reports
    // nothing.
    lastActive_ = tracker.activePid();
    activeChanged_ = tracker.activeChanged.connect(
        [this](std::optional<xcb_window_t>, std::optional<ProcessId> pid) {
            // A change to no window or to a window without a process leaves lastActive_ alone:
            // going from pid 100 to nothing and back to 100 fires nothing.
            if (!pid || pid == lastActive_) {
                return;
            }
            lastActive_ = pid;
            if (auto app = application(*pid)) {
                activated_.fire(*app);
            }
        });
    // The report is put together from the kept maps, since describe() gives nothing for a process
    // whose windows are gone.
    gone_ = session_.tracker().applicationGone.connect([this](ProcessId pid) {
        RunningApplication app;
        app.pid = pid;
        app.terminated = true;
        if (auto it = appIds_.find(pid); it != appIds_.end()) {
            app.applicationId = it->second;
        }
        if (auto it = icons_.find(pid); it != icons_.end()) {
            app.icon = it->second;
        }
        app.activationPolicy =
            pid == self_ ? ActivationPolicy::accessory : ActivationPolicy::regular;
        // The system may reuse a process id, so nothing kept under this one may carry over to a
        // later process.
        appIds_.erase(pid);
        forgetIcon(pid);
        // Without the reset, the same pid coming back with a new window and taking the focus would
        // count as already active and go unreported.
        if (lastActive_ == pid) {
            lastActive_.reset();
        }
        terminated_.fire(app);
    });
    appeared_ = tracker.applicationAppeared.connect([this](ProcessId pid) { appeared(pid); });
    iconChanged_ = tracker.iconChanged.connect([this](xcb_window_t window) {
        // The icon is only dropped here; the next describe() of the process finds no entry and
        // reads it anew.
        if (auto pid = session_.tracker().pidOf(window)) {
            forgetIcon(*pid);
        }
    });
    iconHintsChanged_ = tracker.iconHintsChanged.connect([this](xcb_window_t window) {
        // Hints change for other reasons too (a terminal's bell sets the urgency): only an icon
        // that could come from them is read again.
        if (auto pid = session_.tracker().pidOf(window); pid && netIcons_.count(*pid) == 0) {
            forgetIcon(*pid);
        }
    });
}

void X11Workspace::appeared(ProcessId pid) {
    ClientTracker& tracker = session_.tracker();
    if (pid == self_) {
        return; // this program's own panels
    }
    if (pid == tracker.activePid() || pid == lastActive_) {
        return; // its activation is reported
    }
    // One window that takes the focus is enough to stay silent, as the activation handler will
    // report the application then. Without a window manager this check is skipped and the
    // application is announced below.
    if (tracker.managed()) {
        for (const auto& f : tracker.described(tracker.windowsOf(pid))) {
            if (f && f->takesFocus) {
                return; // the window manager activates it
            }
        }
    }
    // lastActive_ is left as it is, so a real activation of this process later is still reported.
    auto app = application(pid);
    if (app && app->activationPolicy == ActivationPolicy::regular) {
        activated_.fire(*app);
    }
}

// Erasing the entry, rather than emptying it, is what makes describe() read the icon again. The
// netIcons_ mark goes with it, because the next read may find the icon in another place.
void X11Workspace::forgetIcon(ProcessId pid) {
    netIcons_.erase(pid);
    if (auto it = icons_.find(pid); it != icons_.end()) {
        if (it->second) {
            session_.icons().release(*it->second);
        }
        icons_.erase(it);
    }
}

ProcessId X11Workspace::currentProcessId() {
    return self_;
}

// Two reads under one deadline: the root's client list, then the process of each client. A root
// read that times out gives an empty map, and windows that are gone or name no process are left
// out.
std::map<ProcessId, std::vector<xcb_window_t>> X11Workspace::clientsByProcess(Deadline deadline) {
    // Read afresh: a window that just appeared may not have reached the tracker yet.
    std::map<ProcessId, std::vector<xcb_window_t>> result;
    RootFacts root = session_.root().read(rootClients, deadline);
    if (root.timedOut) {
        return result;
    }
    for (const WindowFacts& f :
         session_.facts().read(session_.clients(root, deadline), factPid, deadline)) {
        if (f.exists && f.pid) {
            result[*f.pid].push_back(f.id);
        }
    }
    return result;
}

// Works in stages: collect each process's windows, send the reads for whatever is not known, then
// fold the windows of each process into one entry. Results follow the order of pids, and a process
// without windows is skipped, so the result can be shorter than the input.
std::vector<RunningApplication> X11Workspace::describe(const std::vector<ProcessId>& pids,
                                                       Deadline deadline) {
    // What the tracker knows is current (its events keep it so) and costs no round trip; only
    // a process it has not seen yet, whose window just appeared, is read afresh.
    ClientTracker& tracker = session_.tracker();
    std::map<ProcessId, std::vector<xcb_window_t>> clients;
    std::vector<xcb_window_t> tracked;
    bool unknown = false;
    for (ProcessId pid : pids) {
        auto own = tracker.windowsOf(pid);
        // A single process without tracked windows causes the fresh read below, which then serves
        // all such processes at once.
        unknown |= own.empty();
        tracked.insert(tracked.end(), own.begin(), own.end());
        clients[pid] = std::move(own);
    }
    std::vector<xcb_window_t> windows;
    if (unknown) {
        auto fresh = clientsByProcess(deadline);
        for (ProcessId pid : pids) {
            if (clients[pid].empty()) {
                auto& own = clients[pid];
                // A process that has no client gets an empty list here and is passed over when the
                // results are built.
                own = fresh[pid];
                // No first-seen order to go by: the lowest id names the application.
                std::sort(own.begin(), own.end());
                windows.insert(windows.end(), own.begin(), own.end());
            }
        }
    }
    // Only processes without an entry in icons_ are asked for icons, tracked or not, which keeps
    // repeated calls cheap.
    std::vector<xcb_window_t> iconless;
    for (ProcessId pid : pids) {
        if (icons_.count(pid) == 0) {
            const auto& own = clients[pid];
            iconless.insert(iconless.end(), own.begin(), own.end());
        }
    }
    FactsReader& reader = session_.facts();
    // Both requests are sent before either is collected, so that the two share their waiting time.
    FactsRequest request = reader.send(windows, factClass | factType | factState);
    // Icons can be large: they are read once per application and kept.
    FactsRequest iconRequest = reader.send(iconless, factIcon);
    auto facts = reader.collect(request, deadline);
    auto iconFacts = reader.collect(iconRequest, deadline);
    // The map points into facts and described, so neither vector may be changed or go away before
    // the last loop is done.
    std::map<xcb_window_t, const WindowFacts*> byWindow;
    for (const WindowFacts& f : facts) {
        byWindow[f.id] = &f;
    }
    auto described = tracker.described(tracked);
    for (const auto& f : described) {
        if (f) {
            byWindow[f->id] = &*f;
        }
    }
    std::map<xcb_window_t, const WindowFacts*> iconByWindow;
    for (const WindowFacts& f : iconFacts) {
        iconByWindow[f.id] = &f;
    }
    std::vector<RunningApplication> result;
    for (ProcessId pid : pids) {
        const auto& own = clients[pid];
        if (own.empty()) {
            continue;
        }
        RunningApplication app;
        app.pid = pid;
        bool regular = false;
        bool timedOut = false;
        std::optional<IconImage> best;
        std::optional<IconHints> hinted;
        // The order of own matters: the first window with a class names the application, and the
        // first with icon hints supplies them.
        for (xcb_window_t w : own) {
            const WindowFacts* f = byWindow.count(w) ? byWindow[w] : nullptr;
            if (f == nullptr || !f->exists) {
                timedOut |= f != nullptr && f->timedOut;
                continue;
            }
            if (!app.applicationId && f->className) {
                app.applicationId = f->className;
            }
            const WindowKind kind = kindOf(*f);
            regular |= kind == WindowKind::normal || kind == WindowKind::dialog;
            if (auto it = iconByWindow.find(w); it != iconByWindow.end()) {
                const WindowFacts& shown = *it->second;
                if (!hinted) {
                    hinted = shown.iconHints;
                }
                // Compared by area: 48x48 (2304 pixels) replaces 32x32 (1024), and on a tie the
                // earlier window's icon stays. The product is taken in size_t because it could
                // wrap in 32 bits.
                if (shown.icon && (!best || std::size_t{shown.icon->width} * shown.icon->height >
                                                std::size_t{best->width} * best->height)) {
                    best = shown.icon;
                }
            }
        }
        if (timedOut && !app.applicationId) {
            // The server did not answer: the previous answer is better than none.
            if (auto it = appIds_.find(pid); it != appIds_.end()) {
                app.applicationId = it->second;
            }
        }
        app.activationPolicy =
            pid != self_ && regular ? ActivationPolicy::regular : ActivationPolicy::accessory;
        // When a window's description timed out no icon is stored, so a later call tries again
        // instead of keeping a fallback chosen from incomplete facts.
        if (icons_.count(pid) == 0 && !timedOut) {
            // Many clients (xterm) only hint a pixmap; without either, the desktop's icon theme
            // is asked by class when the icon is drawn.
            if (best) {
                // The mark tells the iconHintsChanged handler to leave this icon alone. A pixmap
                // or theme icon gets no mark, so changed hints drop it.
                netIcons_.insert(pid);
            } else if (hinted) {
                best = readIconPixmap(session_.connection(), *hinted, deadline);
            }
            icons_[pid] = best ? session_.icons().add(std::move(*best))
                               : session_.icons().themed(app.applicationId.value_or(""));
        }
        if (auto it = icons_.find(pid); it != icons_.end()) {
            app.icon = it->second;
        }
        // Kept for two uses: the termination report, and the fallback above when a later read
        // times out.
        appIds_[pid] = app.applicationId;
        result.push_back(std::move(app));
    }
    return result;
}

std::vector<RunningApplication> X11Workspace::runningApplications() {
    // Processes in the order the tracker first saw them, then any it has not seen yet.
    const Deadline deadline = session_.connection().deadline();
    // Newcomers from the fresh read are appended in ascending pid order, the order of the map. The
    // one deadline covers both this read and those in describe().
    std::vector<ProcessId> pids = session_.tracker().processes();
    for (const auto& entry : clientsByProcess(deadline)) {
        if (std::find(pids.begin(), pids.end(), entry.first) == pids.end()) {
            pids.push_back(entry.first);
        }
    }
    return describe(pids, deadline);
}

std::optional<RunningApplication> X11Workspace::application(ProcessId pid) {
    return application(pid, session_.connection().deadline());
}

// Takes the caller's deadline, so that activeApplication() does not start a second waiting period
// after its own reads.
std::optional<RunningApplication> X11Workspace::application(ProcessId pid, Deadline deadline) {
    auto apps = describe({pid}, deadline);
    if (apps.empty()) {
        return std::nullopt;
    }
    return std::move(apps.front());
}

std::optional<RunningApplication> X11Workspace::activeApplication() {
    const Deadline deadline = session_.connection().deadline();
    RootFacts root = session_.root().read(rootActive, deadline);
    // With a window manager the root's active window is used; without one, the top-level window
    // that has the input focus.
    std::optional<xcb_window_t> active =
        root.wm ? root.activeWindow : focusedTopLevel(session_.connection(), deadline);
    if (!active) {
        return std::nullopt;
    }
    // The tracker knows the process of each client it follows.
    if (auto pid = session_.tracker().pidOf(*active)) {
        return application(*pid, deadline);
    }
    // For a window the tracker does not follow, the process is read from the window itself;
    // without one there is no application to name.
    WindowFacts f = session_.facts().read(*active, factPid, deadline);
    if (!f.exists || !f.pid) {
        return std::nullopt;
    }
    return application(*f.pid, deadline);
}

Subscription X11Workspace::onActiveSpaceChanged(std::function<void()> handler) {
    return session_.tracker().desktopChanged.connect(std::move(handler));
}

Subscription
X11Workspace::onApplicationActivated(std::function<void(const RunningApplication&)> handler) {
    return activated_.connect(std::move(handler));
}

Subscription
X11Workspace::onApplicationTerminated(std::function<void(const RunningApplication&)> handler) {
    return terminated_.connect(std::move(handler));
}

Subscription X11Workspace::onDidWake(std::function<void()> handler) {
    // Nothing on X reports a wake; the observer is kept so that callers see it installed.
    auto keep = std::make_shared<std::function<void()>>(std::move(handler));
    // The callback does nothing, but its capture keeps the handler alive as long as the callback
    // itself exists.
    return Subscription([keep] {});
}

bool X11Workspace::openURL(const std::string& url) {
    return posix::openWithDesktopOpener(url);
}

} // namespace vesk::x11
