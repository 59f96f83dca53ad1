// Applications as the processes behind KWin's windows.
#include "platform/kwin/kwin_workspace.h"

#include "platform/posix/desktop_opener.h"

#include <algorithm>

#include <unistd.h>

namespace vesk::kwin {

// The known applications and the active pid are read before the event subscription is made, so the
// application already in front is not announced when another of its windows is activated.
KWinWorkspace::KWinWorkspace(KWinWindowSystem& windows)
    : windows_(windows)
    , self_(::getpid()) {
    for (const RunningApplication& app : describeAll()) {
        known_[app.pid] = app;
    }
    lastActive_ = [&]() -> std::optional<ProcessId> {
        if (auto app = activeApplication()) {
            return app->pid;
        }
        return std::nullopt;
    }();
    // The handler captures this. events_ is the last member declared and so the first destroyed,
    // ahead of the maps and observers the handler uses.
    events_ = windows_.onEvent([this](const WindowEvent& event) { windowEvent(event); });
}

std::vector<RunningApplication> KWinWorkspace::describeAll() {
    std::vector<RunningApplication> result;
    // Holds positions in result rather than pointers, since push_back may move the elements.
    std::map<ProcessId, std::size_t> at;
    for (const WindowInfo& w : windows_.allWindows()) {
        if (w.pid <= 0) {
            continue;
        }
        // result.size() is the position a new entry is about to take. Windows of pids 40, 50, 40
        // give positions 0 and 1, and the third finds 0 again.
        auto [it, added] = at.try_emplace(w.pid, result.size());
        if (added) {
            RunningApplication app;
            app.pid = w.pid;
            if (!w.appId.empty()) {
                app.applicationId = w.appId;
            }
            app.activationPolicy = ActivationPolicy::accessory;
            result.push_back(app);
        }
        RunningApplication& app = result[it->second];
        // A first window without an app id leaves the field open for the next window of that
        // process that has one.
        if (!app.applicationId && !w.appId.empty()) {
            app.applicationId = w.appId;
        }
        // The policy only ever rises from accessory to regular, so the order of the windows does
        // not matter.
        if (w.pid != self_ && (w.kind == WindowKind::normal || w.kind == WindowKind::dialog)) {
            app.activationPolicy = ActivationPolicy::regular;
        }
    }
    for (RunningApplication& app : result) {
        if (app.applicationId) {
            // The size is read before the insertion, so the first app id gets 1. An app id already
            // present keeps its number, and as nothing is erased no number is given twice.
            auto [it, added] = icons_.try_emplace(*app.applicationId, icons_.size() + 1);
            app.icon = Image{it->second};
        }
    }
    return result;
}

std::optional<std::string> KWinWorkspace::iconAppId(Image icon) const {
    for (const auto& [appId, id] : icons_) {
        if (id == icon.id) {
            return appId;
        }
    }
    return std::nullopt;
}

ProcessId KWinWorkspace::currentProcessId() {
    return self_;
}

std::vector<RunningApplication> KWinWorkspace::runningApplications() {
    return describeAll();
}

std::optional<RunningApplication> KWinWorkspace::application(ProcessId pid) {
    for (const RunningApplication& app : describeAll()) {
        if (app.pid == pid) {
            return app;
        }
    }
    return std::nullopt;
}

std::optional<RunningApplication> KWinWorkspace::activeApplication() {
    const std::optional<WindowNumber> active = windows_.activeWindow();
    if (!active) {
        return std::nullopt;
    }
    // The window can be gone between the two calls; the answer is then absent.
    const std::optional<WindowInfo> window = windows_.window(*active);
    return window ? application(window->pid) : std::nullopt;
}

void KWinWorkspace::windowEvent(const WindowEvent& event) {
    switch (event.kind) {
    case WindowEvent::Kind::appeared:
        if (auto app = application(event.pid)) {
            known_[app->pid] = *app;
        }
        break;
    case WindowEvent::Kind::activated: {
        const std::optional<WindowInfo> window = windows_.window(event.window);
        const ProcessId pid = window ? window->pid : event.pid;
        // Moving between two windows of one process stops here, without an announcement.
        if (pid <= 0 || lastActive_ == pid) {
            break;
        }
        lastActive_ = pid;
        if (auto app = application(pid)) {
            known_[pid] = *app;
            activated_.notifier()(*app);
        }
        break;
    }
    case WindowEvent::Kind::closed: {
        auto it = known_.find(event.pid);
        // With two windows of pid 40, closing the first still finds the application and stops;
        // closing the second finds none and goes on. This relies on allWindows() no longer listing
        // the closed window.
        if (it == known_.end() || application(event.pid)) {
            break;
        }
        // Copied first, because erase invalidates the iterator.
        RunningApplication gone = it->second;
        known_.erase(it);
        gone.terminated = true;
        // Forgetting the pid lets a later activation under the same number be announced.
        if (lastActive_ == gone.pid) {
            lastActive_.reset();
        }
        terminated_.notifier()(gone);
        break;
    }
    default:
        break;
    }
}

Subscription KWinWorkspace::onActiveSpaceChanged(std::function<void()> handler) {
    return windows_.onDesktopChanged(std::move(handler));
}

Subscription
KWinWorkspace::onApplicationActivated(std::function<void(const RunningApplication&)> handler) {
    return activated_.add(std::move(handler));
}

Subscription
KWinWorkspace::onApplicationTerminated(std::function<void(const RunningApplication&)> handler) {
    return terminated_.add(std::move(handler));
}

Subscription KWinWorkspace::onDidWake(std::function<void()>) {
    return {};
}

bool KWinWorkspace::openURL(const std::string& url) {
    return posix::openWithDesktopOpener(url);
}

} // namespace vesk::kwin
