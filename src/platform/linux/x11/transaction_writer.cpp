// A transaction's writes sent together, then confirmed from what the window manager did.
#include "platform/linux/x11/transaction_writer.h"

#include "platform/linux/x11/client_tracker.h"
#include "platform/linux/x11/focus.h"
#include "platform/linux/x11/park_mark.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace vesk::x11 {

namespace {

std::string noAnswerWithin(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "no answer within %.2g s", seconds);
    return text;
}

std::string keptAt(const Rect& frame) {
    char text[96];
    std::snprintf(text, sizeof text, "kept on screen at %.0f, %.0f", frame.x, frame.y);
    return text;
}

WriteAnswer answer(WriteOutcome outcome, std::string reason = {}) {
    WriteAnswer a;
    a.outcome = outcome;
    a.reason = std::move(reason);
    return a;
}

WriteAnswer done(std::optional<Rect> frame, ParkMethod method = ParkMethod::corner) {
    WriteAnswer a;
    a.outcome = WriteOutcome::done;
    a.frame = frame;
    a.method = method;
    return a;
}

bool minimized(const WindowState& state) {
    return state.iconic || state.hidden;
}

/// Activations of the focused window at most, when windows mapped back take the focus.
constexpr int maxActivations = 3;

/// The facts the confirmation reads of every window written.
/// With the desktop and the opacity, it is all a snapshot reads: the next one asks nothing.
constexpr std::uint32_t confirmedFacts =
    factAttributes | factGeometry | factExtents | factState | factDesktop | factOpacity;

} // namespace

/// What a placement needs and found.
struct TransactionWriter::Placing {
    std::optional<KnownGeometry> known;
    /// The state, when no event since its last read changed it.
    std::optional<WindowState> state;
    /// Iconified by a park of this program (and not mapped since).
    bool hidden = false;
    /// Mapped back by this transaction.
    bool revealed = false;
    /// Its state and map state are asked before the writes, answered after them.
    bool asked = false;
    /// Maximized, full screen or shaded until this placement: its frame was sent with the
    /// decoration it had then.
    bool unpinned = false;
    /// Sent once its state is read: it comes back from the iconified state, and whether the
    /// window manager's animation can be avoided depends on its state (WindowWriter::reveal).
    bool deferred = false;
};

/// What a park needs and found.
struct TransactionWriter::Parking {
    std::optional<KnownGeometry> known;
    Size outer;
    /// The mark as this program last wrote or read it; else mark is asked.
    std::optional<std::optional<Rect>> knownMark;
    xcb_get_property_cookie_t mark{};
    /// Parked already (not placed since): its mark holds the frame it returns to. Any other
    /// mark is left from an earlier park.
    bool parked = false;
    /// Its state and geometry are asked before the writes (not all it needs is known).
    bool asked = false;
    /// The mark it was given before its reads were answered: the frame it was placed at.
    std::optional<Rect> provisional;
    /// Parked while on its way back from the iconified state: its frame read now is no mark.
    bool returning = false;
    /// The state, when no event since its last read changed it: a maximized, full-screen or
    /// shaded window is freed first, or the window manager keeps it where it is.
    std::optional<WindowState> state;
    bool sent = false;
    /// Iconified at once where it stood (parkMethod), not moved.
    bool atOnce = false;
};

TransactionWriter::TransactionWriter(Session& session)
    : session_(session) {}

void TransactionWriter::place(const PlacementWrite& write, Placing& p,
                              const WriteContext& context) {
    WindowWriter& writer = session_.writer();
    WindowRecords& records = session_.records();
    const xcb_window_t w = write.window;
    const KnownGeometry& known = *p.known;
    if (context.managed) {
        records.wrote(w);
    }
    std::optional<Point> corner;
    if (write.move) {
        corner = globalToRoot(write.frame.origin(), context.primary);
    }
    if (p.state) {
        writer.clearPinningStates(w, *p.state, context);
        p.unpinned = p.unpinned || (context.managed && p.state->pinsGeometry());
    }
    const bool reveal = !p.revealed && (p.hidden || (p.state && minimized(*p.state)));
    if (reveal) {
        // Back from the iconified state first; the window manager then takes the move.
        std::optional<Point> back = corner;
        if (!back) {
            auto park = records.park(w);
            back = park ? std::optional<Point>(park->kept) : std::nullopt;
        }
        if (back) {
            records.revealing(w, *back);
        } else {
            records.placed(w, std::nullopt);
        }
        writer.reveal(w, p.state, context);
        // Undecorated for a moment around the iconify and the map (openbox): a read in that
        // moment gave its frame no decoration, so the placement is checked against the
        // decoration it has once back, as after a pinning state.
        p.unpinned = p.unpinned || (context.managed && context.supportsUndecorated);
        // Back to the bottom, where its park put it: a window manager raises the window it
        // maps, over the card on screen (quitting puts every card back at once). The focus
        // raises the window of a card being shown.
        writer.lower(w, context);
        p.revealed = true;
    } else {
        records.placed(w, corner);
    }
    if (write.move && write.resize) {
        writer.moveResize(w, write.frame, known.decoration, context);
    } else if (write.move) {
        writer.move(w, write.frame.origin(), known.client, context);
    } else if (write.resize) {
        writer.resize(w, write.frame.size(), known.decoration, context);
    }
    if (write.resize) {
        // A move that follows carries this size, not the one before, whatever notifications
        // say until it is read back.
        session_.noteGeometry(w, known.decoration,
                              clientSizeFor(write.frame.size(), known.decoration), true);
    }
    if (!context.managed) {
        records.configured(w, writer.lastSequence());
    }
}

void TransactionWriter::setMark(xcb_window_t window, const Rect& frame) {
    const Rect rounded(std::round(frame.x), std::round(frame.y), std::round(frame.width),
                       std::round(frame.height));
    if (auto known = session_.records().mark(window); known && *known == rounded) {
        return;
    }
    parkmark::set(session_.connection(), session_.atoms(), window, rounded);
    session_.records().noteMark(window, rounded);
}

void TransactionWriter::publishParked(const std::vector<xcb_window_t>& going) {
    // The mark stays on a window placed again; the list says whose marks count.
    std::vector<xcb_window_t> parked = session_.records().parkedWindows();
    for (const xcb_window_t w : going) {
        if (std::find(parked.begin(), parked.end(), w) == parked.end()) {
            parked.push_back(w);
        }
    }
    std::sort(parked.begin(), parked.end());
    if (session_.records().listed() == parked) {
        return;
    }
    parkedlist::set(session_.connection(), session_.atoms(), parked);
    session_.records().noteListed(std::move(parked));
}

void TransactionWriter::correctDecorations(const std::vector<PlacementWrite>& placements,
                                           std::vector<Placing>& placing,
                                           std::vector<WindowFacts>& facts,
                                           const WriteContext& context, Deadline deadline) {
    // A window manager draws a maximized window with other borders (xfwm4 and fluxbox none at
    // all): once the state is gone, its frame stands off the asked one by the difference, so
    // the size and position go out again with the decoration it has now.
    std::vector<std::size_t> again;
    std::vector<xcb_window_t> windows;
    for (std::size_t i = 0, at = 0; i < placements.size(); ++i) {
        if (!placing[i].known) {
            continue;
        }
        WindowFacts& f = facts[at++];
        if (!placing[i].unpinned || !f.exists || !f.client) {
            continue;
        }
        const Decoration now = session_.decorationFor(f, context.managed, deadline);
        if (now == placing[i].known->decoration) {
            continue;
        }
        placing[i].known->decoration = now;
        const PlacementWrite& write = placements[i];
        WindowWriter& writer = session_.writer();
        session_.records().wrote(write.window);
        if (write.move && write.resize) {
            writer.moveResize(write.window, write.frame, now, context);
        } else if (write.resize) {
            writer.resize(write.window, write.frame.size(), now, context);
        } else {
            writer.move(write.window, write.frame.origin(), f.client->size(), context);
        }
        session_.noteGeometry(
            write.window, now,
            write.resize ? clientSizeFor(write.frame.size(), now) : f.client->size(), true);
        again.push_back(at - 1);
        windows.push_back(write.window);
    }
    if (again.empty()) {
        return;
    }
    session_.connection().flush();
    session_.sync().settle(context.managed, deadline);
    std::vector<WindowFacts> fresh = session_.facts().read(windows, confirmedFacts, deadline);
    for (std::size_t k = 0; k < again.size(); ++k) {
        facts[again[k]] = fresh[k];
    }
}

void TransactionWriter::sendPark(const ParkWrite& write, const Parking& p,
                                 const WriteContext& context) {
    WindowWriter& writer = session_.writer();
    if (context.managed) {
        session_.records().wrote(write.window);
    }
    if (p.state) {
        writer.clearPinningStates(write.window, *p.state, context);
    }
    // Below every window on screen: whatever a window manager keeps of it on screen stays
    // covered until it is iconified.
    writer.moveToBottom(write.window, write.corner, p.known->client, context);
    if (!context.managed) {
        session_.records().configured(write.window, writer.lastSequence());
    }
    session_.records().parked(write.window, write.corner);
}

ParkMethod TransactionWriter::parkMethod(const WriteContext& context) const {
    return context.managed && context.manager != XCB_WINDOW_NONE && context.manager == iconifying_
               ? ParkMethod::iconified
               : ParkMethod::corner;
}

bool TransactionWriter::parksAway(const WriteContext& context) const {
    return context.managed && context.manager != XCB_WINDOW_NONE && context.manager == away_ &&
           context.manager != awayRefused_;
}

void TransactionWriter::watchAnimations(const WriteContext& context) {
    if (animations_ || !context.managed || context.manager == XCB_WINDOW_NONE ||
        context.manager == away_ || context.manager == awayRefused_) {
        return;
    }
    Connection& c = session_.connection();
    // The window manager's own windows share its client's part of the id space.
    const std::uint32_t clientBits = ~xcb_get_setup(c.raw())->resource_id_mask;
    const std::uint32_t client = context.manager & clientBits;
    const xcb_window_t root = c.root();
    animations_ = std::make_unique<Connection::EventWait>(
        c, [client, clientBits, root](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                return false;
            }
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            return m->event == root && m->override_redirect && (m->window & clientBits) == client;
        });
    animationsOf_ = context.manager;
}

void TransactionWriter::noteAnimations(bool andForget) {
    if (animations_ && animations_->next(Deadline{})) {
        if (animationsOf_ != awayRefused_) {
            away_ = animationsOf_;
        }
        animations_.reset();
    }
    if (andForget) {
        animations_.reset(); // the next iconify watches again
    }
}

std::vector<std::optional<std::uint32_t>>
TransactionWriter::sendAway(const std::vector<xcb_window_t>& windows,
                            const std::vector<std::optional<std::uint32_t>>& desktops,
                            const WriteContext& context, Deadline deadline) {
    std::vector<std::optional<std::uint32_t>> home(windows.size());
    const RootFacts root = session_.root().read(rootDesktops, deadline);
    if (root.timedOut || root.desktopCount < 2) {
        return home;
    }
    Connection& c = session_.connection();
    std::vector<xcb_window_t> away;
    for (std::size_t k = 0; k < windows.size(); ++k) {
        if (k < desktops.size() && desktops[k] && *desktops[k] < root.desktopCount) {
            home[k] = desktops[k];
            away.push_back(windows[k]);
        }
    }
    if (away.empty()) {
        return home;
    }
    Connection::EventWait unmapped(c, [away](const xcb_generic_event_t* e) {
        const auto* u = reinterpret_cast<const xcb_unmap_notify_event_t*>(e);
        return (e->response_type & 0x7f) == XCB_UNMAP_NOTIFY &&
               std::find(away.begin(), away.end(), u->window) != away.end();
    });
    for (std::size_t k = 0; k < windows.size(); ++k) {
        if (home[k]) {
            selectClientEvents(windows[k]);
            session_.records().sentAway(windows[k], *home[k]);
            session_.records().wrote(windows[k]);
            session_.writer().toDesktop(
                windows[k], *home[k] + 1 < root.desktopCount ? *home[k] + 1 : *home[k] - 1);
        }
    }
    c.flush();
    auto shown = [&] {
        const std::vector<WindowFacts> facts =
            session_.facts().read(away, factAttributes, deadline);
        return std::any_of(facts.begin(), facts.end(),
                           [](const WindowFacts& f) { return f.exists && f.viewable; });
    };
    // The window manager hides a window sent away in an idle moment of its own (marco). One
    // that leaves it shown must not hold every park: a quarter of the messaging timeout at
    // most, and then no more trips under it.
    const Deadline bound =
        std::min(deadline, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(c.timeout() / 4)));
    bool hidden = !shown();
    while (!hidden && unmapped.next(bound)) {
        hidden = !shown();
    }
    if (!hidden && shown()) {
        awayRefused_ = context.manager;
    }
    return home;
}

void TransactionWriter::sendIconify(const ParkWrite& write, Point kept,
                                    const std::optional<WindowState>& state,
                                    const WriteContext& context) {
    WindowRecords& records = session_.records();
    records.wrote(write.window);
    selectClientEvents(write.window);
    session_.writer().iconify(write.window, state, context);
    records.parked(write.window, write.corner);
    records.hid(write.window, kept);
}

void TransactionWriter::selectClientEvents(xcb_window_t window) {
    // Its change is awaited by its event: a window the tracker has not taken on yet (listed
    // since its last drain) sends none unless selected here.
    const std::uint32_t mask = clientEventMask;
    xcb_change_window_attributes(session_.connection().raw(), window, XCB_CW_EVENT_MASK, &mask);
}

xcb_timestamp_t TransactionWriter::serverTime(Deadline deadline) {
    if (!stamp_) {
        stamp_ = session_.sync().serverTime(deadline);
    }
    return *stamp_;
}

void TransactionWriter::sendFocus(xcb_window_t window, bool takesFocus, const WriteContext& context,
                                  Deadline deadline) {
    session_.writer().raise(window, context);
    activate(window, takesFocus, context, deadline);
}

void TransactionWriter::activate(xcb_window_t window, bool takesFocus, const WriteContext& context,
                                 Deadline deadline) {
    const bool stamped = context.managed && context.supportsActivate;
    if (takesFocus || stamped) {
        if (stamped) {
            // What was written goes to the window manager while the time stamp comes.
            session_.connection().flush();
        }
        // A window manager raises a window it is asked to activate even when the window takes
        // no focus; some (fluxbox) raise it no other way, ignoring restacks without a sibling.
        session_.writer().activate(window, context,
                                   stamped ? serverTime(deadline) : XCB_CURRENT_TIME);
    }
}

WriteAnswer TransactionWriter::focusAnswer(xcb_window_t window,
                                           const std::vector<xcb_window_t>& returned,
                                           const WriteContext& context, Deadline deadline,
                                           const std::string& late) {
    Connection& c = session_.connection();
    if (context.managed && context.supportsActivate) {
        // The window manager says which window is active once it has made it so (fluxbox sets
        // _NET_ACTIVE_WINDOW only when the focus has arrived, after the barrier).
        const xcb_window_t root = c.root();
        const xcb_atom_t active = session_.atoms().netActiveWindow;
        Connection::EventWait changes(c, [root, active](const xcb_generic_event_t* event) {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            return (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && e->window == root &&
                   e->atom == active;
        });
        std::optional<xcb_window_t> now;
        int asked = 1;
        for (;;) {
            RootFacts facts = session_.root().read(rootActive, deadline);
            if (facts.timedOut) {
                return answer(WriteOutcome::noAnswer, late);
            }
            now = facts.activeWindow;
            if (now == window) {
                break;
            }
            if (now && asked < maxActivations &&
                std::find(returned.begin(), returned.end(), *now) != returned.end()) {
                // A window manager that focuses a window it maps (xfwm4) may do so after the
                // activation: the window asked for is activated again, with a newer time.
                ++asked;
                stamp_.reset();
                sendFocus(window, true, context, deadline);
                c.flush();
            }
            if (!changes.next(deadline)) {
                break;
            }
        }
        if (now == window) {
            return done(std::nullopt);
        }
        if (session_.numbers().gone(window)) {
            return answer(WriteOutcome::gone, "BadWindow");
        }
        char text[96];
        std::snprintf(text, sizeof text, "the window manager kept 0x%x active", now ? *now : 0u);
        return answer(WriteOutcome::refused, text);
    }
    // Without a window manager the focus was set on the window itself: one round trip tells,
    // unless its client has moved the focus on to a child of its own.
    auto now = c.wait<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c.raw()), deadline);
    if (now.ok() && now->focus == window) {
        return done(std::nullopt);
    }
    auto focused = focusedTopLevel(c, deadline);
    xcb_window_t target = topLevels(c, {window}, deadline).front();
    if (target == XCB_WINDOW_NONE) {
        return session_.numbers().gone(window) ? answer(WriteOutcome::gone, "BadWindow")
                                               : answer(WriteOutcome::noAnswer, late);
    }
    if (focused == target) {
        return done(std::nullopt);
    }
    char text[96];
    std::snprintf(text, sizeof text, "the focus stayed on 0x%x", focused ? *focused : 0u);
    return answer(WriteOutcome::refused, text);
}

void TransactionWriter::unfocusParked(const std::vector<ParkWrite>& parks,
                                      std::optional<xcb_window_t> raised, Deadline deadline) {
    if (parks.empty()) {
        return;
    }
    Connection& c = session_.connection();
    auto focused = focusedTopLevel(c, deadline);
    if (!focused) {
        return;
    }
    std::vector<xcb_window_t> windows;
    for (const ParkWrite& park : parks) {
        windows.push_back(park.window);
    }
    std::vector<xcb_window_t> tops = topLevels(c, windows, deadline);
    if (std::find(tops.begin(), tops.end(), *focused) != tops.end()) {
        session_.writer().unfocus(raised);
        c.flush();
    }
}

TransactionAnswers TransactionWriter::apply(const std::vector<PlacementWrite>& placements,
                                            std::optional<xcb_window_t> focus,
                                            const std::vector<ParkWrite>& parks) {
    Connection& c = session_.connection();
    WindowRecords& records = session_.records();
    FactsReader& reader = session_.facts();
    const Deadline deadline = c.deadline();
    const std::string late = noAnswerWithin(c.timeout());
    TransactionAnswers answers;
    answers.placements.assign(placements.size(), answer(WriteOutcome::noAnswer, late));
    answers.parks.assign(parks.size(), answer(WriteOutcome::noAnswer, late));
    if (focus) {
        answers.focus = answer(WriteOutcome::noAnswer, late);
    }
    if (c.isBroken() || (placements.empty() && !focus && parks.empty())) {
        return answers;
    }
    const WriteContext context = session_.writeContext();
    stamp_.reset();
    if (focus && context.managed && context.supportsActivate) {
        // The activation's time stamp comes back while the reads below are answered.
        session_.sync().askServerTime();
    }
    const xcb_screen_t& screen = c.screen();
    const Rect root(0, 0, screen.width_in_pixels, screen.height_in_pixels);
    // A window whose geometry could not be read: gone, or a server that did not answer.
    auto unread = [&](xcb_window_t w) {
        return session_.numbers().gone(w) ? answer(WriteOutcome::gone, "BadWindow")
                                          : answer(WriteOutcome::noAnswer, late);
    };
    // A window whose confirming read found nothing: gone, or no answer in time.
    auto missing = [&](const WindowFacts& f) {
        return f.timedOut ? answer(WriteOutcome::noAnswer, late)
                          : answer(WriteOutcome::gone, "BadWindow");
    };

    // What the writes need. The events already sent say which kept states still stand.
    c.catchUp();
    noteAnimations(true);
    std::vector<xcb_window_t> windows;
    for (const PlacementWrite& p : placements) {
        windows.push_back(p.window);
    }
    for (const ParkWrite& p : parks) {
        windows.push_back(p.window);
    }
    std::vector<std::optional<KnownGeometry>> known = session_.geometries(windows, deadline);
    std::vector<Placing> placing(placements.size());
    std::vector<Parking> parking(parks.size());
    std::vector<xcb_window_t> askedPlacements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        Placing& p = placing[i];
        const xcb_window_t w = placements[i].window;
        p.known = known[i];
        if (!p.known) {
            continue;
        }
        p.state = records.state(w);
        p.hidden = records.hidden(w);
        // Whether a minimized window is still mapped tells how it comes back; a state not
        // known is asked.
        p.asked = !p.state || p.hidden || minimized(*p.state);
        if (p.asked) {
            askedPlacements.push_back(w);
        }
    }
    std::vector<xcb_window_t> askedParks;
    for (std::size_t j = 0; j < parks.size(); ++j) {
        Parking& p = parking[j];
        const xcb_window_t w = parks[j].window;
        p.known = known[placements.size() + j];
        if (!p.known) {
            continue;
        }
        p.outer = expanded(Rect(Point{0, 0}, p.known->client), p.known->decoration).size();
        p.knownMark = records.mark(w);
        p.parked = records.park(w).has_value();
        if (!p.knownMark) {
            p.mark = parkmark::ask(c, session_.atoms(), w);
        }
        p.state = records.state(w);
        if (auto corner = records.placedCorner(w)) {
            p.provisional = Rect(*corner, p.outer);
        }
        if (auto target = records.revealTarget(w)) {
            // Still on its way back from the iconified state: the park takes over at once (a
            // wait for its arrival would hold the switch), and its mark is the frame it was
            // coming back to, since in the middle of its return its frame reads anywhere.
            p.provisional = Rect(*target, p.outer);
            p.returning = true;
        }
        // Nothing is asked of a window whose state and mark are known, and whose frame (for a
        // mark to write) is the one it was placed at and read back.
        const bool markKnown =
            p.knownMark &&
            ((p.parked && *p.knownMark) || (p.provisional && (p.returning || !p.known->written)));
        p.asked = !p.state || !markKnown;
        if (p.asked) {
            askedParks.push_back(w);
        }
    }
    std::optional<bool> takesFocus;
    if (focus) {
        takesFocus = records.takesFocus(*focus);
    }
    // Asked before any write, the server answers as things stood before.
    const std::uint64_t seen = records.statesSeen();
    FactsRequest placeRequest = reader.send(askedPlacements, factState | factAttributes);
    FactsRequest parkRequest = reader.send(askedParks, factState | factGeometry | factExtents);
    FactsRequest focusRequest = reader.send(focus && !takesFocus ? std::vector<xcb_window_t>{*focus}
                                                                 : std::vector<xcb_window_t>{},
                                            factFocus | factAttributes);

    // A map sent before the window manager has taken an iconify finds the window still mapped
    // and does nothing: an iconify that was not proved is awaited first, once for all.
    const bool unprovedReturn =
        std::any_of(placements.begin(), placements.end(), [&](const auto& w) {
            auto park = records.park(w.window);
            return park && park->hidden && !park->provenAt;
        });
    if (unprovedReturn) {
        session_.sync().settle(context.managed, deadline);
    }

    // Every write that needs no answer goes out now; a switch is on the wire before the first
    // wait. A park of a window this program placed is marked with the frame it placed it at
    // and corrected from the answers, so that no parked window is ever without its mark.
    // Where the window manager's animation can be avoided by the window's state
    // (WindowWriter::iconify), an iconify or return of a window whose state is not known waits
    // for its read.
    const bool waitsForState = context.managed && context.supportsUndecorated;
    // The window active when the transaction began is iconified only after the barrier: a
    // window manager that takes its iconify before the focus has arrived (openbox) hands the
    // focus on to a window of its own choice, after the activation. It is lowered meanwhile
    // and, found on screen, iconified with the confirmations.
    // Where a window manager keeps parks on screen, they are iconified where the windows stand
    // (parkMethod), and lead: mutter and muffin hide a minimized window at their next frame,
    // and the placements behind them would have one drawn first.
    const bool iconifiesFirst = parkMethod(context) == ParkMethod::iconified;
    std::optional<xcb_window_t> wasActive;
    if (iconifiesFirst && !parks.empty()) {
        wasActive = session_.root().read(rootActive, deadline).activeWindow;
    }
    const bool away = parksAway(context);
    auto sendAtOnce = [&](const ParkWrite& write, Parking& p, Point kept) {
        if (write.window == wasActive || away) {
            p.atOnce = false;
            session_.records().wrote(write.window);
            session_.writer().lower(write.window, context);
            session_.records().parked(write.window, write.corner);
        } else {
            sendIconify(write, kept, p.state, context);
        }
    };
    auto sendParks = [&] {
        std::vector<xcb_window_t> going;
        for (std::size_t j = 0; j < parks.size(); ++j) {
            const Parking& p = parking[j];
            if (p.known && (p.provisional || (p.parked && p.knownMark && *p.knownMark))) {
                going.push_back(parks[j].window);
            }
        }
        publishParked(going);
        for (std::size_t j = 0; j < parks.size(); ++j) {
            Parking& p = parking[j];
            const bool marked = p.parked && p.knownMark && *p.knownMark;
            if (p.known && (p.provisional || marked)) {
                if (!marked) {
                    setMark(parks[j].window, *p.provisional);
                }
                // Iconified where it was placed; a window on its way back stands anywhere.
                p.atOnce = iconifiesFirst && p.provisional && !p.returning;
                if (p.atOnce && waitsForState && !p.state && p.asked) {
                    p.atOnce = false;
                    continue; // iconified with the writes that waited for an answer
                }
                if (p.atOnce) {
                    sendAtOnce(parks[j], p, p.provisional->origin());
                } else {
                    sendPark(parks[j], p, context);
                }
                p.sent = true;
            }
        }
    };
    if (iconifiesFirst) {
        watchAnimations(context);
        sendParks();
    }
    for (std::size_t i = 0; i < placements.size(); ++i) {
        Placing& p = placing[i];
        p.deferred = p.known && p.hidden && !p.state && waitsForState;
        if (p.known && !p.deferred) {
            place(placements[i], p, context);
        }
    }
    // The activation follows the placements, ahead of the parks, as a pager's switch sends it:
    // the window manager focuses the card shown while it still moves the others away. That of
    // a window brought back once its state is read follows it: an activation brings an
    // iconified window back as well, the way the map was to avoid.
    // Where iconified windows stay mapped (parkMethod), the focused window, when it comes back
    // from the iconified state, is activated once, after the other returns: an activation
    // before them would only be taken over by theirs.
    const Placing* focused = nullptr;
    for (std::size_t i = 0; focus && !focused && i < placements.size(); ++i) {
        if (placements[i].window == *focus) {
            focused = &placing[i];
        }
    }
    const bool focusDeferred = focused && focused->deferred;
    const bool focusReturns = focused && takesFocus && iconifiesFirst && focused->known &&
                              focused->asked &&
                              (focused->hidden || (focused->state && minimized(*focused->state)));
    if (focus && takesFocus && !focusReturns && !focusDeferred) {
        sendFocus(*focus, *takesFocus, context, deadline);
    }
    if (!iconifiesFirst) {
        sendParks();
    }
    // Below every window on screen, as a park at the corner, once the windows shown have been
    // restacked: mutter and muffin keep an iconified window mapped where it stands.
    auto lowerIconified = [&] {
        for (std::size_t j = 0; j < parks.size(); ++j) {
            if (parking[j].atOnce) {
                session_.writer().lower(parks[j].window, context);
            }
        }
    };
    lowerIconified();
    c.flush();

    // The writes that waited for an answer.
    std::vector<WindowFacts> placeFacts = reader.collect(placeRequest, deadline);
    std::vector<WindowFacts> parkFacts = reader.collect(parkRequest, deadline);
    std::vector<WindowFacts> focusFacts = reader.collect(focusRequest, deadline);
    records.keepStates(placeFacts, seen);
    records.keepStates(parkFacts, seen);
    std::size_t next = 0;
    bool activatedReturns = false;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        Placing& p = placing[i];
        if (!p.known || !p.asked) {
            continue;
        }
        const WindowFacts& f = placeFacts[next++];
        if (!f.exists) {
            if (!f.timedOut) {
                session_.numbers().markGone(f.id);
            }
            continue;
        }
        const bool known = p.state.has_value();
        p.state = f.state;
        if (p.deferred || (!known && f.state.pinsGeometry()) ||
            (!p.revealed && minimized(f.state))) {
            place(placements[i], p, context);
        }
        if (p.revealed && f.mapped && (p.hidden || minimized(f.state)) &&
            !(focusReturns && f.id == *focus)) {
            // Some window managers keep a minimized window mapped and ignore a map: only an
            // activation brings it back. mutter and muffin keep it viewable; marco and openbox,
            // taking over from another instance, keep it mapped inside a frame they unmapped.
            // The activation raises it: back to the bottom, as after a map (the focus raises
            // the window of a card being shown, again below).
            session_.writer().activate(f.id, context, serverTime(deadline));
            session_.writer().lower(f.id, context);
            activatedReturns = true;
        }
    }
    if (activatedReturns) {
        lowerIconified(); // the windows brought back went to the bottom
    }
    if ((activatedReturns || focusReturns || focusDeferred) && focus && takesFocus) {
        // Each of those activations took the focus: it goes to the window asked for again,
        // after them, or the last window brought back keeps it.
        sendFocus(*focus, *takesFocus, context, deadline);
    }
    if (focus && !takesFocus) {
        const WindowFacts& f = focusFacts.front();
        if (f.exists) {
            takesFocus = f.takesFocus;
            sendFocus(*focus, f.takesFocus, context, deadline);
        } else if (!f.timedOut) {
            session_.numbers().markGone(f.id);
        }
    }
    std::vector<xcb_window_t> going;
    for (std::size_t j = 0, k = 0; j < parks.size(); ++j) {
        if (parking[j].known && parking[j].asked) {
            if (!parking[j].sent && parkFacts[k].exists) {
                going.push_back(parks[j].window);
            }
            ++k;
        }
    }
    publishParked(going);
    next = 0;
    for (std::size_t j = 0; j < parks.size(); ++j) {
        Parking& p = parking[j];
        const xcb_window_t w = parks[j].window;
        if (!p.known || !p.asked) {
            continue;
        }
        const WindowFacts& f = parkFacts[next++];
        if (!f.exists && !f.timedOut) {
            session_.numbers().markGone(f.id);
        }
        // The mark of a window parked already (by this program or, adopted, by one that is
        // gone) is the one that counts: the frame now is the parked one. Else the frame the
        // window had when the park was sent, where it differs from the one placed.
        std::optional<Rect> before;
        if (p.knownMark) {
            before = *p.knownMark;
        } else {
            before = parkmark::read(c, p.mark, deadline);
            if (!p.sent && !f.timedOut) {
                records.noteMark(w, before);
            }
        }
        if (!p.parked) {
            before.reset();
        }
        const bool pinnedUnseen =
            f.exists && f.state.pinsGeometry() && !(p.state && p.state->pinsGeometry());
        if (f.exists) {
            p.state = f.state;
        }
        if (p.sent) {
            if (pinnedUnseen && !p.atOnce) {
                sendPark(parks[j], p, context); // pinned since its state was kept
            }
            if (before) {
                setMark(w, *before); // over the provisional mark, when one was written
            } else if (auto frame = f.exists && !p.returning
                                        ? session_.frameFor(f, context.managed, deadline)
                                        : std::nullopt;
                       frame && frame != p.provisional) {
                setMark(w, *frame);
            }
            continue;
        }
        if (!f.exists) {
            continue; // a park whose reads timed out goes out with the next attempt
        }
        std::optional<Rect> frame = session_.frameFor(f, context.managed, deadline);
        if (!before && frame) {
            setMark(w, *frame);
        }
        p.atOnce = iconifiesFirst && frame && !p.returning;
        if (p.atOnce) {
            sendAtOnce(parks[j], p, frame->origin());
        } else {
            sendPark(parks[j], p, context);
        }
        p.sent = true;
    }
    c.flush();

    // The confirmations: the window manager's barrier and the returns from the iconified
    // state, then one read of what stands.
    const Settled settled = session_.settle(deadline);
    const std::string unconfirmed = settled == Settled::timedOut ? late : std::string();
    std::vector<xcb_window_t> written;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        if (placing[i].known) {
            written.push_back(placements[i].window);
        }
    }
    for (std::size_t j = 0; j < parks.size(); ++j) {
        if (parking[j].sent) {
            written.push_back(parks[j].window);
        }
    }
    // The monitors are checked along with what stands: the next switch reads none.
    const RootRequest check = session_.root().checkMonitors();
    c.catchUp();
    std::vector<std::uint64_t> shownBefore;
    for (xcb_window_t w : written) {
        shownBefore.push_back(records.shownSeen(w));
    }
    // Without a window manager the server carries out the configure requests as sent and
    // tells each by a notification that updates what the records keep: the check's answer,
    // past every write, brings them, and the windows are read only when not all is kept.
    std::vector<WindowFacts> facts;
    std::optional<RootFacts> monitors;
    if (!context.managed) {
        monitors = session_.root().collect(check, deadline);
        const unsigned int answered = c.answeredUpTo();
        c.catchUp();
        for (xcb_window_t w : written) {
            auto kept = records.shown(w, answered);
            if (!kept) {
                break;
            }
            facts.push_back(std::move(*kept));
        }
        if (facts.size() != written.size()) {
            facts.clear();
        }
    }
    const bool fromEvents = !written.empty() && facts.size() == written.size();
    FactsRequest confirmation =
        reader.send(fromEvents ? std::vector<xcb_window_t>{} : written, confirmedFacts);
    if (!monitors) {
        monitors = session_.root().collect(check, deadline);
    }
    const Rect primary = monitors->primary();
    if (!fromEvents) {
        facts = reader.collect(confirmation, deadline);
    }
    if (settled != Settled::timedOut) {
        correctDecorations(placements, placing, facts, context, deadline);
    }
    // What stands is kept for the next snapshot, unless an event already told of more.
    c.catchUp();
    if (!fromEvents) {
        records.keepShown(facts, shownBefore, confirmation.sentFrom());
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        if (!placing[i].known) {
            answers.placements[i] = unread(placements[i].window);
            continue;
        }
        const WindowFacts& f = facts[at++];
        if (!f.exists) {
            answers.placements[i] = missing(f);
            if (!f.timedOut) {
                session_.numbers().markGone(f.id);
            }
            continue;
        }
        auto frame = session_.frameFor(f, context.managed, deadline);
        if (frame && f.client) {
            session_.noteGeometry(f.id, session_.decorationFor(f, context.managed, deadline),
                                  f.client->size());
        }
        if (!unconfirmed.empty() || !frame) {
            answers.placements[i] = answer(WriteOutcome::noAnswer, late);
        } else if (placing[i].revealed && (!f.viewable || minimized(f.state))) {
            answers.placements[i] = answer(WriteOutcome::noAnswer, "not back from the iconified "
                                                                   "state: " +
                                                                       late);
        } else {
            records.confirmPlaced(f.id, frame->origin());
            answers.placements[i] = done(rootToGlobal(*frame, primary));
        }
    }
    std::vector<std::size_t> iconifying;
    std::vector<Rect> keptFrames;
    std::vector<std::optional<std::uint32_t>> keptDesktops;
    for (std::size_t j = 0; j < parks.size(); ++j) {
        const xcb_window_t w = parks[j].window;
        if (!parking[j].known) {
            answers.parks[j] = unread(w);
            continue;
        }
        if (!parking[j].sent) {
            continue; // its reads timed out: no answer
        }
        const WindowFacts& f = facts[at++];
        if (!f.exists) {
            answers.parks[j] = missing(f);
            continue;
        }
        auto frame = session_.frameFor(f, context.managed, deadline);
        if (!unconfirmed.empty() || !frame) {
            answers.parks[j] = answer(WriteOutcome::noAnswer, late);
            continue;
        }
        const Rect asked(parks[j].corner, frame->size());
        if (records.hidden(w) && (!f.viewable || minimized(f.state))) {
            // Parked again while iconified, or iconified at once.
            if (parking[j].atOnce) {
                records.provedHidden(f.id, c.answeredUpTo());
            }
            answers.parks[j] = done(asked, ParkMethod::iconified);
        } else if (!parking[j].atOnce && isParkFrame(*frame, root)) {
            answers.parks[j] = done(rootToGlobal(*frame, primary));
        } else if (context.managed) {
            // Measured at each park, never decided by the window manager's name: where it kept
            // more than a pixel on the root, the window is iconified, which every ICCCM window
            // manager honours. One iconified at once is awaited with them.
            iconifying.push_back(j);
            keptFrames.push_back(*frame);
            keptDesktops.push_back(f.desktop);
        } else {
            answers.parks[j] = answer(WriteOutcome::refused, keptAt(rootToGlobal(*frame, primary)));
        }
    }
    if (!iconifying.empty()) {
        std::vector<xcb_window_t> hiding;
        for (std::size_t k = 0; k < iconifying.size(); ++k) {
            hiding.push_back(parks[iconifying[k]].window);
        }
        const xcb_atom_t wmState = session_.atoms().wmState;
        const xcb_atom_t netWmState = session_.atoms().netWmState;
        // The windows whose state changed since the last look: only those are read again.
        std::mutex changedLock;
        std::vector<xcb_window_t> changed;
        Connection::EventWait stateChange(c, [&hiding, &changed, &changedLock, wmState,
                                              netWmState](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                return false;
            }
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if ((p->atom != wmState && p->atom != netWmState) ||
                std::find(hiding.begin(), hiding.end(), p->window) == hiding.end()) {
                return false;
            }
            std::lock_guard lock(changedLock);
            changed.push_back(p->window);
            return true;
        });
        // Away from its desktop first where the window manager animates the iconify of a
        // window it shows (parksAway); the iconify waits until the window is hidden there, and
        // the window comes back to its desktop iconified.
        std::vector<std::size_t> toIconify;
        std::vector<xcb_window_t> toIconifyWindows;
        std::vector<std::optional<std::uint32_t>> toIconifyDesktops;
        for (std::size_t k = 0; k < iconifying.size(); ++k) {
            if (!parking[iconifying[k]].atOnce) {
                toIconify.push_back(k);
                toIconifyWindows.push_back(hiding[k]);
                toIconifyDesktops.push_back(keptDesktops[k]);
            }
        }
        std::vector<std::optional<std::uint32_t>> home(toIconify.size());
        if (!toIconify.empty()) {
            watchAnimations(context);
            if (parksAway(context)) {
                home = sendAway(toIconifyWindows, toIconifyDesktops, context, deadline);
            }
        }
        for (std::size_t n = 0; n < toIconify.size(); ++n) {
            const std::size_t k = toIconify[n];
            const std::size_t j = iconifying[k];
            sendIconify(parks[j], keptFrames[k].origin(), parking[j].state, context);
            if (home[n]) {
                session_.writer().toDesktop(hiding[k], *home[n]);
            }
        }
        c.flush();
        const Settled hid =
            !toIconify.empty() ? session_.sync().settle(context.managed, deadline) : settled;
        for (std::size_t n = 0; n < toIconify.size(); ++n) {
            if (home[n]) {
                records.cameBack(hiding[toIconify[n]]); // the barrier saw it home
            }
        }
        std::vector<WindowFacts> after = reader.read(hiding, factAttributes | factState, deadline);
        // mutter and muffin write the iconified state from an idle handler of their loop, a few
        // milliseconds after the barrier's answer, one window after another: their state
        // changes are awaited (bounded by the call's deadline) before a window still shown
        // counts as refused.
        auto shown = [](const WindowFacts& f) {
            return f.exists && f.viewable && !minimized(f.state);
        };
        while (hid == Settled::done && std::any_of(after.begin(), after.end(), shown) &&
               stateChange.next(deadline)) {
            std::vector<xcb_window_t> now;
            {
                std::lock_guard lock(changedLock);
                now.swap(changed);
            }
            std::vector<std::size_t> again;
            std::vector<xcb_window_t> windows;
            for (std::size_t k = 0; k < hiding.size(); ++k) {
                if (shown(after[k]) && std::find(now.begin(), now.end(), hiding[k]) != now.end()) {
                    again.push_back(k);
                    windows.push_back(hiding[k]);
                }
            }
            std::vector<WindowFacts> fresh =
                reader.read(windows, factAttributes | factState, deadline);
            for (std::size_t n = 0; n < again.size(); ++n) {
                after[again[n]] = fresh[n];
            }
        }
        auto unproved = [&] { return std::any_of(after.begin(), after.end(), shown); };
        // Still shown when the deadline came: late, not refused (mutter on a busy machine).
        const bool waitedOut = hid == Settled::done && unproved();
        noteAnimations(false);
        for (std::size_t k = 0; k < iconifying.size(); ++k) {
            const std::size_t j = iconifying[k];
            const WindowFacts& f = after[k];
            if (!f.exists) {
                answers.parks[j] = missing(f);
            } else if (!f.viewable || minimized(f.state)) {
                records.provedHidden(f.id, c.answeredUpTo());
                answers.parks[j] =
                    done(Rect(parks[j].corner, keptFrames[k].size()), ParkMethod::iconified);
                // Kept on screen and iconified: this window manager's next parks go at once.
                iconifying_ = context.manager;
            } else if (hid == Settled::timedOut || waitedOut) {
                answers.parks[j] = answer(WriteOutcome::noAnswer, late);
            } else {
                if (parking[j].atOnce) {
                    iconifying_ = XCB_WINDOW_NONE; // refused: measured again from the next park
                }
                answers.parks[j] =
                    answer(WriteOutcome::refused,
                           keptAt(rootToGlobal(keptFrames[k], primary)) + " and not iconified");
            }
        }
    }
    if (focus) {
        if (takesFocus == false) {
            answers.focus =
                answer(WriteOutcome::refused, "takes no focus (no input hint, no WM_TAKE_FOCUS)");
        } else if (!takesFocus) {
            answers.focus = session_.numbers().gone(*focus)
                                ? answer(WriteOutcome::gone, "BadWindow")
                                : answer(WriteOutcome::noAnswer, late);
        } else {
            std::vector<xcb_window_t> returned;
            for (std::size_t i = 0; i < placements.size(); ++i) {
                if (placing[i].revealed) {
                    returned.push_back(placements[i].window);
                }
            }
            answers.focus = focusAnswer(*focus, returned, context, deadline, late);
        }
    }
    if (!answers.focus || answers.focus->outcome != WriteOutcome::done) {
        unfocusParked(parks, focus && !session_.numbers().gone(*focus) ? focus : std::nullopt,
                      deadline);
    }
    return answers;
}

} // namespace vesk::x11
