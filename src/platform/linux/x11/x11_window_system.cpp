// Snapshots, events and transactions of X client windows.
#include "platform/linux/x11/x11_window_system.h"

#include "platform/linux/x11/classification.h"
#include "platform/linux/x11/focus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vesk::x11 {

namespace {

constexpr std::uint32_t allDesktops = 0xffffffffu;

/// What a snapshot reads of every window each time: it changes without a described property.
constexpr std::uint32_t snapshotFacts =
    factAttributes | factGeometry | factDesktop | factExtents | factOpacity;

bool onDesktop(const WindowFacts& f, std::uint32_t current) {
    if (f.state.sticky || !f.desktop) {
        return true;
    }
    return *f.desktop == current || *f.desktop == allDesktops;
}

bool minimized(const WindowState& state) {
    return state.hidden || state.iconic;
}

} // namespace

X11WindowSystem::X11WindowSystem(Session& session)
    : session_(session)
    , writer_(session)
    , countWaits_(std::getenv("VESK_COUNT_WAITS") != nullptr) {
    ClientTracker& tracker = session_.tracker();
    using Kind = WindowEvent::Kind;
    appeared_ = tracker.windowAppeared.connect(
        [this](xcb_window_t w, ProcessId pid) { emit(Kind::appeared, w, pid); });
    gone_ = tracker.windowGone.connect([this](xcb_window_t w, ProcessId pid, bool destroyed) {
        // Only a destroyed window is closed: one a window manager unmaps or reparents as
        // it exits or starts is still there, and a withdrawn one may come back; the
        // listing tells whether it still shows.
        emit(destroyed ? Kind::closed : Kind::statesChanged, w, pid);
    });
    frames_ = tracker.frameChanged.connect(
        [this](xcb_window_t w, ProcessId pid, bool moved, bool resized) {
            if (moved) {
                emit(Kind::moved, w, pid);
            }
            if (resized) {
                emit(Kind::resized, w, pid);
            }
        });
    titles_ = tracker.titleChanged.connect(
        [this](xcb_window_t w, ProcessId pid) { emit(Kind::titleChanged, w, pid); });
    states_ = tracker.statesChanged.connect(
        [this](xcb_window_t w, ProcessId pid) { emit(Kind::statesChanged, w, pid); });
    active_ = tracker.activeChanged.connect(
        [this](std::optional<xcb_window_t> w, std::optional<ProcessId> pid) {
            // A window not described yet is reported once it is (the tracker repeats it).
            if (w && session_.tracker().tracks(*w)) {
                emit(Kind::activated, *w, pid.value_or(0));
            }
        });
    screens_ = tracker.screensChanged.connect([this] {
        events_.fire(WindowEvent{Kind::screensChanged, 0, 0});
    });
}

void X11WindowSystem::emit(WindowEvent::Kind kind, xcb_window_t window, ProcessId pid) {
    events_.fire(WindowEvent{kind, session_.numbers().number(window), pid});
}

bool X11WindowSystem::isTrusted(bool) {
    return !session_.connection().isBroken() && !session_.root().read(rootClients).timedOut;
}

void X11WindowSystem::setTimeout(double seconds) {
    if (seconds > 0) {
        // The X server answers for every client, so one bound serves all windows.
        session_.connection().setTimeout(seconds);
    }
}

std::vector<WindowFacts> X11WindowSystem::factsOf(const std::vector<xcb_window_t>& windows,
                                                  Deadline deadline, std::vector<bool>& readNow) {
    std::vector<std::optional<WindowFacts>> described = session_.tracker().described(windows);
    std::vector<xcb_window_t> unknown;
    std::vector<xcb_window_t> iconified;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!described[i]) {
            unknown.push_back(windows[i]);
        } else if (minimized(described[i]->state)) {
            iconified.push_back(windows[i]);
        }
    }
    // What events have not changed since the last read is kept; the rest is read now.
    WindowRecords& records = session_.records();
    const unsigned int answered = session_.connection().answeredUpTo();
    session_.connection().catchUp();
    std::vector<std::optional<WindowFacts>> kept(windows.size());
    std::vector<xcb_window_t> unread;
    std::vector<std::uint64_t> seen;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        kept[i] = records.shown(windows[i], answered);
        if (!kept[i]) {
            unread.push_back(windows[i]);
            seen.push_back(records.shownSeen(windows[i]));
        }
    }
    FactsReader& reader = session_.facts();
    FactsRequest now = reader.send(unread, snapshotFacts);
    FactsRequest rest = reader.send(unknown, ClientTracker::describedFacts | factPid);
    // A window manager maps a client it restores before its state event can have been read:
    // the state of a window kept as iconified is asked along with its map state, so that the
    // two agree.
    FactsRequest restored = reader.send(iconified, factState);
    std::vector<WindowFacts> fresh = reader.collect(now, deadline);
    std::vector<WindowFacts> others = reader.collect(rest, deadline);
    session_.connection().catchUp();
    records.keepShown(fresh, seen, now.sentFrom());
    std::vector<WindowFacts> facts;
    readNow.clear();
    for (std::size_t i = 0, k = 0; i < windows.size(); ++i) {
        facts.push_back(kept[i] ? std::move(*kept[i]) : std::move(fresh[k++]));
        readNow.push_back(!kept[i]);
    }
    for (const WindowFacts& f : reader.collect(restored, deadline)) {
        auto at = std::find(windows.begin(), windows.end(), f.id) - windows.begin();
        if (f.exists) {
            described[static_cast<std::size_t>(at)]->state = f.state;
        } else {
            described[static_cast<std::size_t>(at)]->timedOut |= f.timedOut;
        }
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        WindowFacts& f = facts[i];
        const WindowFacts* d = described[i] ? &*described[i] : &others[next++];
        f.timedOut = f.timedOut || d->timedOut;
        f.exists = f.exists && !f.timedOut;
        f.type = d->type;
        f.transientFor = d->transientFor;
        f.state = d->state;
        f.pid = d->pid;
        f.className = d->className;
        f.title = d->title;
        f.takesFocus = d->takesFocus;
    }
    return facts;
}

WindowInfo X11WindowSystem::infoOf(const WindowFacts& f, bool readNow, const RootFacts& root,
                                   Deadline deadline) {
    const bool managed = root.wm.has_value();
    WindowRecords& records = session_.records();
    const Decoration decoration = session_.decorationFor(f, managed, deadline);
    // Kept facts are older than the geometry writes may have noted since, but a decoration
    // noted before the window manager came or went is no longer the window's.
    const auto known = records.geometry(f.id);
    if (readNow || (known && known->managed != managed)) {
        session_.noteGeometry(f.id, decoration, f.client->size());
    }
    const Rect outer = expanded(*f.client, decoration);
    const xcb_screen_t& screen = session_.connection().screen();
    const Rect rootRect(0, 0, screen.width_in_pixels, screen.height_in_pixels);

    WindowInfo info;
    info.id = session_.numbers().number(f.id);
    info.pid = f.pid.value_or(0);
    info.appId = f.className.value_or("");
    info.title = f.title.value_or("");
    info.frame = rootToGlobal(outer, root.primary());
    info.kind = kindOf(f);
    if (managed) {
        // Only a window manager keeps states; without one a client's own _NET_WM_STATE
        // describes nothing that is so.
        info.states = statesOf(f.state);
    }
    if (f.opacity) {
        info.opacity = static_cast<double>(*f.opacity) / 0xffffffffu;
    }
    info.takesFocus = f.takesFocus;
    if (auto target = records.revealTarget(f.id)) {
        // On its way back from the iconified state: where it was sent, as if there already.
        info.frame =
            Rect(rootToGlobal(Rect(*target, outer.size()), root.primary()).origin(), outer.size());
        info.states.minimized = false;
    } else if (auto park = records.park(f.id)) {
        if (park->hidden && managed) {
            // Iconified to keep it out of sight: listed as if on screen at its park's corner.
            info.frame = Rect(park->asked, outer.size());
            info.parked = true;
            info.states.minimized = false;
        } else if (isParkFrame(outer, rootRect)) {
            info.parked = true;
        }
    }
    return info;
}

std::optional<std::vector<WindowInfo>> X11WindowSystem::windows() {
    Connection& c = session_.connection();
    if (c.isBroken()) {
        return std::nullopt;
    }
    const Deadline deadline = c.deadline();
    RootFacts root = session_.root().read(rootClients | rootDesktops | rootMonitors, deadline);
    if (root.timedOut) {
        return std::nullopt;
    }
    const bool managed = root.wm.has_value();
    // Without a window manager the clients in the root's children are the windows; those
    // known unmapped are not read again.
    std::vector<xcb_window_t> order =
        managed ? session_.stacked(root, deadline) : session_.unmanagedClients(root, deadline);
    WindowRecords& records = session_.records();
    std::erase_if(order, [&](xcb_window_t w) { return records.unmappedChild(w); });
    const std::uint64_t maps = records.mapsSeen();
    std::vector<bool> readNow;
    std::vector<WindowFacts> facts = factsOf(order, deadline, readNow);
    records.keepUnmapped(facts, maps, root.children);
    std::vector<WindowInfo> list;
    for (std::size_t i = facts.size(); i-- > 0;) {
        const WindowFacts& f = facts[i];
        if (f.timedOut) {
            return std::nullopt; // an unreadable window list is no empty desktop
        }
        if (!f.exists || f.inputOnly || !f.client) {
            continue;
        }
        const bool parkedHidden = managed && records.hidden(f.id);
        const bool comingBack = records.revealTarget(f.id).has_value();
        const bool shown =
            parkedHidden || comingBack || (f.viewable && !(managed && minimized(f.state)));
        // A park's trip to another desktop (around an iconify) leaves the window where it is.
        const std::optional<std::uint32_t> home = records.awayFrom(f.id);
        WindowFacts onHome;
        if (home) {
            onHome.desktop = home;
            onHome.state.sticky = f.state.sticky;
        }
        if (!shown || !onDesktop(home ? onHome : f, root.currentDesktop)) {
            continue;
        }
        list.push_back(infoOf(f, readNow[i], root, deadline));
    }
    noteMonitorChange();
    return list;
}

void X11WindowSystem::noteMonitorChange() {
    // Told by comparing reads, since no event may come; after the list is built, so that a
    // listener that reads again finds a whole answer.
    if (session_.root().takeMonitorChange()) {
        events_.fire(WindowEvent{WindowEvent::Kind::screensChanged, 0, 0});
    }
}

std::optional<WindowInfo> X11WindowSystem::window(WindowNumber id) {
    Connection& c = session_.connection();
    // A destroyed window's number names nothing: no server is asked about an id that may
    // already belong to another window.
    auto w = session_.numbers().window(id);
    if (!w || c.isBroken()) {
        return std::nullopt;
    }
    const Deadline deadline = c.deadline();
    RootFacts root = session_.root().read(rootMonitors, deadline);
    std::vector<bool> readNow;
    WindowFacts f = factsOf({*w}, deadline, readNow).front();
    if (!f.exists) {
        if (!f.timedOut) {
            session_.numbers().markGone(*w);
        }
        return std::nullopt;
    }
    if (root.timedOut || !f.client) {
        return std::nullopt;
    }
    WindowInfo info = infoOf(f, readNow.front(), root, deadline);
    noteMonitorChange();
    return info;
}

std::optional<WindowNumber> X11WindowSystem::activeWindow() {
    Connection& c = session_.connection();
    if (c.isBroken()) {
        return std::nullopt;
    }
    const Deadline deadline = c.deadline();
    RootFacts root = session_.root().read(rootActive, deadline);
    if (root.timedOut) {
        return std::nullopt;
    }
    std::optional<xcb_window_t> active = root.wm ? root.activeWindow : focusedTopLevel(c, deadline);
    if (!active) {
        return std::nullopt;
    }
    return session_.numbers().number(*active);
}

Subscription X11WindowSystem::onEvent(std::function<void(const WindowEvent&)> handler) {
    return events_.connect(std::move(handler));
}

TransactionResult X11WindowSystem::apply(const Transaction& t) {
    WindowNumbers& numbers = session_.numbers();
    TransactionResult result;
    auto goneResult = [](WindowNumber n) {
        WriteResult r;
        r.window = n;
        r.outcome = WriteOutcome::gone;
        r.reason = "BadWindow";
        return r;
    };
    auto resultOf = [](WindowNumber n, const WriteAnswer& a) {
        WriteResult r;
        r.window = n;
        r.outcome = a.outcome;
        r.frame = a.frame;
        r.method = a.method;
        r.reason = a.reason;
        return r;
    };
    // Windows the server said are gone fail at once.
    std::vector<PlacementWrite> placements;
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < t.placements.size(); ++i) {
        const Placement& p = t.placements[i];
        if (auto w = numbers.window(p.window)) {
            placements.push_back(PlacementWrite{*w, p.frame, p.move, p.resize});
            placed.push_back(i);
        }
    }
    std::vector<ParkWrite> parks;
    std::vector<std::size_t> parked;
    for (std::size_t j = 0; j < t.parks.size(); ++j) {
        if (auto w = numbers.window(t.parks[j].window)) {
            parks.push_back(ParkWrite{*w, t.parks[j].corner});
            parked.push_back(j);
        }
    }
    std::optional<xcb_window_t> focus;
    if (t.focus) {
        focus = numbers.window(*t.focus);
    }
    TransactionAnswers answers = writer_.apply(placements, focus, parks);
    for (std::size_t i = 0, k = 0; i < t.placements.size(); ++i) {
        const WindowNumber n = t.placements[i].window;
        const bool written = k < placed.size() && placed[k] == i;
        result.placements.push_back(written ? resultOf(n, answers.placements[k++]) : goneResult(n));
    }
    for (std::size_t j = 0, k = 0; j < t.parks.size(); ++j) {
        const WindowNumber n = t.parks[j].window;
        const bool written = k < parked.size() && parked[k] == j;
        result.parks.push_back(written ? resultOf(n, answers.parks[k++]) : goneResult(n));
    }
    if (t.focus) {
        result.focus = focus ? resultOf(*t.focus, *answers.focus) : goneResult(*t.focus);
    }
    if (countWaits_) {
        const Connection& c = session_.connection();
        std::fprintf(stderr, "x11 waits: %llu replies, %llu round trips\n",
                     static_cast<unsigned long long>(c.replies()),
                     static_cast<unsigned long long>(c.serverWaits()));
    }
    return result;
}

void X11WindowSystem::flush() {
    session_.flushWrites();
}

} // namespace vesk::x11
