// Which windows are managed: the window-list pass, the accessibility walk and the lookups that
// name windows (keys, icons, focus).
#include "platform/ax_names.h"
#include "platform/rect_dictionary.h"
#include "windowsystem/placement_geometry.h"
#include "windowsystem/screen_geometry.h"
#include "windowsystem/window_server.h"

#include <algorithm>

namespace vesk {

namespace {

/// The array's entries when it is an array of dictionaries only; the platform hands the list
/// over as a whole, so one malformed entry spoils it.
const Value::Array* arrayOfDictionaries(const Value& value) {
    // An empty array passes, because all_of holds for no entries; list then returns an empty
    // vector instead of no value.
    const Value::Array* entries = value.asArray();
    if (entries == nullptr) {
        return nullptr;
    }
    bool allDictionaries = std::all_of(entries->begin(), entries->end(),
                                       [](const Value& entry) { return entry.isDictionary(); });
    return allDictionaries ? entries : nullptr;
}

/// The array's entries when it is an array of elements only.
const Value::Array* arrayOfElements(const Value& value) {
    // loadWindows relies on this check when it dereferences each entry as an element.
    const Value::Array* entries = value.asArray();
    if (entries == nullptr) {
        return nullptr;
    }
    bool allElements = std::all_of(entries->begin(), entries->end(), [](const Value& entry) {
        return entry.kind() == Value::Kind::element;
    });
    return allElements ? entries : nullptr;
}

} // namespace

// Works in three passes: filter the window list down to candidates, read the windows of
// applications that own a candidate not yet known, then return the candidates that have an
// element, in the order of the window list. No value means the list could not be used, which
// differs from an empty result.
std::optional<std::vector<WindowNumber>> WindowServer::list() {
    const Value listed = platform_.windowServices.windowList(
        windowlist::optionOnScreenOnly | windowlist::optionExcludeDesktopElements,
        windowlist::nullWindow);
    const Value::Array* entries = arrayOfDictionaries(listed);
    if (entries == nullptr) {
        return std::nullopt;
    }

    const ProcessId self = platform_.workspace.currentProcessId();
    const std::vector<Screen> screens = platform_.screens.screens();
    const double top = primaryTop(screens);
    // The display frame is flipped about the primary screen's top before it is compared with
    // window bounds; the other screens' frames get the same top.
    const Rect managedFrame = flipRect(display.frame, top);
    const std::vector<Rect> others = otherScreenFrames(screens, top);
    // Read once, so all rejection stamps in this pass are measured against the same moment.
    const double now = platform_.dispatch.now();
    // One registry lookup per application and call, however many windows it has.
    std::unordered_map<ProcessId, bool> excludedOwner;

    std::vector<Candidate> candidates;
    candidates.reserve(entries->size());
    for (const Value& entry : *entries) {
        // Cheap tests first; the registry lookup and the geometry come last.
        if (entry.member(windowlist::layer).asInteger() != 0) {
            continue;
        }
        // An entry without an alpha stays in; the negated test also drops an alpha that is not a
        // number.
        if (auto alpha = entry.member(windowlist::alpha).asDouble(); alpha && !(*alpha > 0)) {
            continue;
        }
        auto id = entry.member(windowlist::number).asUInt32();
        if (!id) {
            continue;
        }
        auto pid = entry.member(windowlist::ownerPID).asInt32();
        if (!pid || *pid == self) {
            continue;
        }
        // A rejected window is skipped until its stamp is older than rejectionAge, which saves
        // asking its application again on every call. After that it becomes a candidate once more.
        if (auto stamp = rejected_.find(*id);
            stamp != rejected_.end() && !(now - stamp->second > rejectionAge)) {
            continue;
        }
        if (!excludedApps.empty()) {
            // The first window of an application inserts the entry and triggers the lookup; later
            // ones reuse the answer. An application that is not found or has no bundle identifier
            // counts as not excluded.
            auto [known, inserted] = excludedOwner.try_emplace(*pid, false);
            if (inserted) {
                auto app = platform_.workspace.application(*pid);
                known->second =
                    app && app->bundleIdentifier && excludedApps.contains(*app->bundleIdentifier);
            }
            if (known->second) {
                continue;
            }
        }
        auto bounds = rectFromDictionary(entry.member(windowlist::bounds));
        if (!bounds) {
            continue;
        }
        // A window of exactly the minimum size stays; a width or height that is not a number fails
        // the comparison and is dropped.
        if (!(bounds->width >= minimumWidth && bounds->height >= minimumHeight)) {
            continue;
        }
        if (!bounds->intersects(managedFrame)) {
            continue;
        }
        // The window goes to whichever screen shows more of it: with 300 square points here and
        // 500 on another screen it is skipped, while at 400 each it stays, since only a strictly
        // larger overlap elsewhere counts.
        const double onDisplay = overlapArea(*bounds, managedFrame);
        bool mostlyElsewhere = std::any_of(others.begin(), others.end(), [&](const Rect& other) {
            return overlapArea(*bounds, other) > onDisplay;
        });
        if (mostlyElsewhere) {
            continue;
        }
        candidates.push_back({*id, *pid});
    }

    // A set, so an application with several unknown windows is read once.
    std::unordered_set<ProcessId> missing;
    for (const Candidate& candidate : candidates) {
        if (!elements_.contains(candidate.id)) {
            missing.insert(candidate.pid);
        }
    }
    std::unordered_set<ProcessId> loaded;
    for (ProcessId pid : missing) {
        // A failed read leaves the application out of loaded, so its windows get no rejection
        // stamp below and are tried again on the next call.
        if (loadWindows(pid)) {
            loaded.insert(pid);
        }
    }

    std::vector<WindowNumber> result;
    result.reserve(candidates.size());
    for (const Candidate& candidate : candidates) {
        if (elements_.contains(candidate.id)) {
            result.push_back(candidate.id);
        } else if (loaded.contains(candidate.pid)) {
            // The application's windows were read and this one was not a standard window.
            rejected_[candidate.id] = platform_.dispatch.now();
        }
    }
    return result;
}

// Records the application's standard windows in elements_ and owners_ and stamps the rest as
// rejected. True means the window list was read, even when it added nothing; list needs that to
// tell an unsuitable window from an application that gave no answer.
bool WindowServer::loadWindows(ProcessId pid) {
    Accessibility& ax = platform_.accessibility;
    const AxResult read = ax.copyAttribute(ax.application(pid), ax::windows);
    if (!read.ok()) {
        return false;
    }
    const Value::Array* windows = arrayOfElements(read.value);
    if (windows == nullptr) {
        return false;
    }
    for (const Value& value : *windows) {
        const Element window = *value.asElement();
        auto number = ax.windowNumber(window);
        // Without a number there is no key to store the window under. Skipping known windows keeps
        // onNewWindow from firing again for them.
        if (!number || elements_.contains(*number)) {
            continue;
        }
        const AxResult subrole = ax.copyAttribute(window, ax::subrole);
        // A failed subrole read counts as not standard, so that window too waits out the rejection
        // age.
        if (subrole.ok() && subrole.value.asString() == ax::standardWindow) {
            elements_[*number] = window;
            owners_[*number] = pid;
            // Called after both maps are filled, so a handler that looks the window up finds its
            // element and owner.
            if (onNewWindow) {
                onNewWindow(window, pid);
            }
        } else {
            rejected_[*number] = platform_.dispatch.now();
        }
    }
    return true;
}

// Windows without a known owner, a running application or a bundle identifier are left out, so the
// result can be smaller than the input. A title that cannot be read becomes an empty string and
// the window keeps its entry.
WindowKeys WindowServer::keys(const std::vector<WindowNumber>& windows) const {
    WindowKeys result;
    for (WindowNumber window : windows) {
        auto owner = owners_.find(window);
        if (owner == owners_.end()) {
            continue;
        }
        auto app = platform_.workspace.application(owner->second);
        if (!app || !app->bundleIdentifier) {
            continue;
        }
        std::string title;
        if (auto element = elements_.find(window); element != elements_.end()) {
            const AxResult read = platform_.accessibility.copyAttribute(element->second, ax::title);
            if (read.ok()) {
                title = read.value.asString().value_or("");
            }
        }
        result[window] = WindowKey{*app->bundleIdentifier, std::move(title)};
    }
    return result;
}

// Unlike keys, gives one entry per requested window, empty when there is no icon, so callers can
// match icons to windows by index.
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
        result.push_back(icon);
    }
    return result;
}

// Without a pid the frontmost application is asked. The answer comes straight from accessibility
// and is not checked against elements_, so it can name a window that list does not return.
std::optional<WindowNumber> WindowServer::focusedWindow(std::optional<ProcessId> pid) const {
    if (!pid) {
        auto frontmost = platform_.workspace.frontmostApplication();
        if (!frontmost) {
            return std::nullopt;
        }
        pid = frontmost->pid;
    }
    Accessibility& ax = platform_.accessibility;
    const AxResult read = ax.copyAttribute(ax.application(*pid), ax::focusedWindow);
    if (!read.ok()) {
        return std::nullopt;
    }
    auto window = read.value.asElement();
    return window ? ax.windowNumber(*window) : std::nullopt;
}

} // namespace vesk
