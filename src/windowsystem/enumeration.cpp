// Which windows are managed: the filter of the window system's snapshot, the recording of new
// windows, and the lookups that name windows (keys, icons, focus).
#include "windowsystem/placement_geometry.h"
#include "windowsystem/screen_geometry.h"
#include "windowsystem/window_server.h"

#include <algorithm>

namespace vesk {

// Picks the windows managed on one display from the window system's snapshot and answers later
// questions about windows. A listing drops unsuitable windows through a chain of tests, records
// and announces the owner of each newly accepted one, and stores its application id and title.
// Key, icon and exclusion lookups build on those records, which carry over between listings, while
// the set of showing windows is rebuilt each time.
std::optional<std::vector<WindowNumber>> WindowServer::list() {
    const std::optional<std::vector<WindowInfo>> snapshot = platform_.windowSystem.windows();
    // Returning before showing_ is cleared keeps the previous listing's set when there is no
    // snapshot.
    if (!snapshot) {
        return std::nullopt;
    }

    const ProcessId self = platform_.workspace.currentProcessId();
    const std::vector<Screen> screens = platform_.screens.screens();
    const double top = primaryTop(screens);
    const Rect managedFrame = flipRect(display.frame, top);
    const std::vector<Rect> others = otherScreenFrames(screens, top);
    const double now = platform_.dispatch.now();

    std::vector<WindowNumber> result;
    result.reserve(snapshot->size());
    showing_.clear();
    std::vector<Rect> allScreens;
    allScreens.reserve(screens.size());
    for (const Screen& screen : screens) {
        allScreens.push_back(flipRect(screen.frame, top));
    }
    for (const WindowInfo& window : *snapshot) {
        // Cheap tests first; the geometry comes last.
        if (isLayered(window.kind) || !(window.opacity > 0) || window.id == 0) {
            continue;
        }
        if (window.pid == 0 || window.pid == self) {
            continue;
        }
        // A rejected window is skipped until its stamp is older than rejectionAge, then tested
        // again, so one whose kind has changed since can still be accepted.
        if (auto stamp = rejected_.find(window.id);
            stamp != rejected_.end() && !(now - stamp->second > rejectionAge)) {
            continue;
        }
        if (!window.appId.empty() && excludedApps.contains(window.appId)) {
            continue;
        }
        const Rect& bounds = window.frame;
        if (!isFinite(bounds) ||
            !(bounds.width >= minimumWidth && bounds.height >= minimumHeight)) {
            continue;
        }
        if (!bounds.intersects(managedFrame)) {
            continue;
        }
        const double onDisplay = overlapArea(bounds, managedFrame);
        // Each other screen is compared on its own and a tie stays here: 40% on this display with
        // 30% on each of two others is kept, but 40% against 60% on one is not.
        bool mostlyElsewhere = std::any_of(others.begin(), others.end(), [&](const Rect& other) {
            return overlapArea(bounds, other) > onDisplay;
        });
        if (mostlyElsewhere) {
            continue;
        }
        if (!owners_.contains(window.id)) {
            if (window.kind != WindowKind::normal) {
                rejected_[window.id] = now;
                continue;
            }
            // Recorded before the callback, so an owner lookup made from within it already finds
            // the window; its key is stored only afterwards. The kind is tested on first
            // acceptance alone.
            owners_[window.id] = window.pid;
            if (onNewWindow) {
                onNewWindow(window.id, window.pid);
            }
        }
        listed_.insert_or_assign(window.id, WindowKey{window.appId, window.title});
        if (!window.states.minimized) {
            // Parts add up over all screens, so a window straddling two is measured by both. A
            // minimized one stays in the result without counting as showing.
            double area = 0;
            for (const Rect& screen : allScreens) {
                area += overlapArea(bounds, screen);
            }
            if (area > showingArea) {
                showing_.insert(window.id);
            }
        }
        result.push_back(window.id);
    }
    return result;
}

WindowKeys WindowServer::keys(const std::vector<WindowNumber>& windows) const {
    WindowKeys result;
    for (WindowNumber window : windows) {
        auto owner = owners_.find(window);
        if (owner == owners_.end() || !platform_.workspace.application(owner->second)) {
            continue;
        }
        // The window system cannot tell a window that is gone from one it cannot answer for
        // now; either keeps the key of the last listing.
        WindowKey key;
        if (auto now = platform_.windowSystem.window(window)) {
            key = WindowKey{now->appId, now->title};
        } else if (auto last = listed_.find(window); last != listed_.end()) {
            key = last->second;
        }
        if (key.app.empty()) {
            continue;
        }
        result[window] = std::move(key);
    }
    return result;
}

std::vector<std::optional<Image>>
WindowServer::icons(const std::vector<WindowNumber>& windows) const {
    std::vector<std::optional<Image>> result;
    result.reserve(windows.size());
    for (WindowNumber window : windows) {
        std::optional<Image> icon;
        if (auto owner = owners_.find(window); owner != owners_.end()) {
            if (auto app = platform_.workspace.application(owner->second)) {
                icon = app->icon;
            }
        }
        // An unknown window or ended application still adds an empty entry, keeping the icons
        // aligned with the numbers passed in.
        result.push_back(icon);
    }
    return result;
}

bool WindowServer::isExcluded(WindowNumber window) const {
    // Listing skips excluded applications, so the id from an earlier listing identifies the window
    // here; one never listed is not excluded.
    auto last = listed_.find(window);
    return last != listed_.end() && excludedApps.contains(last->second.app);
}

bool WindowServer::isMinimized(WindowNumber window) const {
    if (!owners_.contains(window)) {
        return false;
    }
    auto known = platform_.windowSystem.window(window);
    return known && known->states.minimized;
}

bool WindowServer::isKnown(WindowNumber window) const {
    return owners_.contains(window) && platform_.windowSystem.window(window).has_value();
}

std::optional<WindowNumber> WindowServer::focusedWindow(std::optional<ProcessId> pid) const {
    auto active = platform_.windowSystem.activeWindow();
    if (!active || !pid) {
        return active;
    }
    auto window = platform_.windowSystem.window(*active);
    // With a pid given, a focused window that belongs to another application or cannot be looked
    // up counts as none.
    return window && window->pid == *pid ? active : std::nullopt;
}

} // namespace vesk
