// Client and application changes from root property changes and client structure events.
#include "platform/linux/x11/client_tracker.h"

#include "platform/linux/x11/focus.h"

#include <algorithm>
#include <set>
#include <utility>

namespace vesk::x11 {

namespace {

constexpr std::uint32_t clientEvents =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;

} // namespace

ClientTracker::ClientTracker(Connection& connection, const Atoms& atoms, RootReader& root,
                             FactsReader& facts, WindowNumbers& numbers)
    : connection_(connection)
    , atoms_(atoms)
    , root_(root)
    , facts_(facts)
    , numbers_(numbers) {}

void ClientTracker::start() {
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_.raw(), connection_.root(), XCB_CW_EVENT_MASK, &mask);
    root_.follow();
    connection_.flush();
    rescan(false);
    refreshActive(false);
}

void ClientTracker::selectClientEvents(xcb_window_t window) {
    std::uint32_t mask = clientEvents;
    xcb_change_window_attributes(connection_.raw(), window, XCB_CW_EVENT_MASK, &mask);
    if (onFollowed) {
        onFollowed(window, true);
    }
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
        // Without a window manager every mapped, ordinary top-level window is a client.
        for (const WindowFacts& f : facts_.read(root.children, factAttributes)) {
            rescanOwed_ = rescanOwed_ || f.timedOut;
            if (f.exists && f.viewable && !f.overrideRedirect && !f.inputOnly) {
                candidates.push_back(f.id);
            }
        }
    }
    std::set<xcb_window_t> present(candidates.begin(), candidates.end());
    std::vector<xcb_window_t> gone;
    for (const auto& entry : clients_) {
        if (present.count(entry.first) == 0) {
            gone.push_back(entry.first);
        }
    }
    for (xcb_window_t w : gone) {
        forget(w, false);
    }
    std::vector<xcb_window_t> added;
    for (xcb_window_t w : candidates) {
        if (clients_.count(w) == 0) {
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
    for (const WindowFacts& f : facts_.read(added, trackedFacts | describedFacts)) {
        // A client the server did not describe in time stays untracked until the retry.
        rescanOwed_ = rescanOwed_ || f.timedOut;
        if (f.exists) {
            track(f, report);
        }
    }
}

void ClientTracker::drained() {
    // A burst of events (a window manager rewrites its lists several times per change) costs
    // one read of each.
    if (std::exchange(clientsChanged_, false)) {
        rescan(true);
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

void ClientTracker::reportAppeared() {
    // After the active window is read, so that a listener can tell whether the new process is
    // already the active one.
    for (ProcessId pid : std::exchange(appeared_, {})) {
        if (byProcess_.count(pid) != 0) {
            applicationAppeared.fire(pid);
        }
    }
}

void ClientTracker::track(const WindowFacts& f, bool report) {
    Client client;
    client.pid = f.pid.value_or(0);
    if (f.client) {
        client.size = f.client->size();
    }
    client.order = order_++;
    client.facts = f;
    client.facts.icon.reset();
    clients_[f.id] = client;
    if (client.pid != 0) {
        auto& own = byProcess_[client.pid];
        if (own.empty() && report &&
            std::find(appeared_.begin(), appeared_.end(), client.pid) == appeared_.end()) {
            appeared_.push_back(client.pid);
        }
        firstSeen_.emplace(client.pid, client.order);
        own.push_back(f.id);
    }
    if (report && client.pid != 0) {
        windowAppeared.fire(f.id, client.pid);
        if (active_ == f.id) {
            // The window became active before it could be described: that report had no
            // owner, so nobody could take it in. Now it has one.
            activeChanged.fire(active_, client.pid);
        }
    }
}

void ClientTracker::forget(xcb_window_t window, bool destroyed) {
    auto it = clients_.find(window);
    if (it == clients_.end()) {
        return;
    }
    ProcessId pid = it->second.pid;
    clients_.erase(it);
    if (onFollowed) {
        onFollowed(window, false);
    }
    if (pid == 0) {
        return;
    }
    auto own = byProcess_.find(pid);
    bool last = true;
    if (own != byProcess_.end()) {
        std::erase(own->second, window);
        last = own->second.empty();
        if (last) {
            byProcess_.erase(own);
        }
    }
    windowGone.fire(window, pid, destroyed);
    if (last) {
        firstSeen_.erase(pid);
        applicationGone.fire(pid);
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
        } else if (auto it = clients_.find(e->window); it != clients_.end()) {
            if (e->atom == atoms_.netWmIcon) {
                iconChanged.fire(e->window);
            } else if (e->atom == XCB_ATOM_WM_HINTS) {
                iconHintsChanged.fire(e->window);
            } else if (describes(e->atom)) {
                it->second.stale = true;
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
        }
        // Only the client's own notification counts; the root's copy (substructure) would
        // report it twice when no window manager runs.
        if (e->event != e->window) {
            break;
        }
        auto it = clients_.find(e->window);
        if (it == clients_.end()) {
            break;
        }
        Size size{static_cast<double>(e->width), static_cast<double>(e->height)};
        if (onClientSize) {
            onClientSize(e->window, size, event->full_sequence);
        }
        bool changed = it->second.size && *it->second.size != size;
        it->second.size = size;
        if (changed && it->second.pid != 0) {
            windowResized.fire(e->window, it->second.pid);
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
        bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        // An unmapped window no longer covers anything, but what lay under it shows again.
        if (e->event == root) {
            topLevelRestacked.fire(e->window);
        }
        // A client's own map notification: its window list entry is unchanged (a client
        // iconified and restored stays in the window manager's list), only listeners of the
        // map itself care.
        if (mapped && e->event == e->window && clients_.count(e->window) != 0) {
            clientMapped.fire(e->window);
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
    std::vector<std::pair<std::uint64_t, ProcessId>> seen;
    for (const auto& [pid, order] : firstSeen_) {
        seen.emplace_back(order, pid);
    }
    std::sort(seen.begin(), seen.end());
    std::vector<ProcessId> result;
    for (const auto& entry : seen) {
        result.push_back(entry.second);
    }
    return result;
}

std::optional<ProcessId> ClientTracker::pidOf(xcb_window_t window) const {
    auto it = clients_.find(window);
    if (it == clients_.end() || it->second.pid == 0) {
        return std::nullopt;
    }
    return it->second.pid;
}

std::vector<xcb_window_t> ClientTracker::windowsOf(ProcessId pid) const {
    auto own = byProcess_.find(pid);
    return own != byProcess_.end() ? own->second : std::vector<xcb_window_t>{};
}

std::vector<std::optional<WindowFacts>>
ClientTracker::described(const std::vector<xcb_window_t>& windows) {
    std::vector<xcb_window_t> stale;
    for (xcb_window_t w : windows) {
        auto it = clients_.find(w);
        if (it != clients_.end() && it->second.stale) {
            stale.push_back(it->second.facts.id);
        }
    }
    if (!stale.empty()) {
        for (WindowFacts& f : facts_.read(stale, describedFacts)) {
            auto it = clients_.find(f.id);
            if (it == clients_.end() || f.timedOut) {
                continue; // kept as it was, and read again next time
            }
            it->second.stale = false;
            if (f.exists) {
                it->second.facts.className = std::move(f.className);
                it->second.facts.title = std::move(f.title);
                it->second.facts.type = f.type;
                it->second.facts.transientFor = f.transientFor;
                it->second.facts.state = f.state;
            }
        }
    }
    std::vector<std::optional<WindowFacts>> result;
    result.reserve(windows.size());
    for (xcb_window_t w : windows) {
        auto it = clients_.find(w);
        result.push_back(it != clients_.end() ? std::optional<WindowFacts>(it->second.facts)
                                              : std::nullopt);
    }
    return result;
}

bool ClientTracker::describes(xcb_atom_t atom) const {
    return atom == XCB_ATOM_WM_CLASS || atom == XCB_ATOM_WM_NAME || atom == atoms_.netWmName ||
           atom == XCB_ATOM_WM_TRANSIENT_FOR || atom == atoms_.netWmWindowType ||
           atom == atoms_.netWmState;
}

std::optional<ProcessId> ClientTracker::activePid() const {
    return active_ ? pidOf(*active_) : std::nullopt;
}

} // namespace vesk::x11
