// Client and application changes from root property changes and client structure events.
#include "platform/linux/x11/client_tracker.h"

#include "platform/linux/x11/classification.h"
#include "platform/linux/x11/client_windows.h"
#include "platform/linux/x11/focus.h"

#include <algorithm>
#include <utility>

namespace vesk::x11 {

ClientTracker::ClientTracker(Connection& connection, const Atoms& atoms, RootReader& root,
                             FactsReader& facts, WindowNumbers& numbers, WindowRecords& records)
    : connection_(connection)
    , atoms_(atoms)
    , root_(root)
    , facts_(facts)
    , numbers_(numbers)
    , records_(records) {}

void ClientTracker::start() {
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_.raw(), connection_.root(), XCB_CW_EVENT_MASK, &mask);
    root_.follow();
    connection_.flush();
    rescan(false);
    refreshActive(false);
}

void ClientTracker::selectClientEvents(xcb_window_t window) {
    std::uint32_t mask = clientEventMask;
    xcb_change_window_attributes(connection_.raw(), window, XCB_CW_EVENT_MASK, &mask);
    records_.follow(window, true);
}

void ClientTracker::rescan(bool report) {
    RootFacts root = root_.read(rootClients);
    if (root.timedOut) {
        rescanOwed_ = true;
        return;
    }
    rescanOwed_ = false;
    managed_ = root.wm.has_value();
    std::vector<xcb_window_t> candidates;
    if (managed_) {
        candidates = root.clients;
    } else {
        // Without a window manager every mapped, ordinary top-level window holds a client;
        // one that frames them without announcing itself holds them inside its frames.
        std::vector<xcb_window_t> tops;
        for (const WindowFacts& f : facts_.read(root.children, factAttributes)) {
            rescanOwed_ = rescanOwed_ || f.timedOut;
            if (f.exists && f.viewable && !f.overrideRedirect && !f.inputOnly) {
                tops.push_back(f.id);
            }
        }
        for (xcb_window_t w :
             clientWindows(connection_, atoms_.wmState, tops, connection_.deadline())) {
            if (w != XCB_WINDOW_NONE) {
                candidates.push_back(w);
            }
        }
    }
    std::set<xcb_window_t> present(candidates.begin(), candidates.end());
    std::vector<xcb_window_t> gone;
    for (xcb_window_t w : records_.trackedClients()) {
        if (present.count(w) == 0) {
            gone.push_back(w);
        }
    }
    for (xcb_window_t w : gone) {
        forget(w, false);
    }
    std::vector<xcb_window_t> added;
    for (xcb_window_t w : candidates) {
        if (!records_.tracks(w)) {
            added.push_back(w);
        }
    }
    if (added.empty()) {
        return;
    }
    // Events are selected before the facts are read, so that no change in between is lost.
    for (xcb_window_t w : added) {
        selectClientEvents(w);
    }
    const std::uint64_t seen = records_.statesSeen();
    std::vector<WindowFacts> facts = facts_.read(added, trackedFacts | describedFacts);
    records_.keepStates(facts, seen);
    std::vector<xcb_window_t> tracked;
    for (const WindowFacts& f : facts) {
        // A client the server did not describe in time stays untracked until the retry.
        rescanOwed_ = rescanOwed_ || f.timedOut;
        if (f.exists) {
            records_.keepTakesFocus(f.id, f.takesFocus);
            tracked.push_back(f.id);
        }
    }
    // Frames first, so that a listener of the reports below finds them.
    for (const WindowFacts& f : facts) {
        if (f.exists) {
            TrackedClient client;
            client.facts = f;
            records_.track(f.id, std::move(client));
        }
    }
    findFrames(tracked, false);
    for (const WindowFacts& f : facts) {
        if (f.exists) {
            track(f, report);
        }
    }
}

void ClientTracker::findFrames(const std::vector<xcb_window_t>& windows, bool report) {
    if (windows.empty()) {
        return;
    }
    Connection& c = connection_;
    const Deadline deadline = c.deadline();
    std::vector<xcb_window_t> frames = topLevels(c, windows, deadline);
    std::vector<xcb_get_geometry_cookie_t> cookies;
    for (xcb_window_t frame : frames) {
        cookies.push_back(xcb_get_geometry(c.raw(), frame != XCB_WINDOW_NONE ? frame : c.root()));
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        auto g = c.wait<xcb_get_geometry_reply_t>(cookies[i], deadline);
        if (!records_.tracks(windows[i]) || frames[i] == XCB_WINDOW_NONE || !g.ok()) {
            continue;
        }
        records_.setFrame(windows[i], frames[i]);
        const double b = g->border_width;
        frameConfigured(windows[i], Rect(g->x, g->y, g->width + 2 * b, g->height + 2 * b), report);
    }
}

void ClientTracker::frameConfigured(xcb_window_t window, const Rect& rect, bool report) {
    std::optional<Rect> before;
    ProcessId pid = 0;
    if (!records_.editClient(window, [&](TrackedClient& client) {
            before = std::exchange(client.frameRect, rect);
            pid = client.pid;
        })) {
        return;
    }
    if (!report || !before) {
        return;
    }
    const bool moved = before->origin() != rect.origin();
    const bool resized = before->size() != rect.size();
    if (moved || resized) {
        frameChanged.fire(window, pid, moved, resized);
    }
}

void ClientTracker::drained() {
    // A transaction's check of the monitors found them changed (no event comes for a monitor
    // a client sets); its reply woke this drain.
    if (root_.takeMonitorChange()) {
        screensChanged.fire();
    }
    // A burst of events (a window manager rewrites its lists several times per change) costs
    // one read of each.
    if (std::exchange(clientsChanged_, false)) {
        rescan(true);
    }
    if (!framesOwed_.empty()) {
        std::vector<xcb_window_t> owed(framesOwed_.begin(), framesOwed_.end());
        framesOwed_.clear();
        findFrames(owed, true);
    }
    if (!statesOwed_.empty()) {
        checkStates();
    }
    if (std::exchange(activeMayHaveChanged_, false)) {
        refreshActive(true);
    }
    reportAppeared();
}

void ClientTracker::retry() {
    if (rescanOwed_) {
        rescan(true);
    }
    if (activeOwed_) {
        refreshActive(true);
    }
    reportAppeared();
}

void ClientTracker::checkStates() {
    // Only the states are read: a window manager rewrites them at every iconify and return,
    // the rest of a description stays as it was.
    std::vector<xcb_window_t> owed;
    for (xcb_window_t w : statesOwed_) {
        if (records_.tracks(w)) {
            owed.push_back(w);
        }
    }
    statesOwed_.clear();
    if (owed.empty()) {
        return;
    }
    const std::uint64_t seen = records_.statesSeen();
    const unsigned int sentAfter = connection_.answeredUpTo();
    std::vector<WindowFacts> fresh = facts_.read(owed, factState);
    records_.keepStates(fresh, seen);
    for (const WindowFacts& f : fresh) {
        if (!f.exists) {
            if (f.timedOut && records_.tracks(f.id)) {
                records_.markStale(f.id); // its description is read again, state and all
            }
            continue;
        }
        bool changed = false;
        ProcessId pid = 0;
        const bool tracked = records_.editClient(f.id, [&](TrackedClient& client) {
            client.facts.state = f.state;
            const WindowStates now = statesOf(f.state);
            changed = std::exchange(client.states, now) != now;
            pid = client.pid;
        });
        if (!tracked) {
            continue;
        }
        if (changed) {
            statesChanged.fire(f.id, pid);
        }
        if (records_.hidden(f.id) && !f.state.iconic && !f.state.hidden) {
            clientRestored.fire(f.id, sentAfter);
        }
    }
}

void ClientTracker::reportAppeared() {
    // After the active window is read, so that a listener can tell whether the new process is
    // already the active one.
    for (ProcessId pid : std::exchange(appeared_, {})) {
        if (hasWindows(pid)) {
            applicationAppeared.fire(pid);
        }
    }
}

void ClientTracker::track(const WindowFacts& f, bool report) {
    const ProcessId pid = f.pid.value_or(0);
    const std::uint64_t order = order_++;
    std::uint64_t processOrder = order;
    std::vector<xcb_window_t> own = windowsOf(pid);
    std::erase(own, f.id);
    if (!own.empty()) {
        processOrder = records_.client(own.front())->processOrder;
    } else if (pid != 0 && report &&
               std::find(appeared_.begin(), appeared_.end(), pid) == appeared_.end()) {
        appeared_.push_back(pid);
    }
    // Its frame, found before, stays.
    records_.editClient(f.id, [&](TrackedClient& client) {
        client.pid = pid;
        client.order = order;
        client.processOrder = processOrder;
        client.facts = f;
        client.facts.icon.reset();
        client.states = statesOf(f.state);
    });
    if (report) {
        windowAppeared.fire(f.id, pid);
        if (active_ == f.id) {
            // The window became active before it could be described: that report had no
            // owner, so nobody could take it in. Now it has one.
            activeChanged.fire(active_, activePid());
        }
    }
}

void ClientTracker::forget(xcb_window_t window, bool destroyed) {
    const std::optional<ProcessId> pid = pidOf(window);
    if (!records_.tracks(window)) {
        return;
    }
    framesOwed_.erase(window);
    statesOwed_.erase(window);
    records_.follow(window, false, destroyed);
    windowGone.fire(window, pid.value_or(0), destroyed);
    if (pid && !hasWindows(*pid)) {
        applicationGone.fire(*pid);
    }
}

std::optional<xcb_window_t> ClientTracker::focusedClient() {
    return focusedTopLevel(connection_);
}

void ClientTracker::refreshActive(bool report) {
    std::optional<xcb_window_t> active;
    if (managed_) {
        RootFacts root = root_.read(rootActive);
        if (root.timedOut) {
            activeOwed_ = true;
            return;
        }
        active = root.activeWindow;
    } else {
        active = focusedClient();
    }
    activeOwed_ = false;
    if (active == active_) {
        return;
    }
    active_ = active;
    if (report) {
        activeChanged.fire(active_, activePid());
    }
}

void ClientTracker::handle(const xcb_generic_event_t* event) {
    const xcb_window_t root = connection_.root();
    if (root_.changesScreens(event)) {
        screensChanged.fire();
    }
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == root) {
            if (e->atom == atoms_.netClientList || e->atom == atoms_.netClientListStacking ||
                e->atom == atoms_.netSupportingWmCheck) {
                clientsChanged_ = true;
                activeMayHaveChanged_ = true;
            } else if (e->atom == atoms_.netActiveWindow) {
                activeMayHaveChanged_ = true;
            } else if (e->atom == atoms_.netCurrentDesktop ||
                       e->atom == atoms_.netNumberOfDesktops) {
                desktopChanged.fire();
            }
        } else if (records_.tracks(e->window)) {
            if (e->atom == atoms_.netWmIcon) {
                iconChanged.fire(e->window);
            } else if (e->atom == XCB_ATOM_WM_HINTS) {
                iconHintsChanged.fire(e->window);
            } else if (e->atom == XCB_ATOM_WM_NAME || e->atom == atoms_.netWmName) {
                titleChanged.fire(e->window, pidOf(e->window).value_or(0));
            } else if (e->atom == atoms_.netWmState || e->atom == atoms_.wmState) {
                statesOwed_.insert(e->window);
            }
        }
        break;
    }
    case XCB_CREATE_NOTIFY: {
        // A new top-level window: its id may be a destroyed window's, whose number it must
        // not inherit.
        auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
        if (e->parent == root) {
            numbers_.created(e->window, event->full_sequence);
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (e->event == root) {
            topLevelRestacked.fire(e->window);
            // A frame (or, without a window manager, a client) the server moved or resized.
            if (auto client = records_.clientIn(e->window)) {
                const double b = e->border_width;
                frameConfigured(*client, Rect(e->x, e->y, e->width + 2 * b, e->height + 2 * b),
                                true);
            }
        }
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        // A window manager that starts (or restarts) frames its clients anew.
        auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        if (e->event == e->window && records_.tracks(e->window)) {
            framesOwed_.insert(e->window);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (e->event == e->window) {
            forget(e->window, true);
            if (active_ == e->window) {
                activeMayHaveChanged_ = true;
            }
        } else if (e->event == root && !managed_) {
            clientsChanged_ = true;
        }
        // After the reports above, which still name the window by its number.
        numbers_.retire(e->window);
        break;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        // Without a window manager, mapping is what makes a window a client.
        auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // An unmapped window no longer covers anything, but what lay under it shows again.
        if (e->event == root) {
            topLevelRestacked.fire(e->window);
        }
        if (e->event == root && !managed_) {
            clientsChanged_ = true;
            activeMayHaveChanged_ = true;
        }
        break;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
        if (!managed_) {
            activeMayHaveChanged_ = true;
        }
        break;
    default:
        break;
    }
}

std::vector<ProcessId> ClientTracker::processes() const {
    return records_.processes();
}

std::optional<ProcessId> ClientTracker::pidOf(xcb_window_t window) const {
    ProcessId pid = 0;
    records_.editClient(window, [&](const TrackedClient& client) { pid = client.pid; });
    return pid != 0 ? std::optional(pid) : std::nullopt;
}

std::vector<std::optional<WindowFacts>>
ClientTracker::described(const std::vector<xcb_window_t>& windows) {
    std::vector<xcb_window_t> stale;
    std::vector<xcb_window_t> stateChanged;
    for (xcb_window_t w : windows) {
        if (records_.tracks(w) && records_.takeStale(w)) {
            stale.push_back(w);
        } else if (records_.tracks(w) && !records_.state(w)) {
            stateChanged.push_back(w);
        }
    }
    if (!stateChanged.empty()) {
        // A state event not yet drained: the state alone is read.
        const std::uint64_t seen = records_.statesSeen();
        std::vector<WindowFacts> fresh = facts_.read(stateChanged, factState);
        records_.keepStates(fresh, seen);
        for (const WindowFacts& f : fresh) {
            if (f.exists) {
                records_.editClient(f.id,
                                    [&](TrackedClient& client) { client.facts.state = f.state; });
            }
        }
    }
    if (!stale.empty()) {
        const std::uint64_t seen = records_.statesSeen();
        std::vector<WindowFacts> fresh = facts_.read(stale, describedFacts);
        records_.keepStates(fresh, seen);
        for (WindowFacts& f : fresh) {
            if (f.timedOut) {
                records_.markStale(f.id); // kept as it was, and read again next time
                continue;
            }
            if (f.exists && records_.editClient(f.id, [&f](TrackedClient& client) {
                    WindowFacts& kept = client.facts;
                    kept.className = std::move(f.className);
                    kept.title = std::move(f.title);
                    kept.type = f.type;
                    kept.transientFor = f.transientFor;
                    kept.state = f.state;
                    kept.takesFocus = f.takesFocus;
                })) {
                records_.keepTakesFocus(f.id, f.takesFocus);
            }
        }
    }
    std::vector<std::optional<WindowFacts>> result;
    result.reserve(windows.size());
    for (xcb_window_t w : windows) {
        auto client = records_.client(w);
        result.push_back(client ? std::optional<WindowFacts>(std::move(client->facts))
                                : std::nullopt);
    }
    return result;
}

std::optional<ProcessId> ClientTracker::activePid() const {
    return active_ ? pidOf(*active_) : std::nullopt;
}

} // namespace vesk::x11
