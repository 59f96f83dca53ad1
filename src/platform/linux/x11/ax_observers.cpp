// Registration and delivery of accessibility notifications.
#include "platform/linux/x11/ax_observers.h"

#include <vector>

namespace vesk::x11 {

namespace {

// Application registrations are filed under the pid alone, so the element's id plays no part in
// matching. notify() relies on this when it builds its application element with id 0.
std::string key(const Element& e) {
    return std::to_string(e.pid);
}

} // namespace

X11AxObserver::X11AxObserver(ObserverHub& hub, ProcessId pid, AxCallback callback)
    : hub_(hub)
    , pid_(pid)
    , callback_(std::move(callback))
    , id_(hub.add(this)) {}

X11AxObserver::~X11AxObserver() {
    hub_.remove(id_);
}

AxStatus X11AxObserver::addNotification(const Element& element, std::string_view name) {
    bool appName = name == ax::windowCreated || name == ax::focusedWindowChanged;
    bool windowName = name == ax::uiElementDestroyed || name == ax::resized;
    if (!appName && !windowName) {
        return ax::notificationUnsupported;
    }
    if (appName) {
        if (element.kind != Element::Kind::application) {
            return ax::notificationUnsupported;
        }
        // The insertion doubles as the duplicate check: second is false when the pair was already
        // there.
        if (!applicationNames_.emplace(key(element), std::string(name)).second) {
            return ax::notificationAlreadyRegistered;
        }
        return ax::success;
    }
    // Ids beyond 32 bits are refused before the cast, since 0x100000001 cut to 32 bits would be 1,
    // another window's number.
    if (element.kind != Element::Kind::window || element.id > 0xffffffffu) {
        return ax::notificationUnsupported;
    }
    auto window = static_cast<WindowNumber>(element.id);
    // Checked before windowExists(), which costs a round trip, so a repeated registration is
    // reported as such even if the window has since gone.
    if (windowNames_.count({window, std::string(name)}) != 0) {
        return ax::notificationAlreadyRegistered;
    }
    if (!hub_.windowExists(window)) {
        return ax::invalidUIElement;
    }
    windowNames_.emplace(window, std::string(name));
    return ax::success;
}

bool X11AxObserver::wants(const Element& element, std::string_view name) const {
    if (element.kind == Element::Kind::window) {
        return windowNames_.count({static_cast<WindowNumber>(element.id), std::string(name)}) != 0;
    }
    return applicationNames_.count({key(element), std::string(name)}) != 0;
}

void X11AxObserver::dropWindow(WindowNumber window) {
    // These are the two names addNotification() accepts for windows. Another one added there must
    // be erased here too, or it would outlive its window.
    windowNames_.erase({window, std::string(ax::uiElementDestroyed)});
    windowNames_.erase({window, std::string(ax::resized)});
}

void X11AxObserver::deliver(const Element& element, std::string_view name) const {
    if (callback_) {
        callback_(*this, element, name);
    }
}

ObserverHub::ObserverHub(ClientTracker& tracker, WindowNumbers& numbers,
                         std::function<bool(xcb_window_t)> exists)
    : numbers_(numbers)
    , exists_(std::move(exists)) {
    appeared_ = tracker.windowAppeared.connect([this](xcb_window_t w, ProcessId pid) {
        notify(pid, windowElement(w, pid), ax::windowCreated, false);
    });
    active_ = tracker.activeChanged.connect(
        [this](std::optional<xcb_window_t> w, std::optional<ProcessId> pid) {
            // A window without a known owner is skipped here; the tracker fires activeChanged
            // again with the pid once it has described that window.
            if (w && pid) {
                notify(*pid, windowElement(*w, *pid), ax::focusedWindowChanged, false);
            }
        });
    gone_ = tracker.windowGone.connect([this](xcb_window_t w, ProcessId pid, bool destroyed) {
        const Element element = windowElement(w, pid);
        notify(pid, element, ax::uiElementDestroyed, true);
        if (destroyed) {
            // Dropped only after notify(), which still needs the registrations to find its
            // receivers. Every observer is visited because window registrations match by number,
            // whatever pid the observer has.
            for (auto& entry : observers_) {
                entry.second->dropWindow(static_cast<WindowNumber>(element.id));
            }
        }
    });
    resized_ = tracker.windowResized.connect([this](xcb_window_t w, ProcessId pid) {
        notify(pid, windowElement(w, pid), ax::resized, true);
    });
}

Element ObserverHub::windowElement(xcb_window_t window, ProcessId pid) {
    return Element{Element::Kind::window, pid, numbers_.number(window)};
}

bool ObserverHub::windowExists(WindowNumber window) const {
    auto id = numbers_.window(window);
    return id && exists_(*id);
}

std::uint64_t ObserverHub::add(X11AxObserver* observer) {
    // Ids count up and are not handed out again, so an id saved by notify() cannot come to mean an
    // observer created during a callback.
    std::uint64_t id = next_++;
    observers_[id] = observer;
    return id;
}

void ObserverHub::remove(std::uint64_t id) {
    observers_.erase(id);
}

void ObserverHub::notify(ProcessId pid, const Element& element, std::string_view name,
                         bool byWindow) {
    // A callback may destroy observers (its own included); each is looked up again before use.
    std::vector<std::uint64_t> ids;
    for (const auto& entry : observers_) {
        ids.push_back(entry.first);
    }
    const Element application{Element::Kind::application, pid, 0};
    for (std::uint64_t id : ids) {
        auto it = observers_.find(id);
        if (it == observers_.end()) {
            continue;
        }
        X11AxObserver* observer = it->second;
        // Window names match the element itself. Application names need the observer's own pid and
        // a registration on the application, yet the element delivered is still the window: for a
        // new window of pid 42, observers of 42 receive that window.
        bool registered = byWindow ? observer->wants(element, name)
                                   : observer->pid() == pid && observer->wants(application, name);
        if (registered) {
            observer->deliver(element, name);
        }
    }
}

} // namespace vesk::x11
