// Opening the X session and the small shared helpers of the X11 services.
#include "platform/linux/x11/desktop.h"

#include "platform/linux/x11/park_mark.h"

#include <algorithm>
#include <cmath>

namespace vesk::x11 {

namespace {

constexpr std::size_t maxRememberedGeometries = 4096;
constexpr int maxStackDepth = 8;

} // namespace

std::unique_ptr<Desktop> Desktop::open(const std::string& displayName) {
    auto connection = Connection::open(displayName);
    if (!connection) {
        return nullptr;
    }
    auto atoms = Atoms::intern(*connection);
    if (!atoms) {
        return nullptr;
    }
    auto sync = WmSync::open(displayName, *connection, *atoms);
    auto reveals = RevealWatch::open(displayName);
    if (!sync || !reveals) {
        return nullptr;
    }
    return std::unique_ptr<Desktop>(
        new Desktop(std::move(connection), *atoms, std::move(sync), std::move(reveals)));
}

Desktop::Desktop(std::unique_ptr<Connection> connection, const Atoms& atoms,
                 std::unique_ptr<WmSync> sync, std::unique_ptr<RevealWatch> reveals)
    : connection_(std::move(connection))
    , atoms_(atoms)
    , sync_(std::move(sync))
    , reveals_(std::move(reveals))
    , numbers_([c = connection_.get()] { return c->answeredUpTo(); })
    , root_(*connection_, atoms_)
    , facts_(*connection_, atoms_)
    , writer_(*connection_, atoms_, *sync_, root_)
    , tracker_(*connection_, atoms_, root_, facts_, numbers_) {
    connection_->setEventWatcher([this](const xcb_generic_event_t* event) { watch(event); });
    tracker_.onFollowed = [this](xcb_window_t window, bool followed) {
        std::lock_guard lock(lock_);
        if (followed) {
            followed_.insert(window);
        } else {
            followed_.erase(window);
            states_.erase(window);
        }
    };
    tracker_.onClientSize = [this](xcb_window_t window, Size size, unsigned int sequence) {
        noteClientSize(window, size, sequence);
    };
    // A window this program iconified and did not map again was brought back by another
    // client (a task bar, the user): that is a wish to use it, so it is made the active window,
    // whose card the engine then shows. Until it stands where the window manager had kept it,
    // it is coming back like one this program maps.
    clientMapped_ = tracker_.clientMapped.connect([this](xcb_window_t window) {
        if (auto kept = parked_.mappedByAnother(window)) {
            reveals_->revealed(window, *kept);
            writer_.activate(window, writeContext());
            connection_->flush();
        }
    });
}

void Desktop::watch(const xcb_generic_event_t* event) {
    root_.noteEvent(event);
    const std::uint8_t type = event->response_type & 0x7f;
    xcb_window_t changed = XCB_WINDOW_NONE;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->atom == atoms_.netWmState) {
            changed = e->window;
        }
    } else if (type == XCB_DESTROY_NOTIFY) {
        changed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
    }
    if (changed != XCB_WINDOW_NONE) {
        std::lock_guard lock(lock_);
        states_.erase(changed);
        ++stateChanges_;
    }
}

std::optional<std::vector<WindowFacts>>
Desktop::answersAfterWrites(FactsRequest& request, std::uint64_t seen, Deadline deadline) {
    connection_->flush();
    if (request.empty()) {
        return std::nullopt;
    }
    std::vector<WindowFacts> facts = facts_.collect(request, deadline);
    keepStates(facts, seen);
    return facts;
}

std::optional<WindowState> Desktop::knownState(xcb_window_t window) {
    std::lock_guard lock(lock_);
    auto it = states_.find(window);
    return it == states_.end() ? std::nullopt : std::optional<WindowState>(it->second);
}

std::uint64_t Desktop::statesSeen() {
    std::lock_guard lock(lock_);
    return stateChanges_;
}

void Desktop::keepStates(const std::vector<WindowFacts>& facts, std::uint64_t seen) {
    std::lock_guard lock(lock_);
    if (seen != stateChanges_) {
        return; // a change since the read was sent may be newer than what it found
    }
    for (const WindowFacts& f : facts) {
        if (f.exists && followed_.count(f.id) != 0) {
            states_[f.id] = f.state;
        }
    }
}

Desktop::~Desktop() {
    // The parts the watcher reaches go before the connection.
    connection_->setEventWatcher(nullptr);
}

void Desktop::settle() {
    settle(connection_->deadline());
}

void Desktop::settle(Deadline deadline) {
    settleFor(std::nullopt, deadline);
}

void Desktop::settle(xcb_window_t window, Deadline deadline) {
    settleFor(window, deadline);
}

void Desktop::settleFor(std::optional<xcb_window_t> window, Deadline deadline) {
    sync_->settle(root_.known().managed, deadline);
    // A read answers in a few milliseconds; a quarter of the timeout leaves it room under load.
    auto reserve = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(connection_->timeout() / 4));
    reveals_->await(
        window, [this](const auto& targets, Deadline d) { return arrived(targets, d); },
        deadline - reserve);
}

std::vector<xcb_window_t> Desktop::arrived(const std::map<xcb_window_t, Point>& targets,
                                           Deadline deadline) {
    std::vector<xcb_window_t> windows;
    for (const auto& entry : targets) {
        windows.push_back(entry.first);
    }
    std::vector<xcb_window_t> result;
    for (const WindowFacts& f :
         facts_.read(windows, factAttributes | factState | factGeometry | factExtents, deadline)) {
        if (!f.exists) {
            if (!f.timedOut) {
                result.push_back(f.id);
            }
            continue;
        }
        if (!f.viewable || f.state.hidden) {
            continue;
        }
        auto frame = frameFor(f, true, deadline);
        Point target = targets.at(f.id);
        if (frame && std::fabs(frame->x - target.x) <= 1 && std::fabs(frame->y - target.y) <= 1) {
            result.push_back(f.id);
        }
    }
    return result;
}

Point Desktop::reportedOrigin(xcb_window_t window, Point actual, const Rect& primary) {
    if (auto target = reveals_->target(window)) {
        return rootToGlobal(Rect(*target, Size{1, 1}), primary).origin();
    }
    return parked_.reported(window, actual);
}

bool Desktop::hiddenByPark(xcb_window_t window) {
    return parked_.hidden(window) || reveals_->target(window).has_value();
}

bool Desktop::flushWrites() {
    settle();
    return connection_->sync(connection_->deadline()) == WaitStatus::ok;
}

void Desktop::activate(xcb_window_t window, Deadline deadline) {
    const WriteContext context = writeContext();
    writer_.activate(window, context);
    // Without a window manager the focus goes to any window.
    if (context.managed && !facts_.read(window, factFocus, deadline).takesFocus) {
        writer_.unfocus();
    }
}

bool Desktop::move(xcb_window_t window, Point origin, Deadline deadline) {
    return moveAll({{window, origin}}, deadline).front();
}

std::vector<bool> Desktop::moveAll(const std::vector<std::pair<xcb_window_t, Point>>& moves,
                                   Deadline deadline) {
    WriteContext context = writeContext();
    const xcb_screen_t& screen = connection_->screen();
    Rect root(0, 0, screen.width_in_pixels, screen.height_in_pixels);
    Connection& c = *connection_;
    struct Move {
        std::optional<KnownGeometry> known;
        bool parking = false;
        /// A placement's state, when no event since its last read changed it.
        std::optional<WindowState> state;
        xcb_get_property_cookie_t mark{};
        /// For a park sent before its reads are answered: the mark it was given.
        std::optional<Rect> provisional;
    };
    std::vector<Move> prepared(moves.size());
    std::vector<xcb_window_t> asked;
    // The events already sent say which kept states still stand.
    c.catchUp();
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const auto& [window, origin] = moves[i];
        Move& m = prepared[i];
        m.known = geometry(window, deadline);
        if (!m.known) {
            continue;
        }
        Size outer = expanded(Rect(Point{0, 0}, m.known->client), m.known->decoration).size();
        m.parking =
            ParkedWindows::isParkFrame(Rect(globalToRoot(origin, context.primary), outer), root);
        if (m.parking && reveals_->target(window)) {
            // A window still coming back is let arrive first: in the middle of its return its
            // frame reads anywhere, and the mark would hold that.
            settle(window, deadline);
        }
        if (m.parking) {
            m.mark = parkmark::ask(c, atoms_, window);
            if (auto corner = placedCorner(window)) {
                m.provisional = Rect(*corner, outer);
            }
        } else if ((m.state = knownState(window))) {
            continue; // nothing to read
        }
        asked.push_back(window);
    }
    // The states of the windows not known, and for parks the marks and the frames they would
    // hold, in one round trip. Asked before any write, the server answers them as things
    // stood before.
    const std::uint64_t seen = statesSeen();
    FactsRequest request = facts_.send(asked, factState | factGeometry | factExtents);
    // Nothing waits for those answers before writing, so that every write of a switch is on
    // the wire before the first wait: placements need a state only when it pins the window
    // (then the write is sent again once the state is dropped); a park of a window this program
    // placed is marked with the frame it placed it at and corrected from the answers below,
    // so that no parked window is ever without its mark. A write goes out whether or not the
    // server is busy, so that no window stays parked for want of a read.
    std::vector<bool> done(moves.size(), false);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const auto& [window, origin] = moves[i];
        const Move& m = prepared[i];
        if (!m.known) {
            continue;
        }
        if (!m.parking) {
            if (m.state) {
                writer_.clearPinningStates(window, *m.state, context);
                done[i] = true;
            }
            place(window, origin, *m.known, context, deadline);
        } else if (m.provisional) {
            parkmark::set(c, atoms_, window, *m.provisional);
            sendPark(window, origin, *m.known, context);
        }
    }
    auto answers = answersAfterWrites(request, seen, deadline);
    if (!answers) {
        return done;
    }
    const std::vector<WindowFacts>& facts = *answers;
    std::size_t next = 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const auto& [window, origin] = moves[i];
        const Move& m = prepared[i];
        if (!m.known || m.state) {
            continue;
        }
        const WindowFacts& f = facts[next++];
        if (!f.exists && !f.timedOut) {
            numbers_.markGone(window);
        }
        if (!m.parking) {
            done[i] = f.exists || f.timedOut;
            if (f.exists && f.state.pinsGeometry()) {
                writer_.clearPinningStates(window, f.state, context);
                writer_.move(window, origin, m.known->client, context);
            }
            continue;
        }
        if (m.provisional) {
            // Sent already; a park whose reads timed out is read back and tried again.
            done[i] = f.exists;
            if (f.exists) {
                correctMark(window, *m.provisional, m.mark, f, context, deadline);
                if (f.state.pinsGeometry()) {
                    writer_.clearPinningStates(window, f.state, context);
                    sendPark(window, origin, *m.known, context);
                }
            } else {
                xcb_discard_reply(c.raw(), m.mark.sequence);
            }
            continue;
        }
        if (!f.exists) {
            // A park is tried again after its read-back; one whose reads timed out, then.
            xcb_discard_reply(c.raw(), m.mark.sequence);
            continue;
        }
        writer_.clearPinningStates(window, f.state, context);
        park(window, origin, *m.known, f, m.mark, context, deadline);
        done[i] = true;
    }
    connection_->flush();
    return done;
}

void Desktop::place(xcb_window_t window, Point origin, const KnownGeometry& known,
                    const WriteContext& context, Deadline deadline) {
    Point target = globalToRoot(origin, context.primary);
    if (parked_.hidden(window)) {
        // Back from the iconified state first; the window manager then takes the move. A map
        // sent before the window manager has taken the iconify finds the window still mapped
        // and does nothing: it would stay iconified.
        sync_->settle(context.managed, deadline);
        // Noted before it stops counting as hidden, so that no read in between finds it
        // neither hidden nor back.
        reveals_->revealed(window, target);
        parked_.revealing(window);
        writer_.reveal(window);
        // Back to the bottom, where its park put it: a window manager raises the window it
        // maps, over the card on screen (quitting puts every card back at once). The focus
        // raises the window of a card being shown.
        writer_.lower(window, context);
    } else {
        reveals_->moved(window, target);
    }
    writer_.move(window, origin, known.client, context);
    parkmark::clear(*connection_, atoms_, window);
    parked_.placed(window);
    std::lock_guard lock(lock_);
    unverifiedParks_.erase(window);
    if (placedCorners_.size() > maxRememberedGeometries) {
        placedCorners_.clear();
    }
    placedCorners_[window] = target;
}

std::optional<Point> Desktop::placedCorner(xcb_window_t window) {
    std::lock_guard lock(lock_);
    auto it = placedCorners_.find(window);
    return it == placedCorners_.end() ? std::nullopt : std::optional<Point>(it->second);
}

void Desktop::correctMark(xcb_window_t window, const Rect& provisional,
                          xcb_get_property_cookie_t mark, const WindowFacts& f,
                          const WriteContext& context, Deadline deadline) {
    Connection& c = *connection_;
    // A mark that was there already (left by an earlier park) is the one that counts; else the
    // frame the window had when the park was sent, where it differs from the one placed.
    if (auto before = parkmark::read(c, mark, deadline)) {
        parkmark::set(c, atoms_, window, *before);
    } else if (auto frame = frameFor(f, context.managed, deadline);
               frame && *frame != provisional) {
        parkmark::set(c, atoms_, window, *frame);
    }
}

void Desktop::sendPark(xcb_window_t window, Point origin, const KnownGeometry& known,
                       const WriteContext& context) {
    writer_.move(window, origin, known.client, context);
    writer_.lower(window, context);
    parked_.parked(window, origin);
    std::lock_guard lock(lock_);
    placedCorners_.erase(window);
    if (context.managed && !parked_.hidden(window)) {
        // Whether the window manager kept part of it on screen shows at the next read, which
        // waits for the window manager anyway: parks written together then share one wait.
        unverifiedParks_.insert(window);
    }
}

void Desktop::park(xcb_window_t window, Point origin, const KnownGeometry& known,
                   const WindowFacts& f, xcb_get_property_cookie_t mark,
                   const WriteContext& context, Deadline deadline) {
    Connection& c = *connection_;
    if (!parkmark::read(c, mark, deadline)) {
        // A window already marked keeps its mark: it was parked before (by this program or by
        // one that is gone) and its frame now is the parked one.
        if (auto frame = frameFor(f, context.managed, deadline)) {
            parkmark::set(c, atoms_, window, *frame);
        }
    }
    sendPark(window, origin, known, context);
}

void Desktop::verifyPark(xcb_window_t window, const Rect& frame) {
    {
        std::lock_guard lock(lock_);
        if (unverifiedParks_.erase(window) == 0) {
            return;
        }
    }
    const xcb_screen_t& screen = connection_->screen();
    Rect root(0, 0, screen.width_in_pixels, screen.height_in_pixels);
    // Measured at each park, never decided by the window manager's name.
    if (!ParkedWindows::isParkFrame(frame, root)) {
        writer_.iconify(window);
        connection_->flush();
        parked_.hid(window, frame.origin());
    }
}

void Desktop::adoptHiddenParks() {
    if (!root_.read(0).wm) {
        return; // nothing is iconified without a window manager
    }
    RootFacts root = root_.read(rootClients | rootMonitors);
    if (root.timedOut || !root.wm) {
        return;
    }
    Connection& c = *connection_;
    std::vector<xcb_get_property_cookie_t> marks;
    for (xcb_window_t w : root.clients) {
        marks.push_back(parkmark::ask(c, atoms_, w));
    }
    auto facts = facts_.read(root.clients, factState | factGeometry | factExtents);
    Deadline deadline = c.deadline();
    for (std::size_t i = 0; i < root.clients.size(); ++i) {
        bool markedWindow = parkmark::read(c, marks[i], deadline).has_value();
        const WindowFacts& f = facts[i];
        if (!markedWindow || !f.exists || !f.state.hidden) {
            continue;
        }
        if (auto frame = frameFor(f, true, deadline)) {
            parked_.parked(f.id, rootToGlobal(*frame, root.primary()).origin());
            parked_.hid(f.id, frame->origin());
        }
    }
}

bool Desktop::resize(xcb_window_t window, Size outer, Deadline deadline) {
    return resizeAll({{window, outer}}, deadline).front();
}

std::vector<bool> Desktop::resizeAll(const std::vector<std::pair<xcb_window_t, Size>>& resizes,
                                     Deadline deadline) {
    WriteContext context = writeContext();
    std::vector<std::optional<KnownGeometry>> known;
    std::vector<std::optional<WindowState>> states;
    std::vector<xcb_window_t> asked;
    connection_->catchUp();
    for (const auto& [window, outer] : resizes) {
        known.push_back(geometry(window, deadline));
        states.push_back(known.back() ? knownState(window) : std::nullopt);
        if (known.back() && !states.back()) {
            asked.push_back(window);
        }
    }
    // The states not known in one round trip; the resizes go out behind the reads (as
    // placements in moveAll), and again where a state pinned the window and is dropped first.
    const std::uint64_t seen = statesSeen();
    FactsRequest request = facts_.send(asked, factState);
    std::vector<bool> done(resizes.size(), false);
    for (std::size_t i = 0; i < resizes.size(); ++i) {
        const auto& [window, outer] = resizes[i];
        if (!known[i]) {
            continue;
        }
        if (states[i]) {
            writer_.clearPinningStates(window, *states[i], context);
            done[i] = true;
        }
        writer_.resize(window, outer, known[i]->decoration, context);
        // A move that follows carries this size, not the one before, whatever notifications
        // say until it is read back.
        noteGeometry(window, known[i]->decoration, clientSizeFor(outer, known[i]->decoration),
                     true);
    }
    auto answers = answersAfterWrites(request, seen, deadline);
    if (!answers) {
        return done;
    }
    const std::vector<WindowFacts>& facts = *answers;
    std::size_t next = 0;
    for (std::size_t i = 0; i < resizes.size(); ++i) {
        const auto& [window, outer] = resizes[i];
        if (!known[i] || states[i]) {
            continue;
        }
        const WindowFacts& f = facts[next++];
        if (!f.exists) {
            if (!f.timedOut) {
                numbers_.markGone(window);
            }
            // A resize whose read timed out went out all the same.
            done[i] = f.timedOut;
            continue;
        }
        if (f.state.pinsGeometry()) {
            writer_.clearPinningStates(window, f.state, context);
            writer_.resize(window, outer, known[i]->decoration, context);
        }
        done[i] = true;
    }
    connection_->flush();
    return done;
}

std::vector<xcb_window_t> Desktop::stacked(const RootFacts& root, Deadline deadline) {
    Connection& c = *connection_;
    std::map<xcb_window_t, std::size_t> rank;
    for (std::size_t i = 0; i < root.children.size(); ++i) {
        rank[root.children[i]] = i;
    }
    // Walk every client up to its top-level ancestor, one pipelined round trip per level.
    std::vector<xcb_window_t> ancestor(root.clients.begin(), root.clients.end());
    std::vector<bool> done(ancestor.size(), false);
    for (int level = 0; level < maxStackDepth; ++level) {
        std::vector<std::pair<std::size_t, xcb_query_tree_cookie_t>> asked;
        for (std::size_t i = 0; i < ancestor.size(); ++i) {
            if (!done[i] && rank.count(ancestor[i]) == 0) {
                asked.emplace_back(i, xcb_query_tree(c.raw(), ancestor[i]));
            } else {
                done[i] = true;
            }
        }
        if (asked.empty()) {
            break;
        }
        for (const auto& [i, cookie] : asked) {
            auto tree = c.wait<xcb_query_tree_reply_t>(cookie, deadline);
            if (!tree.ok() || tree->parent == XCB_WINDOW_NONE) {
                done[i] = true;
                ancestor[i] = XCB_WINDOW_NONE;
            } else if (tree->parent == c.root()) {
                done[i] = true;
            } else {
                ancestor[i] = tree->parent;
            }
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> order; // (frame rank, list position)
    for (std::size_t i = 0; i < ancestor.size(); ++i) {
        auto it = rank.find(ancestor[i]);
        order.emplace_back(it != rank.end() ? it->second : std::size_t{0}, i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<xcb_window_t> result;
    for (const auto& entry : order) {
        result.push_back(root.clients[entry.second]);
    }
    return result;
}

std::vector<xcb_window_t> Desktop::clients(const RootFacts& root) {
    return clients(root, connection_->deadline());
}

std::vector<xcb_window_t> Desktop::clients(const RootFacts& root, Deadline deadline) {
    if (root.wm) {
        return stacked(root, deadline);
    }
    std::vector<xcb_window_t> result;
    for (const WindowFacts& f : facts_.read(root.children, factAttributes, deadline)) {
        if (f.exists && f.viewable && !f.overrideRedirect && !f.inputOnly) {
            result.push_back(f.id);
        }
    }
    return result;
}

WriteContext Desktop::writeContext() {
    KnownRoot known = root_.known();
    if (!known.primary) {
        root_.read(rootMonitors);
        known = root_.known();
    }
    WriteContext context;
    context.managed = known.managed;
    context.supportsMoveResize = known.supports(atoms_.netMoveresizeWindow);
    context.supportsRestack = known.supports(atoms_.netRestackWindow);
    context.supportsActivate = known.supports(atoms_.netActiveWindow);
    context.primary = known.primary.value_or(Rect());
    return context;
}

Decoration Desktop::decorationFor(const WindowFacts& f, bool managed) {
    return decorationFor(f, managed, connection_->deadline());
}

Decoration Desktop::decorationFor(const WindowFacts& f, bool managed, Deadline deadline) {
    if (!managed || f.extents || !f.client) {
        return decorationOf(f, managed);
    }
    Connection& c = *connection_;
    xcb_window_t top = f.id;
    for (int level = 0; level < maxStackDepth; ++level) {
        auto tree = c.wait<xcb_query_tree_reply_t>(xcb_query_tree(c.raw(), top), deadline);
        if (!tree.ok()) {
            return decorationOf(f, false);
        }
        if (tree->parent == c.root()) {
            break;
        }
        top = tree->parent;
    }
    if (top == f.id) {
        return decorationOf(f, false); // not reparented: the window is its own frame
    }
    auto g = c.wait<xcb_get_geometry_reply_t>(xcb_get_geometry(c.raw(), top), deadline);
    if (!g.ok()) {
        return decorationOf(f, false);
    }
    double b = g->border_width;
    Rect frame(g->x, g->y, g->width + 2 * b, g->height + 2 * b);
    return decorationBetween(*f.client, frame).value_or(decorationOf(f, false));
}

std::optional<Rect> Desktop::frameFor(const WindowFacts& f, bool managed, Deadline deadline) {
    if (!f.client) {
        return std::nullopt;
    }
    return expanded(*f.client, decorationFor(f, managed, deadline));
}

std::optional<Desktop::KnownGeometry> Desktop::geometry(xcb_window_t window) {
    return geometry(window, connection_->deadline());
}

std::optional<Desktop::KnownGeometry> Desktop::geometry(xcb_window_t window, Deadline deadline) {
    {
        std::lock_guard lock(lock_);
        auto it = geometries_.find(window);
        if (it != geometries_.end()) {
            return it->second;
        }
    }
    WindowFacts f = facts_.read(window, factGeometry | factExtents, deadline);
    if (!f.exists && !f.timedOut) {
        numbers_.markGone(window);
    }
    if (!f.exists || !f.client) {
        return std::nullopt;
    }
    Decoration d = decorationFor(f, root_.known().managed, deadline);
    noteGeometry(window, d, f.client->size());
    return KnownGeometry{d, f.client->size()};
}

void Desktop::noteGeometry(xcb_window_t window, const Decoration& decoration, Size client,
                           bool written) {
    const unsigned int answered = connection_->answeredUpTo();
    std::lock_guard lock(lock_);
    if (geometries_.size() >= maxRememberedGeometries) {
        // Windows come and go; a full table is simply started again.
        geometries_.clear();
    }
    geometries_[window] = KnownGeometry{decoration, client, answered, written};
}

void Desktop::noteClientSize(xcb_window_t window, Size client, unsigned int sequence) {
    std::lock_guard lock(lock_);
    auto it = geometries_.find(window);
    // A notification sent before the last read was answered tells less than the read did; one
    // after a write of ours may still be the window manager's answer to an earlier request.
    // Either would make the next move resize the window back.
    if (it != geometries_.end() && !it->second.written && sequence >= it->second.answered) {
        it->second.client = client;
    }
}

std::string Desktop::monitorName(const Monitor& monitor) {
    if (monitor.name == XCB_ATOM_NONE) {
        return "screen";
    }
    std::string name = atomName(monitor.name);
    return name.empty() ? "screen" : name;
}

std::string Desktop::atomName(xcb_atom_t atom) {
    {
        std::lock_guard lock(lock_);
        auto it = atomNames_.find(atom);
        if (it != atomNames_.end()) {
            return it->second;
        }
    }
    auto reply = connection_->wait<xcb_get_atom_name_reply_t>(
        xcb_get_atom_name(connection_->raw(), atom), connection_->deadline());
    if (!reply.ok()) {
        return {};
    }
    auto* data = reinterpret_cast<const std::uint8_t*>(xcb_get_atom_name_name(reply.value.get()));
    std::string name = sanitizedUtf8(
        data, static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.value.get())));
    std::lock_guard lock(lock_);
    atomNames_[atom] = name;
    return name;
}

} // namespace vesk::x11
