// One pipelined read of the root window's EWMH properties, its children and the monitors.
#include "platform/linux/x11/root_facts.h"

#include "platform/linux/x11/property.h"

#include <algorithm>
#include <utility>

#include <xcb/randr.h>

namespace vesk::x11 {

namespace {

// The length of a get-property request counts 32-bit units, so this asks for at most 65536 items
// (256 KiB); the server cuts a longer list there.
constexpr std::uint32_t listItems = 1u << 16;
/// The window manager's check, kept with the facts.
constexpr std::uint32_t keptCheck = 1u << 31;

/// Whether sequence number a comes at or after b (they wrap).
bool atOrAfter(unsigned int a, unsigned int b) {
    // The unsigned difference read as signed survives the wrap: a = 2 and b = 0xFFFFFFFF differ by
    // 3, so a is later. This holds while the two lie less than 2^31 requests apart.
    return static_cast<int>(a - b) >= 0;
}

/// The RootFact bits and the check's, by index.
std::uint32_t factBit(std::size_t index) {
    // Must cover the slots of forgottenAt_: indexes 0 to 3 give bits 0 to 3, index 4 gives bit 31,
    // which lies clear of rootAll.
    return index < 4 ? 1u << index : keptCheck;
}

// Asks for any type and deletes nothing, so checking type and format is left to whoever decodes
// the reply.
xcb_get_property_cookie_t rootProperty(Connection& c, xcb_atom_t atom, std::uint32_t items) {
    return xcb_get_property(c.raw(), 0, c.root(), atom, XCB_GET_PROPERTY_TYPE_ANY, 0, items);
}

// Sets timedOut on a timeout or a broken connection and never clears it, so one flag can gather
// the outcome of a whole batch. An error reply leaves the flag alone.
std::optional<Property> take(Connection& c, xcb_get_property_cookie_t cookie, Deadline deadline,
                             bool& timedOut) {
    auto reply = c.wait<xcb_get_property_reply_t>(cookie, deadline);
    if (reply.status == WaitStatus::timeout || reply.status == WaitStatus::broken) {
        timedOut = true;
    }
    return Property::from(reply.value.get());
}

/// The window manager's check and the facts named, from one answer into another.
void copyFacts(const RootFacts& from, RootFacts& to, std::uint32_t facts) {
    // Copied whatever the facts, because the other window-manager answers mean something only
    // together with the manager they came from.
    to.wm = from.wm;
    to.supported = from.supported;
    if (facts & rootClients) {
        to.clients = from.clients;
        to.children = from.children;
    }
    if (facts & rootDesktops) {
        to.currentDesktop = from.currentDesktop;
        to.desktopCount = from.desktopCount;
        to.workarea = from.workarea;
    }
    if (facts & rootActive) {
        to.activeWindow = from.activeWindow;
    }
    if (facts & rootMonitors) {
        to.monitors = from.monitors;
    }
}

} // namespace

bool RootFacts::supports(xcb_atom_t atom) const {
    // A list without a manager counts for nothing: after its manager has gone, no atom is
    // supported.
    return wm && std::find(supported.begin(), supported.end(), atom) != supported.end();
}

bool KnownRoot::supports(xcb_atom_t atom) const {
    return managed && std::find(supported.begin(), supported.end(), atom) != supported.end();
}

KnownRoot RootReader::known() const {
    std::lock_guard lock(lock_);
    // A proven manager takes precedence. One that only holds the screen is reported as managed but
    // with no window, so callers must test `managed`, not `manager`.
    if (knownWm_ == XCB_WINDOW_NONE && heldSupported_) {
        return KnownRoot{true, XCB_WINDOW_NONE, *heldSupported_, knownPrimary_};
    }
    return KnownRoot{knownWm_ != XCB_WINDOW_NONE, knownWm_, knownSupported_, knownPrimary_};
}

RootReader::RootReader(Connection& connection, const Atoms& atoms)
    : connection_(connection)
    , atoms_(atoms) {}

RootFacts RootReader::read(std::uint32_t facts) {
    return read(facts, connection_.deadline());
}

RootFacts RootReader::read(std::uint32_t facts, Deadline deadline) {
    RootRequest request = send(facts);
    return collect(request, deadline);
}

void RootReader::follow() {
    Connection& c = connection_;
    if (c.hasMonitors()) {
        const auto* randr = xcb_get_extension_data(c.raw(), &xcb_randr_id);
        // Zero doubles as "no RandR events": noteEvent and changesScreens both test for it before
        // comparing event types.
        randrEvents_ = randr != nullptr ? randr->first_event : 0;
        xcb_randr_select_input(
            c.raw(), c.root(),
            XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
    }
    // Whatever was read before the events were selected may have changed unseen.
    std::lock_guard lock(lock_);
    following_ = true;
    kept_ = 0;
    // A read already in flight carries the old count in its request, so keep() turns its answers
    // down.
    ++forgotten_;
    ++clientsForgotten_;
}

void RootReader::noteEvent(const xcb_generic_event_t* event) {
    // The top bit only marks an event sent by another client; it is masked off so that such events
    // match their type too.
    const std::uint8_t type = event->response_type & 0x7f;
    // An event carries the number of the last request the server had handled when it was sent,
    // which lets it be ordered against the requests of a read.
    const unsigned int at = event->full_sequence;
    const xcb_window_t root = connection_.root();
    const Atoms& a = atoms_;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window != root) {
            return;
        }
        if (e->atom == a.netClientList || e->atom == a.netClientListStacking) {
            forget(rootClients, at);
        } else if (e->atom == a.netCurrentDesktop || e->atom == a.netNumberOfDesktops ||
                   e->atom == a.netWorkarea) {
            forget(rootDesktops, at);
        } else if (e->atom == a.netActiveWindow) {
            forget(rootActive, at);
        } else if (e->atom == a.netSupportingWmCheck || e->atom == a.netSupported) {
            // Clients, desktops and the active window are all read on the manager's word, so a new
            // check or supported list drops everything.
            forget(rootAll | keptCheck, at);
        }
        return;
    }
    if (randrEvents_ != 0 && (type == randrEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                              type == randrEvents_ + XCB_RANDR_NOTIFY)) {
        // forget() takes and releases the lock itself, and the mutex is not recursive, so the lock
        // below may only be taken afterwards.
        forget(rootMonitors, at);
        std::lock_guard lock(lock_);
        // From here the monitors are subject to the time limit again, until another transaction
        // checks them.
        monitorsChecked_ = false;
        return;
    }
    // The reported-to window sits at the same place in all structure events.
    const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    switch (type) {
    case XCB_DESTROY_NOTIFY:
    case XCB_CREATE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
        // The window manager's check window may be the one that came or went.
        forget(rootAll | keptCheck, at, true);
        return;
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
        // The root's children stay the same; what a search found in them may not.
        if (e->event == root) {
            std::lock_guard lock(lock_);
            ++clientsForgotten_;
        }
        return;
    case XCB_CONFIGURE_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
        // Structure events may also be reported to the window itself; only those reported to the
        // root tell of the order of its children.
        if (e->event == root) {
            restacked(event);
        }
        return;
    default:
        return;
    }
}

void RootReader::restacked(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    xcb_window_t window = XCB_WINDOW_NONE;
    // Directly above this sibling; none for the bottom, the window itself for the top.
    xcb_window_t above = XCB_WINDOW_NONE;
    if (type == XCB_CONFIGURE_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        window = e->window;
        above = e->above_sibling;
    } else {
        const auto* e = reinterpret_cast<const xcb_circulate_notify_event_t*>(event);
        window = e->window;
        above = e->place == XCB_PLACE_ON_TOP ? e->window : xcb_window_t{XCB_WINDOW_NONE};
    }
    // The lock covers both the search and the edit, since the kept children are reordered in place
    // rather than read again.
    std::lock_guard lock(lock_);
    std::vector<xcb_window_t>& children = keptFacts_.children;
    auto it = std::find(children.begin(), children.end(), window);
    if ((kept_ & rootClients) == 0 || it == children.end()) {
        // Nothing kept to reorder, or a child the kept answer does not know: read again.
        kept_ &= ~rootClients;
        // Noted as well as cleared, so that a read already in flight, whose answer may predate
        // this event, is not kept either.
        noteForgotten(rootClients, event->full_sequence);
        return;
    }
    // Taken out first, then put back in its new place: with children 10, 20, 30 and 30 now
    // directly above 10, the list becomes 10, 20 and then 10, 30, 20.
    children.erase(it);
    // The mark moves only forward. keep() refuses a client read whose first request is not later
    // than it, since that reply could bring back the older order.
    if (!reorderedAt_ || atOrAfter(event->full_sequence, *reorderedAt_)) {
        reorderedAt_ = event->full_sequence;
    }
    if (above == window) {
        children.push_back(window);
    } else if (above == XCB_WINDOW_NONE) {
        children.insert(children.begin(), window);
    } else if (auto sibling = std::find(children.begin(), children.end(), above);
               sibling != children.end()) {
        // The list runs bottom to top, so the place after the sibling is the one directly above
        // it.
        children.insert(sibling + 1, window);
    } else {
        // The sibling is unknown, so the true place is too. The window goes back in to keep the
        // list whole, but the list is no longer given as an answer.
        children.push_back(window);
        kept_ &= ~rootClients;
        noteForgotten(rootClients, event->full_sequence);
    }
}

bool RootReader::changesScreens(const xcb_generic_event_t* event) const {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return e->window == connection_.root() && e->atom == atoms_.netWorkarea;
    }
    return randrEvents_ != 0 && (type == randrEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                 type == randrEvents_ + XCB_RANDR_NOTIFY);
}

void RootReader::noteForgotten(std::uint32_t facts, unsigned int sequence) {
    for (std::size_t bit = 0; bit < forgottenAt_.size(); ++bit) {
        auto& at = forgottenAt_[bit];
        // Only a later event moves the mark, so an event noted out of turn cannot hide a newer
        // one.
        if ((facts & factBit(bit)) && (!at || atOrAfter(sequence, *at))) {
            at = sequence;
        }
    }
}

bool RootReader::forgottenSince(std::uint32_t facts, unsigned int sequence) const {
    for (std::size_t bit = 0; bit < forgottenAt_.size(); ++bit) {
        const auto& at = forgottenAt_[bit];
        // Equal numbers count as since: for a read starting at request 100, an event numbered 100
        // may come after that request was answered, while one numbered 99 came before it.
        if ((facts & factBit(bit)) && at && atOrAfter(*at, sequence)) {
            return true;
        }
    }
    return false;
}

void RootReader::wrote(unsigned int sequence) {
    std::lock_guard lock(lock_);
    // Nothing is forgotten here; send() holds back the affected answers while the mark stands.
    unseenWrite_ = sequence;
}

void RootReader::forget(std::uint32_t facts, unsigned int sequence, bool children) {
    std::lock_guard lock(lock_);
    // Only the bits go. The values stay in keptFacts_ but are not given out until keep() sets the
    // bits again.
    kept_ &= ~facts;
    noteForgotten(facts, sequence);
    if (children) {
        ++clientsForgotten_;
    }
}

std::uint64_t RootReader::clientsForgotten() const {
    std::lock_guard lock(lock_);
    return clientsForgotten_;
}

void RootReader::keep(const RootFacts& r, const RootRequest& q) {
    std::lock_guard lock(lock_);
    // The check is tested along with the facts asked for, since an answer read under one manager
    // must not be kept under the next. A restack matters only to a read of the clients.
    if (!following_ || r.timedOut || forgotten_ != q.forgotten ||
        forgottenSince(q.facts | keptCheck, q.sentFrom) ||
        ((q.facts & rootClients) && reorderedAt_ && atOrAfter(*reorderedAt_, q.sentFrom))) {
        return;
    }
    if ((kept_ & keptCheck) == 0 || keptFacts_.wm != r.wm) {
        // Another window manager: nothing kept of the one before stands.
        kept_ = 0;
    }
    // Only the facts asked for are overwritten, so separate reads add up: clients first and
    // desktops later leave both standing.
    copyFacts(r, keptFacts_, q.facts);
    if (q.facts & rootMonitors) {
        monitorsKept_ = Clock::now();
        // An ordinary read clears the mark, which puts its monitors under the time limit.
        monitorsChecked_ = q.checking;
    }
    kept_ |= q.facts | keptCheck;
}

RootFacts RootReader::keptAnswer(std::uint32_t facts) {
    RootFacts r;
    {
        std::lock_guard lock(lock_);
        copyFacts(keptFacts_, r, facts);
    }
    // As a read that asked for no monitors: the whole root.
    if (r.monitors.empty()) {
        // primary() takes the front of the list, so the list must never be left empty.
        const auto& s = connection_.screen();
        r.monitors = usableMonitors({}, s.width_in_pixels, s.height_in_pixels);
    }
    return r;
}

RootRequest RootReader::checkMonitors() {
    {
        std::lock_guard lock(lock_);
        // With this bit cleared, send() cannot answer from what is kept and has to ask the server.
        // The other kept facts are untouched.
        kept_ &= ~rootMonitors;
    }
    RootRequest q = send(rootMonitors);
    q.checking = true;
    return q;
}

RootRequest RootReader::send(std::uint32_t facts) {
    Connection& c = connection_;
    const Atoms& a = atoms_;
    RootRequest q;
    q.facts = facts;
    // Every event already sent has its say before a kept answer is given; the replies read
    // before it brought theirs.
    const unsigned int answered = c.answeredUpTo();
    c.catchUp();
    {
        std::lock_guard lock(lock_);
        // A snapshot that collectSent() relies on to tell whether knownCheck was sent; another
        // thread may change knownWm_ in between.
        q.known = knownWm_;
        q.forgotten = forgotten_;
        const std::uint32_t needed = facts | keptCheck;
        // Monitors not checked by a transaction expire after keptMonitorsFor; checked ones skip
        // the clock.
        if ((facts & rootMonitors) && !monitorsChecked_ &&
            Clock::now() - monitorsKept_ > keptMonitorsFor) {
            kept_ &= ~rootMonitors;
        }
        // A copy, so that an unseen write holds answers back for this call only and they count
        // again once it is cleared.
        std::uint32_t standing = kept_;
        if (unseenWrite_) {
            // With a write numbered 120, replies read up to 120 still hold the answers back; one
            // up to 121 clears the mark.
            if (atOrAfter(*unseenWrite_, answered)) {
                standing &= ~(rootClients | rootActive);
            } else {
                unseenWrite_.reset(); // its events have been looked at (catchUp)
            }
        }
        // Kept answers are given all or nothing: if one needed fact is missing, everything asked
        // for is read afresh.
        if (following_ && (standing & needed) == needed) {
            q.kept = true;
            return q;
        }
    }
    q.check = rootProperty(c, a.netSupportingWmCheck, 1);
    // This must stay the first request of the batch. keep() compares events with its number, and a
    // request sent before it could miss a change without that being noticed.
    q.sentFrom = q.check.sequence;
    q.owner = xcb_get_selection_owner(c.raw(), a.wmS0);
    // Asked at once of the window manager believed to run; only a new one costs a second trip.
    if (q.known != XCB_WINDOW_NONE) {
        // Goes to the manager's own window, not the root, to see whether it still points to
        // itself.
        q.knownCheck =
            xcb_get_property(c.raw(), 0, q.known, a.netSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1);
    }
    if (facts & rootClients) {
        q.stacking = rootProperty(c, a.netClientListStacking, listItems);
        q.list = rootProperty(c, a.netClientList, listItems);
        q.tree = xcb_query_tree(c.raw(), c.root());
    }
    if (facts & rootDesktops) {
        q.current = rootProperty(c, a.netCurrentDesktop, 1);
        q.count = rootProperty(c, a.netNumberOfDesktops, 1);
        q.workarea = rootProperty(c, a.netWorkarea, listItems);
    }
    if (facts & rootActive) {
        q.active = rootProperty(c, a.netActiveWindow, 1);
    }
    if ((facts & rootMonitors) && c.hasMonitors()) {
        // The last argument asks for active monitors only.
        q.monitors = xcb_randr_get_monitors(c.raw(), c.root(), 1);
    }
    // Without the flush the requests could wait in the output buffer while the caller does other
    // work before collecting.
    c.flush();
    return q;
}

RootFacts RootReader::collect(const RootRequest& q, Deadline deadline) {
    // No request was sent for a kept answer, so its cookies are empty and must not be waited for.
    if (q.kept) {
        return keptAnswer(q.facts);
    }
    RootFacts r = collectSent(q, deadline);
    if ((q.facts & rootMonitors) && !r.timedOut) {
        std::lock_guard lock(lock_);
        // The first read has nothing to compare with and so reports no change.
        if (lastMonitors_ && *lastMonitors_ != r.monitors) {
            monitorsChanged_ = true;
        }
        lastMonitors_ = r.monitors;
    }
    keep(r, q);
    return r;
}

bool RootReader::takeMonitorChange() {
    std::lock_guard lock(lock_);
    // Reads and clears in one step under the lock, so a change is told to one caller only.
    return std::exchange(monitorsChanged_, false);
}

RootFacts RootReader::collectSent(const RootRequest& q, Deadline deadline) {
    Connection& c = connection_;
    const Atoms& a = atoms_;
    const std::uint32_t facts = q.facts;
    const xcb_window_t known = q.known;
    RootFacts r;
    auto wm = windowFrom(take(c, q.check, deadline, r.timedOut));
    bool proven = false;
    if (known != XCB_WINDOW_NONE) {
        // Taken even when the root names another window, so that the reply does not stay queued.
        auto self = windowFrom(take(c, q.knownCheck, deadline, r.timedOut));
        // Both the root and the window itself must name the remembered manager. When they do, its
        // supported list comes from memory and no second round trip is needed.
        proven = wm && *wm == known && self && *self == known;
    }
    std::vector<xcb_atom_t> supported;
    if (wm && !proven) {
        auto selfCookie =
            xcb_get_property(c.raw(), 0, *wm, a.netSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1);
        // Sent before the first wait, so both questions to a new manager share one round trip.
        auto supportedCookie = rootProperty(c, a.netSupported, 4096);
        auto self = windowFrom(take(c, selfCookie, deadline, r.timedOut));
        auto names = take(c, supportedCookie, deadline, r.timedOut);
        proven = self && *self == *wm;
        if (proven && names && names->type == XCB_ATOM_ATOM) {
            supported = items32(*names);
        }
        // A late reply says nothing about the manager, so what was known stays as it was.
        if (!r.timedOut) {
            std::lock_guard lock(lock_);
            // None for an unproven window; the next read then sends no knownCheck.
            knownWm_ = proven ? *wm : xcb_window_t{XCB_WINDOW_NONE};
            knownSupported_ = supported;
        }
    } else if (proven) {
        std::lock_guard lock(lock_);
        supported = knownSupported_;
    } else if (!r.timedOut) {
        // The window manager that was known has gone (or its check window lies).
        std::lock_guard lock(lock_);
        knownWm_ = XCB_WINDOW_NONE;
        knownSupported_.clear();
    }
    auto owner = c.wait<xcb_get_selection_owner_reply_t>(q.owner, deadline);
    if (proven) {
        r.wm = wm;
        r.supported = std::move(supported);
    } else if (owner.ok() && owner->owner != XCB_WINDOW_NONE && !r.timedOut) {
        // A window manager that holds the screen without proving itself: mutter started with
        // --replace loses its check to the old one's exit. Its EWMH lists count all the same.
        auto names = take(c, rootProperty(c, a.netSupported, 4096), deadline, r.timedOut);
        // Owning the selection is not enough: without a non-empty list of atoms the holder is
        // treated as no manager at all.
        if (names && names->type == XCB_ATOM_ATOM && !names->bytes.empty()) {
            // Here `wm` is the selection's owner, not a check window.
            r.wm = owner->owner;
            r.supported = items32(*names);
        }
    }
    if (!r.timedOut) {
        std::lock_guard lock(lock_);
        // Held only while the manager is unproven, since known() falls back on this list when
        // there is no proven one.
        if (!proven && r.wm) {
            heldSupported_ = r.supported;
        } else {
            heldSupported_.reset();
        }
    }

    if (facts & rootClients) {
        // Both replies are collected even without a manager, but then their contents are ignored,
        // as a manager that has gone may leave its lists behind.
        auto stack = take(c, q.stacking, deadline, r.timedOut);
        auto plain = take(c, q.list, deadline, r.timedOut);
        if (r.wm) {
            r.clients = clientsFrom(stack, plain);
        }
        auto children = c.wait<xcb_query_tree_reply_t>(q.tree, deadline);
        if (children.ok()) {
            const xcb_window_t* ids = xcb_query_tree_children(children.value.get());
            // Copied, because the ids point into the reply's own memory.
            r.children.assign(ids, ids + xcb_query_tree_children_length(children.value.get()));
        } else if (children.status != WaitStatus::error) {
            // An error reply leaves the children empty without failing the read; any other failure
            // marks it as timed out.
            r.timedOut = true;
        }
    }
    if (facts & rootDesktops) {
        auto cur = take(c, q.current, deadline, r.timedOut);
        auto num = take(c, q.count, deadline, r.timedOut);
        auto area = take(c, q.workarea, deadline, r.timedOut);
        // Otherwise the defaults stand: desktop 0 of 1, with no work area.
        if (r.wm) {
            DesktopFacts d = desktopsFrom(cur, num, area);
            r.desktopCount = d.count;
            r.currentDesktop = d.current;
            r.workarea = d.workarea;
        }
    }
    if (facts & rootActive) {
        auto p = take(c, q.active, deadline, r.timedOut);
        if (r.wm) {
            r.activeWindow = windowFrom(p);
        }
    }
    if ((facts & rootMonitors) && c.hasMonitors()) {
        auto reply = c.wait<xcb_randr_get_monitors_reply_t>(q.monitors, deadline);
        if (reply.ok()) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply.value.get());
            // The reply's length counts 4-byte units after the 32-byte header: one monitor with
            // one output takes 24 + 4 bytes, so length is 7 and the size 60. A malformed reply
            // becomes an empty list.
            r.monitors = monitorsFrom(bytes, 32 + std::size_t{reply.value->length} * 4)
                             .value_or(std::vector<Monitor>{});
        } else {
            r.timedOut = r.timedOut || reply.status != WaitStatus::error;
        }
    }
    const auto& s = c.screen();
    // Runs even when no monitors were asked for, so that primary() holds for every answer.
    r.monitors = usableMonitors(std::move(r.monitors), s.width_in_pixels, s.height_in_pixels);
    // Without this test, the whole-screen fallback of a read that asked for no monitors would
    // replace the real primary rectangle.
    if ((facts & rootMonitors) && !r.timedOut) {
        std::lock_guard lock(lock_);
        knownPrimary_ = r.primary();
    }
    return r;
}

} // namespace vesk::x11
