// The per-window records of writes, parks and returns, kept current by events.
#include "platform/linux/x11/window_records.h"

#include <algorithm>
#include <utility>

namespace vesk::x11 {

namespace {

/// Windows come and go and their records go with them; a table that grows past this anyway
/// (windows destroyed unseen) loses the records that hold no park first.
constexpr std::size_t maxRecords = 4096;

} // namespace

WindowRecords::WindowRecords(const Atoms& atoms, xcb_window_t root)
    : atoms_(atoms)
    , root_(root) {}

void WindowRecords::forgetShown(Record& r) {
    r.shown.reset();
    ++r.shownChanges;
}

void WindowRecords::forgetShown(Record& r, unsigned int sequence) {
    r.shown.reset();
    if (!r.shownEventAt || static_cast<int>(sequence - *r.shownEventAt) > 0) {
        r.shownEventAt = sequence;
    }
}

void WindowRecords::noteStructure(std::uint8_t type, const xcb_generic_event_t* event) {
    // The reported-to and the reported window sit at the same place in all of them.
    const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    auto geometryOf = [event] {
        const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        return std::array<std::int32_t, 5>{c->x, c->y, c->width, c->height, c->border_width};
    };
    Record* r = nullptr;
    bool own = false;
    xcb_window_t client = XCB_WINDOW_NONE;
    if (e->event == e->window) {
        auto it = records_.find(e->window);
        r = it != records_.end() ? &it->second : nullptr;
        own = true;
        client = e->window;
    } else if (e->event == root_ && root_ != XCB_WINDOW_NONE) {
        if (auto f = byFrame_.find(e->window); f != byFrame_.end()) {
            auto it = records_.find(f->second);
            r = it != records_.end() ? &it->second : nullptr;
            client = f->second;
        }
    }
    if (r == nullptr) {
        return;
    }
    if (type == XCB_CONFIGURE_NOTIFY) {
        if (own && r->client && r->geometry) {
            // A notification sent before the last read was answered tells less than the read
            // did; one after a write of ours may still be the window manager's answer to an
            // earlier request. Either would make the next move resize the window back.
            const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            KnownGeometry& known = *r->geometry;
            if (!known.written && event->full_sequence >= known.answered) {
                known.client = Size{static_cast<double>(c->width), static_cast<double>(c->height)};
            }
        }
        auto& last = own ? r->ownGeometry : r->frameGeometry;
        const auto now = geometryOf();
        if (last == now) {
            return; // a restack
        }
        last = now;
        if (r->shown && r->frame == client && e->window == client) {
            // Its own frame, a child of the root: the notification tells where it stands now.
            const auto b = static_cast<std::uint16_t>(now[4]);
            r->shown->client = Rect(now[0] + b, now[1] + b, now[2], now[3]);
            r->shown->borderWidth = b;
            if (!r->shownEventAt || static_cast<int>(event->full_sequence - *r->shownEventAt) > 0) {
                r->shownEventAt = event->full_sequence;
            }
            return;
        }
    }
    if (type == XCB_REPARENT_NOTIFY && own) {
        // In another frame now: nothing is kept until the tracker has found it.
        byFrame_.erase(r->frame);
        r->frame = XCB_WINDOW_NONE;
    }
    forgetShown(*r, event->full_sequence);
}

bool WindowRecords::describes(xcb_atom_t atom) const {
    const Atoms& a = atoms_;
    return atom == XCB_ATOM_WM_CLASS || atom == XCB_ATOM_WM_NAME || atom == a.netWmName ||
           atom == XCB_ATOM_WM_TRANSIENT_FOR || atom == a.netWmWindowType || atom == a.netWmState ||
           atom == a.wmState || atom == XCB_ATOM_WM_HINTS || atom == a.wmProtocols;
}

void WindowRecords::noteEvent(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->atom == atoms_.netWmDesktop || e->atom == atoms_.netFrameExtents ||
            e->atom == atoms_.netWmWindowOpacity) {
            std::lock_guard lock(lock_);
            if (auto it = records_.find(e->window); it != records_.end()) {
                forgetShown(it->second, event->full_sequence);
            }
            return;
        }
        if (!describes(e->atom)) {
            return;
        }
        std::lock_guard lock(lock_);
        const bool state = e->atom == atoms_.netWmState || e->atom == atoms_.wmState;
        if (state) {
            ++stateChanges_;
        }
        auto it = records_.find(e->window);
        if (it == records_.end()) {
            return;
        }
        Record& r = it->second;
        if (state) {
            r.state.reset(); // the tracker reads the state alone
        } else {
            r.stale = r.followed;
        }
        if (e->atom == XCB_ATOM_WM_HINTS || e->atom == atoms_.wmProtocols) {
            r.takesFocus.reset();
        }
    } else if (type == XCB_DESTROY_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        std::lock_guard lock(lock_);
        ++stateChanges_;
        noteStructure(type, event);
        if (auto f = byFrame_.find(e->window); f != byFrame_.end()) {
            if (auto client = records_.find(f->second); client != records_.end()) {
                client->second.frame = XCB_WINDOW_NONE; // its frame is gone
            }
            byFrame_.erase(f);
        }
        unmapped_.erase(e->window);
        if (auto it = records_.find(e->window); it != records_.end()) {
            if (auto f = byFrame_.find(it->second.frame);
                f != byFrame_.end() && f->second == e->window) {
                byFrame_.erase(f);
            }
            if (it->second.client) {
                // The tracker reports the window gone, with its process, and then forgets it.
                Record left;
                left.client = std::move(it->second.client);
                it->second = std::move(left);
            } else {
                records_.erase(it);
            }
        }
    } else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY ||
               type == XCB_REPARENT_NOTIFY || type == XCB_GRAVITY_NOTIFY ||
               type == XCB_CIRCULATE_NOTIFY) {
        std::lock_guard lock(lock_);
        if (type == XCB_MAP_NOTIFY || type == XCB_REPARENT_NOTIFY) {
            const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (e->event == root_ && root_ != XCB_WINDOW_NONE) {
                ++maps_;
                unmapped_.erase(e->window);
            }
        }
        noteStructure(type, event);
    }
}

std::optional<WindowFacts> WindowRecords::shown(xcb_window_t window, unsigned int answered) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    if (r == nullptr || !r->followed || r->frame == XCB_WINDOW_NONE ||
        (r->configuredAt && static_cast<int>(*r->configuredAt - answered) >= 0)) {
        return std::nullopt;
    }
    return r->shown;
}

void WindowRecords::configured(xcb_window_t window, unsigned int sequence) {
    std::lock_guard lock(lock_);
    auto it = records_.find(window);
    if (it == records_.end()) {
        return;
    }
    if (it->second.frame != window) {
        forgetShown(it->second); // framed after all: only a read tells
        return;
    }
    it->second.configuredAt = sequence;
}

std::uint64_t WindowRecords::shownSeen(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr ? r->shownChanges : 0;
}

void WindowRecords::keepShown(const std::vector<WindowFacts>& facts,
                              const std::vector<std::uint64_t>& seen, unsigned int sentFrom) {
    std::lock_guard lock(lock_);
    for (std::size_t i = 0; i < facts.size() && i < seen.size(); ++i) {
        const WindowFacts& f = facts[i];
        auto it = records_.find(f.id);
        if (!f.exists || f.timedOut || it == records_.end() || !it->second.followed ||
            it->second.frame == XCB_WINDOW_NONE || it->second.shownChanges != seen[i]) {
            continue;
        }
        if (const auto at = it->second.shownEventAt; at && static_cast<int>(*at - sentFrom) >= 0) {
            continue; // an event sent during or after the read: its answer may be older
        }
        WindowFacts kept = f;
        // Only what changes without a described property; the rest the tracker keeps.
        kept.icon.reset();
        kept.title.reset();
        kept.className.reset();
        it->second.shown = std::move(kept);
    }
}

bool WindowRecords::unmappedChild(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    if (unmapped_.count(window) == 0) {
        return false;
    }
    const Record* r = find(window);
    return r == nullptr || (!r->followed && !r->park && !r->revealTarget);
}

std::uint64_t WindowRecords::mapsSeen() const {
    std::lock_guard lock(lock_);
    return maps_;
}

void WindowRecords::keepUnmapped(const std::vector<WindowFacts>& facts, std::uint64_t seen,
                                 const std::vector<xcb_window_t>& children) {
    std::lock_guard lock(lock_);
    if (seen != maps_) {
        return;
    }
    for (const WindowFacts& f : facts) {
        if (f.exists && !f.timedOut && !f.viewable && unmapped_.size() < maxRecords &&
            std::find(children.begin(), children.end(), f.id) != children.end()) {
            unmapped_.insert(f.id);
        }
    }
}

void WindowRecords::wrote(xcb_window_t window) {
    std::lock_guard lock(lock_);
    if (auto it = records_.find(window); it != records_.end()) {
        forgetShown(it->second);
    }
}

void WindowRecords::setFrame(xcb_window_t window, xcb_window_t frame) {
    std::lock_guard lock(lock_);
    Record& r = at(window);
    if (r.frame == frame) {
        return;
    }
    if (auto f = byFrame_.find(r.frame); f != byFrame_.end() && f->second == window) {
        byFrame_.erase(f);
    }
    r.frame = frame;
    r.frameGeometry.reset();
    byFrame_[frame] = window;
    forgetShown(r);
}

WindowRecords::Record& WindowRecords::at(xcb_window_t window) {
    if (records_.size() >= maxRecords && records_.count(window) == 0) {
        std::erase_if(records_, [](const auto& entry) {
            return !entry.second.park && !entry.second.revealTarget && !entry.second.followed &&
                   !entry.second.client;
        });
        if (records_.size() >= maxRecords) {
            records_.clear();
            byFrame_.clear();
        }
    }
    return records_[window];
}

const WindowRecords::Record* WindowRecords::find(xcb_window_t window) const {
    auto it = records_.find(window);
    return it == records_.end() ? nullptr : &it->second;
}

void WindowRecords::follow(xcb_window_t window, bool followed, bool destroyed) {
    std::lock_guard lock(lock_);
    if (followed) {
        at(window).followed = true;
        return;
    }
    if (auto it = records_.find(window); it != records_.end()) {
        if (destroyed) {
            if (auto f = byFrame_.find(it->second.frame);
                f != byFrame_.end() && f->second == window) {
                byFrame_.erase(f);
            }
            records_.erase(it);
            return;
        }
        it->second.client.reset();
        it->second.followed = false;
        it->second.stale = false;
        it->second.state.reset();
        it->second.takesFocus.reset();
        forgetShown(it->second);
        if (auto f = byFrame_.find(it->second.frame); f != byFrame_.end() && f->second == window) {
            byFrame_.erase(f);
        }
        it->second.frame = XCB_WINDOW_NONE;
    }
}

bool WindowRecords::takeStale(xcb_window_t window) {
    std::lock_guard lock(lock_);
    auto it = records_.find(window);
    return it != records_.end() && std::exchange(it->second.stale, false);
}

void WindowRecords::markStale(xcb_window_t window) {
    std::lock_guard lock(lock_);
    if (auto it = records_.find(window); it != records_.end() && it->second.followed) {
        it->second.stale = true;
    }
}

std::optional<WindowState> WindowRecords::state(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr ? r->state : std::nullopt;
}

std::uint64_t WindowRecords::statesSeen() const {
    std::lock_guard lock(lock_);
    return stateChanges_;
}

void WindowRecords::keepStates(const std::vector<WindowFacts>& facts, std::uint64_t seen) {
    std::lock_guard lock(lock_);
    if (seen != stateChanges_) {
        return; // a change since the read was sent may be newer than what it found
    }
    for (const WindowFacts& f : facts) {
        if (auto it = records_.find(f.id);
            f.exists && it != records_.end() && it->second.followed) {
            it->second.state = f.state;
        }
    }
}

std::optional<bool> WindowRecords::takesFocus(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr ? r->takesFocus : std::nullopt;
}

void WindowRecords::keepTakesFocus(xcb_window_t window, bool takes) {
    std::lock_guard lock(lock_);
    if (auto it = records_.find(window); it != records_.end() && it->second.followed) {
        it->second.takesFocus = takes;
    }
}

std::optional<KnownGeometry> WindowRecords::geometry(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr ? r->geometry : std::nullopt;
}

void WindowRecords::noteGeometry(xcb_window_t window, const KnownGeometry& geometry) {
    std::lock_guard lock(lock_);
    at(window).geometry = geometry;
}

std::optional<TrackedClient> WindowRecords::client(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr ? r->client : std::nullopt;
}

bool WindowRecords::tracks(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr && r->client;
}

void WindowRecords::track(xcb_window_t window, TrackedClient client) {
    std::lock_guard lock(lock_);
    at(window).client = std::move(client);
}

std::vector<xcb_window_t> WindowRecords::trackedClients(std::optional<ProcessId> of) const {
    std::lock_guard lock(lock_);
    std::vector<std::pair<std::uint64_t, xcb_window_t>> own;
    for (const auto& [window, r] : records_) {
        if (r.client && (!of || r.client->pid == *of)) {
            own.emplace_back(r.client->order, window);
        }
    }
    std::sort(own.begin(), own.end());
    std::vector<xcb_window_t> windows;
    for (const auto& entry : own) {
        windows.push_back(entry.second);
    }
    return windows;
}

std::vector<ProcessId> WindowRecords::processes() const {
    std::lock_guard lock(lock_);
    std::map<ProcessId, std::uint64_t> first;
    for (const auto& entry : records_) {
        if (const auto& c = entry.second.client; c && c->pid != 0) {
            first.emplace(c->pid, c->processOrder);
        }
    }
    std::vector<std::pair<std::uint64_t, ProcessId>> seen;
    for (const auto& [pid, order] : first) {
        seen.emplace_back(order, pid);
    }
    std::sort(seen.begin(), seen.end());
    std::vector<ProcessId> pids;
    for (const auto& entry : seen) {
        pids.push_back(entry.second);
    }
    return pids;
}

std::optional<xcb_window_t> WindowRecords::clientIn(xcb_window_t frame) const {
    std::lock_guard lock(lock_);
    auto it = byFrame_.find(frame);
    return it != byFrame_.end() ? std::optional(it->second) : std::nullopt;
}

std::optional<xcb_window_t> WindowRecords::frameOf(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr && r->frame != XCB_WINDOW_NONE ? std::optional(r->frame) : std::nullopt;
}

std::optional<Point> WindowRecords::placedCorner(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr ? r->placed : std::nullopt;
}

void WindowRecords::placed(xcb_window_t window, std::optional<Point> corner) {
    std::lock_guard lock(lock_);
    Record& r = at(window);
    r.park.reset();
    if (!corner) {
        return;
    }
    r.placed = corner;
    if (r.revealTarget) {
        r.revealTarget = corner;
    }
}

void WindowRecords::confirmPlaced(xcb_window_t window, Point corner) {
    std::lock_guard lock(lock_);
    if (auto it = records_.find(window); it != records_.end() && it->second.placed) {
        it->second.placed = corner;
    }
}

void WindowRecords::revealing(xcb_window_t window, Point corner) {
    std::lock_guard lock(lock_);
    Record& r = at(window);
    // Noted before it stops counting as hidden, so that no read in between finds it neither
    // hidden nor on its way back.
    r.revealTarget = corner;
    r.park.reset();
    r.placed = corner;
}

void WindowRecords::parked(xcb_window_t window, Point asked) {
    std::lock_guard lock(lock_);
    Record& r = at(window);
    ParkRecord park;
    park.asked = asked;
    if (r.park) {
        park.hidden = r.park->hidden;
        park.kept = r.park->kept;
        park.provenAt = r.park->provenAt;
    }
    r.park = park;
    r.placed.reset();
    // A window on its way back that is parked again is no longer awaited there.
    r.revealTarget.reset();
}

void WindowRecords::hid(xcb_window_t window, Point kept) {
    std::lock_guard lock(lock_);
    if (auto it = records_.find(window); it != records_.end() && it->second.park) {
        it->second.park->hidden = true;
        it->second.park->kept = kept;
        it->second.park->provenAt.reset();
    }
}

void WindowRecords::provedHidden(xcb_window_t window, unsigned int answered) {
    std::lock_guard lock(lock_);
    if (auto it = records_.find(window);
        it != records_.end() && it->second.park && it->second.park->hidden) {
        it->second.park->provenAt = answered;
    }
}

std::optional<ParkRecord> WindowRecords::park(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr ? r->park : std::nullopt;
}

void WindowRecords::sentAway(xcb_window_t window, std::uint32_t home) {
    std::lock_guard lock(lock_);
    away_[window] = home;
}

void WindowRecords::cameBack(xcb_window_t window) {
    std::lock_guard lock(lock_);
    away_.erase(window);
}

std::optional<std::uint32_t> WindowRecords::awayFrom(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    auto it = away_.find(window);
    return it == away_.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
}

bool WindowRecords::hidden(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr && r->park && r->park->hidden;
}

std::optional<Point> WindowRecords::restoredByAnother(xcb_window_t window, unsigned int sentAfter) {
    std::lock_guard lock(lock_);
    auto it = records_.find(window);
    if (it == records_.end()) {
        return std::nullopt;
    }
    Record& r = it->second;
    // Sequence numbers wrap at 2^32; a difference of less than half the range orders them.
    if (!r.park || !r.park->hidden || !r.park->provenAt ||
        static_cast<std::int32_t>(sentAfter - *r.park->provenAt) <= 0) {
        return std::nullopt;
    }
    // Until it stands where the window manager had kept it, it is coming back like one this
    // program maps.
    Point kept = r.park->kept;
    r.park.reset();
    r.revealTarget = kept;
    return kept;
}

std::optional<std::optional<Rect>> WindowRecords::mark(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr ? r->mark : std::nullopt;
}

void WindowRecords::noteMark(xcb_window_t window, std::optional<Rect> frame) {
    std::lock_guard lock(lock_);
    at(window).mark = frame;
}

std::vector<xcb_window_t> WindowRecords::parkedWindows() const {
    std::lock_guard lock(lock_);
    std::vector<xcb_window_t> windows;
    for (const auto& [window, r] : records_) {
        if (r.park) {
            windows.push_back(window);
        }
    }
    return windows;
}

std::optional<std::vector<xcb_window_t>> WindowRecords::listed() const {
    std::lock_guard lock(lock_);
    return listed_;
}

void WindowRecords::noteListed(std::vector<xcb_window_t> windows) {
    std::lock_guard lock(lock_);
    listed_ = std::move(windows);
}

std::optional<Point> WindowRecords::revealTarget(xcb_window_t window) const {
    std::lock_guard lock(lock_);
    const Record* r = find(window);
    return r != nullptr ? r->revealTarget : std::nullopt;
}

std::map<xcb_window_t, Point> WindowRecords::revealTargets() const {
    std::lock_guard lock(lock_);
    std::map<xcb_window_t, Point> targets;
    for (const auto& [window, r] : records_) {
        if (r.revealTarget) {
            targets.emplace(window, *r.revealTarget);
        }
    }
    return targets;
}

void WindowRecords::arrived(const std::map<xcb_window_t, Point>& waited,
                            const std::vector<xcb_window_t>& which) {
    std::lock_guard lock(lock_);
    for (xcb_window_t w : which) {
        auto it = records_.find(w);
        auto asked = waited.find(w);
        // A window sent elsewhere meanwhile is awaited at its new target.
        if (it != records_.end() && asked != waited.end() &&
            it->second.revealTarget == asked->second) {
            it->second.revealTarget.reset();
        }
    }
}

} // namespace vesk::x11
