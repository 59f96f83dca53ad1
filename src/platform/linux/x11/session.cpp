// Opening the X session, and what its services share.
#include "platform/linux/x11/session.h"

#include "platform/linux/x11/client_windows.h"
#include "platform/linux/x11/focus.h"
#include "platform/linux/x11/park_mark.h"

#include <algorithm>
#include <cmath>

namespace vesk::x11 {

// Builds the session in steps that each give up with null, then answers the backend's questions
// over that one connection. Events go through watch to the root reader and the records, which is
// how remembered facts get dropped. Root facts are read first, window facts next, and the frames
// worked out from both end up in the records that later writes use. A caller's deadline is handed
// down through nested reads and tree walks, so they share one time limit instead of adding up
// their own.
std::unique_ptr<Session> Session::open(const std::string& displayName) {
    auto connection = Connection::open(displayName);
    if (!connection) {
        return nullptr;
    }
    auto atoms = Atoms::intern(*connection);
    if (!atoms) {
        return nullptr;
    }
    auto sync = WmSync::open(*connection, *atoms);
    if (!sync) {
        return nullptr;
    }
    return std::unique_ptr<Session>(new Session(std::move(connection), *atoms, std::move(sync)));
}

// Members are built in the order the header declares them, not the order written here, and the
// later ones take references to the earlier ones. Moving connection_, atoms_, sync_ or records_
// down in the class would hand out references to unbuilt objects. The parameters are moved from at
// once, so the parts must use connection_ and sync_.
Session::Session(std::unique_ptr<Connection> connection, const Atoms& atoms,
                 std::unique_ptr<WmSync> sync)
    : connection_(std::move(connection))
    , atoms_(atoms)
    , sync_(std::move(sync))
    , records_(atoms_, connection_->root())
    , reveals_(*connection_, records_)
    , numbers_([c = connection_.get()] { return c->answeredUpTo(); })
    , root_(*connection_, atoms_)
    , facts_(*connection_, atoms_)
    , writer_(*connection_, atoms_, *sync_, root_)
    , tracker_(*connection_, atoms_, root_, facts_, numbers_, records_) {
    // Set in the body, when root_ and records_ exist, since an event may reach both as soon as the
    // watcher is in place.
    connection_->setEventWatcher([this](const xcb_generic_event_t* event) { watch(event); });
    // A window this program iconified and did not map again was brought back by another
    // client (a task bar, the user): that is a wish to use it, so it is made the active window,
    // whose card the engine then shows.
    clientRestored_ = tracker_.clientRestored.connect([this](xcb_window_t window,
                                                             unsigned int sentAfter) {
        if (records_.restoredByAnother(window, sentAfter)) {
            // The context and the time stamp may each wait for the server; both are complete
            // before activate runs, and the flush then sends the request without waiting for a
            // reply.
            writer_.activate(window, writeContext(), sync_->serverTime(connection_->deadline()));
            connection_->flush();
        }
    });
}

void Session::watch(const xcb_generic_event_t* event) {
    root_.noteEvent(event);
    records_.noteEvent(event);
}

// Members are destroyed in reverse order, so the subscription ends before the tracker and the
// connection outlives the parts built on it. With the watcher still set, an event handled in
// between would reach root_ or records_ after their end.
Session::~Session() {
    // The parts the watcher reaches go before the connection.
    connection_->setEventWatcher(nullptr);
}

Settled Session::settle() {
    return settle(connection_->deadline());
}

Settled Session::settle(Deadline deadline) {
    // The barrier comes first, because a window can only stand at its target once the window
    // manager has carried out the write. Its outcome alone is returned; whether the windows
    // arrived is not reported.
    const Settled settled = sync_->settle(root_.known().managed, deadline);
    // A read answers in a few milliseconds; a quarter of the timeout leaves it room under load.
    auto reserve = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(connection_->timeout() / 4));
    // With a timeout of 4 s the reserve is 1 s, so this wait ends 1 s before the caller's deadline
    // and a read that follows still has time.
    reveals_.await([this](const auto& targets, Deadline d) { return arrived(targets, d); },
                   deadline - reserve);
    return settled;
}

std::vector<xcb_window_t> Session::arrived(const std::map<xcb_window_t, Point>& targets,
                                           Deadline deadline) {
    std::vector<xcb_window_t> windows;
    for (const auto& entry : targets) {
        windows.push_back(entry.first);
    }
    std::vector<xcb_window_t> result;
    for (const WindowFacts& f :
         facts_.read(windows, factAttributes | factState | factGeometry | factExtents, deadline)) {
        if (!f.exists) {
            // A window that is gone counts as arrived, or the wait for it would last until the
            // deadline. One that merely timed out is unknown and stays awaited.
            if (!f.timedOut) {
                result.push_back(f.id);
            }
            continue;
        }
        if (!f.viewable || f.state.hidden) {
            continue;
        }
        // Passing true for managed lets missing extents be measured from the frame window, as the
        // target is the corner of the outer frame, not of the client.
        auto frame = frameFor(f, true, deadline);
        Point target = targets.at(f.id);
        // One pixel of difference per axis is accepted: for a target of (100, 50) a frame at (101,
        // 49) has arrived, one at (102, 50) has not.
        if (frame && std::fabs(frame->x - target.x) <= 1 && std::fabs(frame->y - target.y) <= 1) {
            result.push_back(f.id);
        }
    }
    return result;
}

bool Session::flushWrites() {
    settle();
    // Only this round trip decides the answer: a window manager that did not finish in time still
    // gives true if the server replies.
    return connection_->sync(connection_->deadline()) == WaitStatus::ok;
}

void Session::adoptParks() {
    RootFacts root = root_.read(rootClients | rootMonitors);
    if (root.timedOut) {
        return;
    }
    const bool managed = root.wm.has_value();
    const std::vector<xcb_window_t> windows =
        managed ? root.clients : unmanagedClients(root, connection_->deadline());
    Connection& c = *connection_;
    // The list and all marks are asked for before any reply is read, so the number of windows does
    // not multiply the round trips.
    xcb_get_property_cookie_t list = parkedlist::ask(c, atoms_);
    std::vector<xcb_get_property_cookie_t> marks;
    for (xcb_window_t w : windows) {
        marks.push_back(parkmark::ask(c, atoms_, w));
    }
    auto facts = facts_.read(windows, factAttributes | factState | factGeometry | factExtents);
    Deadline deadline = c.deadline();
    const std::optional<std::vector<xcb_window_t>> listed = parkedlist::read(c, list, deadline);
    // An absent list differs from an empty one: it is not noted, and countsAsParked receives it as
    // absent.
    if (listed) {
        records_.noteListed(*listed);
    }
    const xcb_screen_t& screen = c.screen();
    const Rect rootRect(0, 0, screen.width_in_pixels, screen.height_in_pixels);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // Read ahead of every continue, so each reply asked for is collected. windows, marks and
        // facts are matched by index and must keep the same order.
        const std::optional<Rect> mark = parkmark::read(c, marks[i], deadline);
        const WindowFacts& f = facts[i];
        if (f.exists) {
            records_.noteMark(f.id, mark);
        }
        if (!countsAsParked(windows[i], mark, listed) || !f.exists) {
            continue;
        }
        auto frame = frameFor(f, managed, deadline);
        if (!frame) {
            continue;
        }
        const bool iconified = managed && (f.state.hidden || f.state.iconic);
        // A mark alone is not enough: a window that is neither iconified nor mapped at a park
        // corner is left alone. The corner test uses root coordinates, while the park is recorded
        // in global ones, relative to the primary monitor.
        if (iconified || (f.viewable && isParkFrame(*frame, rootRect))) {
            records_.parked(f.id, rootToGlobal(*frame, root.primary()).origin());
        }
        if (iconified) {
            records_.hid(f.id, frame->origin());
            records_.provedHidden(f.id, c.answeredUpTo());
        }
    }
}

std::vector<xcb_window_t> Session::stacked(const RootFacts& root, Deadline deadline) {
    std::map<xcb_window_t, std::size_t> rank;
    for (std::size_t i = 0; i < root.children.size(); ++i) {
        rank[root.children[i]] = i;
    }
    // The frames the tracker knows; the others found by walking up the tree.
    std::vector<xcb_window_t> frame(root.clients.size(), XCB_WINDOW_NONE);
    std::vector<xcb_window_t> unknown;
    std::vector<std::size_t> where;
    for (std::size_t i = 0; i < root.clients.size(); ++i) {
        // A remembered frame that is not among this root's children cannot be ranked, so its
        // client is looked up again like one with no known frame.
        if (auto known = tracker_.frameOf(root.clients[i]); known && rank.count(*known) != 0) {
            frame[i] = *known;
        } else {
            unknown.push_back(root.clients[i]);
            where.push_back(i);
        }
    }
    // found[j] answers unknown[j], and where[j] leads back to that client's position in the list.
    std::vector<xcb_window_t> found = topLevels(*connection_, unknown, deadline);
    for (std::size_t j = 0; j < found.size(); ++j) {
        frame[where[j]] = found[j];
    }
    std::vector<std::pair<std::size_t, std::size_t>> order; // (frame rank, list position)
    for (std::size_t i = 0; i < frame.size(); ++i) {
        auto it = rank.find(frame[i]);
        order.emplace_back(it != rank.end() ? it->second : std::size_t{0}, i);
    }
    // Clients whose frames rank 5, 1 and 3 come out as second, third, first. A stable sort keeps
    // clients of equal rank in list order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<xcb_window_t> result;
    for (const auto& entry : order) {
        result.push_back(root.clients[entry.second]);
    }
    return result;
}

std::vector<xcb_window_t> Session::clients(const RootFacts& root) {
    return clients(root, connection_->deadline());
}

std::vector<xcb_window_t> Session::clients(const RootFacts& root, Deadline deadline) {
    if (root.wm) {
        return stacked(root, deadline);
    }
    std::vector<xcb_window_t> result;
    for (const WindowFacts& f :
         facts_.read(unmanagedClients(root, deadline), factAttributes, deadline)) {
        // Override-redirect windows, such as menus and tooltips, place themselves and are left
        // out, as are input-only ones. adoptParks takes the list without this filter.
        if (f.exists && f.viewable && !f.overrideRedirect && !f.inputOnly) {
            result.push_back(f.id);
        }
    }
    return result;
}

std::vector<xcb_window_t> Session::unmanagedClients(const RootFacts& root, Deadline deadline) {
    // The events of the root's children tell of every change that could put another client
    // in one: while none came, the last search stands.
    connection_->catchUp();
    // Taken after catchUp, so that events already received have raised the count before it is
    // compared with the kept search.
    const std::uint64_t forgotten = root_.clientsForgotten();
    if (unmanaged_ && unmanaged_->forgotten == forgotten &&
        unmanaged_->clientOf.size() == root.children.size()) {
        // A restack changes the order, not what is in each child.
        std::vector<xcb_window_t> clients;
        for (const xcb_window_t child : root.children) {
            auto it = unmanaged_->clientOf.find(child);
            if (it == unmanaged_->clientOf.end()) {
                // A child the kept search does not know makes it useless as a whole: the emptied
                // list fails the test below and a new search runs.
                clients.clear();
                break;
            }
            if (it->second != XCB_WINDOW_NONE) {
                clients.push_back(it->second);
            }
        }
        if (!clients.empty() || root.children.empty()) {
            return clients;
        }
    }
    std::vector<xcb_window_t> found =
        clientWindows(*connection_, atoms_.wmState, root.children, deadline);
    // Must be checked before the erase below removes the evidence: a search with XCB_WINDOW_NONE
    // for any child is returned but not kept.
    const bool answered =
        std::find(found.begin(), found.end(), xcb_window_t{XCB_WINDOW_NONE}) == found.end();
    UnmanagedSearch search{forgotten, {}};
    for (std::size_t i = 0; i < found.size(); ++i) {
        search.clientOf[root.children[i]] = found[i];
    }
    std::erase(found, xcb_window_t{XCB_WINDOW_NONE});
    connection_->catchUp();
    // A change during the search raises the count, and the result may then mix old and new
    // children. It is still returned, but the next call searches again.
    if (answered && root_.clientsForgotten() == forgotten) {
        unmanaged_ = std::move(search);
    }
    return found;
}

WriteContext Session::writeContext() {
    KnownRoot known = root_.known();
    // The read's result is not used directly; the reader remembers it, and known() is asked again.
    // If the primary monitor is still unknown, the context gets an empty rectangle.
    if (!known.primary) {
        root_.read(rootMonitors);
        known = root_.known();
    }
    WriteContext context;
    context.managed = known.managed;
    context.manager = known.manager;
    context.supportsMoveResize = known.supports(atoms_.netMoveresizeWindow);
    context.supportsRestack = known.supports(atoms_.netRestackWindow);
    context.supportsActivate = known.supports(atoms_.netActiveWindow);
    context.supportsUndecorated = known.supports(atoms_.obWmStateUndecorated);
    context.primary = known.primary.value_or(Rect());
    return context;
}

Decoration Session::decorationFor(const WindowFacts& f, bool managed, Deadline deadline) {
    // Measuring needs a window manager, missing extents and a client rectangle; otherwise the
    // facts at hand decide without a round trip.
    if (!managed || f.extents || !f.client) {
        return decorationOf(f, managed);
    }
    Connection& c = *connection_;
    const xcb_window_t top = topLevels(c, {f.id}, deadline).front();
    if (top == XCB_WINDOW_NONE || top == f.id) {
        return decorationOf(f, false); // not reparented: the window is its own frame
    }
    auto g = c.wait<xcb_get_geometry_reply_t>(xcb_get_geometry(c.raw(), top), deadline);
    if (!g.ok()) {
        return decorationOf(f, false);
    }
    // X gives the outer corner but a size without the border: a frame 800 wide with a border of 2
    // takes up 804. Its position is already in root coordinates, the top-level window being a
    // child of the root.
    double b = g->border_width;
    Rect frame(g->x, g->y, g->width + 2 * b, g->height + 2 * b);
    return decorationBetween(*f.client, frame).value_or(decorationOf(f, false));
}

std::optional<Rect> Session::frameFor(const WindowFacts& f, bool managed, Deadline deadline) {
    if (!f.client) {
        return std::nullopt;
    }
    return expanded(*f.client, decorationFor(f, managed, deadline));
}

std::vector<std::optional<KnownGeometry>>
Session::geometries(const std::vector<xcb_window_t>& windows, Deadline deadline) {
    std::vector<std::optional<KnownGeometry>> result;
    std::vector<xcb_window_t> unknown;
    const bool managed = root_.known().managed;
    for (xcb_window_t w : windows) {
        result.push_back(records_.geometry(w));
        // Geometry noted while a window manager ran says nothing reliable about decorations
        // without one, and the reverse, so it is read again.
        if (result.back() && result.back()->managed != managed) {
            result.back().reset();
        }
        if (!result.back()) {
            unknown.push_back(w);
        }
    }
    if (unknown.empty()) {
        return result;
    }
    std::map<xcb_window_t, KnownGeometry> read;
    for (const WindowFacts& f : facts_.read(unknown, factGeometry | factExtents, deadline)) {
        // Only a definite answer marks the number as gone; after a timeout the window may still
        // exist, and its entry just stays absent.
        if (!f.exists && !f.timedOut) {
            numbers_.markGone(f.id);
        }
        if (f.exists && f.client) {
            Decoration d = decorationFor(f, managed, deadline);
            noteGeometry(f.id, d, f.client->size());
            read[f.id] =
                KnownGeometry{d, f.client->size(), connection_->answeredUpTo(), false, managed};
        }
    }
    // Filled in by window id, so a window listed twice gets its geometry in both places and the
    // result keeps the order of windows.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!result[i]) {
            if (auto it = read.find(windows[i]); it != read.end()) {
                result[i] = it->second;
            }
        }
    }
    return result;
}

// Each note is stamped with the last answered request and with whether a window manager runs now;
// geometries uses the latter to reject notes from the other state.
void Session::noteGeometry(xcb_window_t window, const Decoration& decoration, Size client,
                           bool written) {
    records_.noteGeometry(window, KnownGeometry{decoration, client, connection_->answeredUpTo(),
                                                written, root_.known().managed});
}

std::string Session::monitorName(const Monitor& monitor) {
    if (monitor.name == XCB_ATOM_NONE) {
        return "screen";
    }
    std::string name = atomName(monitor.name);
    return name.empty() ? "screen" : name;
}

std::string Session::atomName(xcb_atom_t atom) {
    if (auto it = atomNames_.find(atom); it != atomNames_.end()) {
        return it->second;
    }
    auto reply = connection_->wait<xcb_get_atom_name_reply_t>(
        xcb_get_atom_name(connection_->raw(), atom), connection_->deadline());
    // A failure is not cached, so a later call asks again; until then monitorName falls back to
    // "screen".
    if (!reply.ok()) {
        return {};
    }
    // The name in the reply has no terminating zero, so its length must be passed along.
    auto* data = reinterpret_cast<const std::uint8_t*>(xcb_get_atom_name_name(reply.value.get()));
    std::string name = sanitizedUtf8(
        data, static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.value.get())));
    atomNames_[atom] = name;
    return name;
}

} // namespace vesk::x11
