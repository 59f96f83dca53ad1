// The simulated window system: snapshots, the id mapping, transactions and events over the
// desktop model.
#include "platform/sim/sim_window_system.h"

#include "platform/formatted.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace vesk::sim {

// Plays the window system over the desktop model: queries read it, transactions change it and
// window events are passed on to subscribers. Callers name windows by number while the model is
// searched by server id; deliver() keeps the two maps between them, so a window can be found by
// number only after its appeared event and until its closed one. Time is simulated: a stalled
// window manager costs the caller the timeout, and slow writes cost their delay. One mutex guards
// the maps, timeout and records, and it is not held when the desktop is entered. Handlers sit in
// this shared registry under its own mutex, so subscriptions and queued events can refer to it
// weakly.
struct SimWindowSystem::Registry {
    mutable std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<std::function<void(const WindowEvent&)>>> handlers;
    std::uint64_t nextId = 1;
};

/// A write's answer and how long after the request its confirmation comes.
struct SimWindowSystem::Answer {
    WriteResult result;
    double delay = 0;
};

namespace {

// As a delay this exceeds any finite timeout, so apply() turns the answer into noAnswer after
// waiting out the whole limit.
constexpr double never = std::numeric_limits<double>::infinity();

/// How far the window may stand from the corner asked for and still be where it was sent.
constexpr double cornerTolerance = 1;

// Frame and method keep their defaults here; a write that succeeds fills them in afterwards.
WriteResult answered(WindowNumber window, WriteOutcome outcome, std::string reason = {}) {
    WriteResult result;
    result.window = window;
    result.outcome = outcome;
    result.reason = std::move(reason);
    return result;
}

// For example, "kept" with the origin (10, 20.5) gives "kept at 10, 20.5".
std::string keptAt(const char* what, Point origin) {
    return formatted("%s at %g, %g", what, origin.x, origin.y);
}

} // namespace

SimWindowSystem::SimWindowSystem(SimDesktop& desktop, SimDispatch& dispatch)
    : desktop_(desktop)
    , dispatch_(dispatch)
    , registry_(std::make_shared<Registry>()) {}

SimWindowSystem::~SimWindowSystem() = default;

// A prompt is counted only while trust is missing. A stalled window manager also makes the answer
// false, but a trusted caller then adds no prompt.
bool SimWindowSystem::isTrusted(bool prompt) {
    return desktop_.edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        if (prompt && !s.trusted) {
            ++s.trustPrompts;
        }
        return s.trusted && !s.windowManager.stalled;
    });
}

void SimWindowSystem::setTimeout(double seconds) {
    std::lock_guard lock(mutex_);
    // Zero, negative, infinite and NaN values leave the earlier timeout in place. It has to stay
    // finite because unanswered writes carry an infinite delay, which is capped by this limit
    // before the time is spent.
    if (std::isfinite(seconds) && seconds > 0) {
        timeout_ = seconds;
    }
}

double SimWindowSystem::timeout() const {
    std::lock_guard lock(mutex_);
    return timeout_;
}

std::string SimWindowSystem::noAnswer() const {
    return formatted("no answer within %g s", timeout());
}

// Copies the id out and releases the lock before returning, so callers enter the desktop without
// holding mutex_. info() takes the same mutex from inside a desktop read, and the opposite nesting
// would risk a deadlock.
std::optional<std::uint32_t> SimWindowSystem::serverOf(WindowNumber id) const {
    std::lock_guard lock(mutex_);
    auto found = servers_.find(id);
    return found == servers_.end() ? std::nullopt : std::optional(found->second);
}

WindowInfo SimWindowSystem::info(const SimDesktopState& s, const SimWindow& w) const {
    WindowInfo info;
    {
        std::lock_guard lock(mutex_);
        auto found = numbers_.find(w.serverId);
        // A window whose appeared event has not been delivered yet has no number and is reported
        // with id 0.
        info.id = found == numbers_.end() ? 0 : found->second;
    }
    info.pid = w.owner;
    for (const SimApp& a : s.apps) {
        if (a.pid == w.owner && a.applicationId) {
            info.appId = *a.applicationId;
        }
    }
    info.title = w.title;
    // An iconified park is listed where it was parked, as if it stood there.
    info.frame = w.parkedFrame && w.states.minimized ? *w.parkedFrame : w.frame;
    info.kind = w.kind;
    info.states = w.states;
    info.opacity = w.opacity;
    info.takesFocus = w.takesFocus;
    info.parked = w.parkedFrame.has_value();
    return info;
}

std::optional<std::vector<WindowInfo>> SimWindowSystem::windows() {
    // No answer is nullopt after the full timeout, which callers can tell apart from an empty list
    // of windows.
    if (desktop_.windowManager().stalled) {
        dispatch_.spend(timeout());
        return std::nullopt;
    }
    return desktop_.read([&](const SimDesktopState& s) {
        std::vector<WindowInfo> result;
        for (WindowNumber n : s.stacking) {
            // Every number in the stacking order must have an entry in the windows map, as at()
            // throws otherwise.
            const SimWindow& w = s.windows.at(n);
            if (s.listed(w)) {
                result.push_back(info(s, w));
            }
        }
        return result;
    });
}

std::optional<WindowInfo> SimWindowSystem::window(WindowNumber id) {
    if (desktop_.windowManager().stalled) {
        dispatch_.spend(timeout());
        return std::nullopt;
    }
    // An unknown number is answered at once and spends no time, unlike a stall. A window found
    // here is returned without the listed() test that windows() applies.
    auto server = serverOf(id);
    if (!server) {
        return std::nullopt;
    }
    return desktop_.edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        const SimWindow* w = s.windowByServerId(*server);
        return w ? std::optional(info(s, *w)) : std::nullopt;
    });
}

std::optional<WindowNumber> SimWindowSystem::activeWindow() {
    if (desktop_.windowManager().stalled) {
        dispatch_.spend(timeout());
        return std::nullopt;
    }
    const WindowNumber active =
        desktop_.read([](const SimDesktopState& s) { return s.activeWindow(); });
    // The model uses 0 for no active window.
    return active == 0 ? std::nullopt : std::optional(active);
}

Subscription SimWindowSystem::onEvent(std::function<void(const WindowEvent&)> handler) {
    // An empty handler is not registered, and the caller gets a default Subscription.
    if (!handler) {
        return {};
    }
    std::uint64_t id;
    {
        std::lock_guard lock(registry_->mutex);
        // Ids only grow and the map is ordered by them, so deliver() queues the handlers in the
        // order they subscribed.
        id = registry_->nextId++;
        registry_->handlers[id] =
            std::make_shared<std::function<void(const WindowEvent&)>>(std::move(handler));
    }
    // The weak pointer lets a subscription outlive this object: once the registry is gone, ending
    // it does nothing.
    return Subscription([weak = std::weak_ptr<Registry>(registry_), id] {
        if (auto registry = weak.lock()) {
            std::lock_guard lock(registry->mutex);
            registry->handlers.erase(id);
        }
    });
}

std::size_t SimWindowSystem::subscriberCount() const {
    std::lock_guard lock(registry_->mutex);
    return registry_->handlers.size();
}

// Updates the id maps before queuing any handler, so a handler told that a window appeared can
// already look it up by number. For a closed window the number is gone by then.
void SimWindowSystem::deliver(const SimEvent& event) {
    if (event.kind != SimEvent::Kind::window) {
        return;
    }
    const WindowEvent& e = event.window;
    {
        std::lock_guard lock(mutex_);
        if (e.kind == WindowEvent::Kind::appeared) {
            numbers_[event.serverId] = e.window;
            servers_[e.window] = event.serverId;
        } else if (e.kind == WindowEvent::Kind::closed) {
            // The server id may be handed to the next window: the number goes with the window.
            servers_.erase(e.window);
            // If server id 7 went from window 11 to window 12 before the closing of 11 is
            // delivered, numbers_[7] already holds 12 and must stay.
            if (auto found = numbers_.find(event.serverId);
                found != numbers_.end() && found->second == e.window) {
                numbers_.erase(found);
            }
        }
    }
    std::lock_guard lock(registry_->mutex);
    for (const auto& [id, handler] : registry_->handlers) {
        // The handler runs only if its subscription still lives when the main queue gets to it.
        dispatch_.async([weak = std::weak_ptr<Registry>(registry_), id = id, e] {
            std::shared_ptr<std::function<void(const WindowEvent&)>> target;
            if (auto registry = weak.lock()) {
                std::lock_guard lock(registry->mutex);
                if (auto it = registry->handlers.find(id); it != registry->handlers.end()) {
                    // Sharing ownership keeps the function alive after the lock is released. The
                    // call is made outside the lock so that a handler can subscribe or end its own
                    // subscription without deadlocking on the registry's mutex.
                    target = it->second;
                }
            }
            if (target) {
                (*target)(e);
            }
        });
    }
}

// Resolves the number to a server id and then to a window; a miss at either step answers gone with
// no delay. The write runs inside a single desktop edit, so its steps share one state and one
// event list.
SimWindowSystem::Answer SimWindowSystem::onWindow(WindowNumber id, const WindowWrite& write) {
    const auto gone = [&] { return Answer{answered(id, WriteOutcome::gone, "no such window"), 0}; };
    auto server = serverOf(id);
    if (!server) {
        return gone();
    }
    return desktop_.edit([&](SimDesktopState& s, std::vector<SimEvent>& events) -> Answer {
        SimWindow* window = s.windowByServerId(*server);
        return window == nullptr ? gone() : write(s, *window, events);
    });
}

SimWindowSystem::Answer SimWindowSystem::place(const Placement& placement) {
    const WindowNumber id = placement.window;
    return onWindow(
        id, [&](SimDesktopState& s, SimWindow& w, std::vector<SimEvent>& events) -> Answer {
            // Refusal is decided before anything changes and covers the whole placement: a window
            // that refuses only resizing is not moved either when both are asked for.
            if ((placement.move && w.refusesMove) || (placement.resize && w.refusesResize)) {
                return {answered(id, WriteOutcome::refused, keptAt("kept", w.frame.origin())), 0};
            }
            // What would keep the window from its frame goes first.
            w.parkedFrame.reset();
            // Must be read before map() or activateWindow(), which may clear the state; the delay
            // at the end depends on it.
            const bool returning = w.states.minimized;
            if (returning && !s.windowManager.keepsPlacedWindowsMinimized && !s.map(w, events)) {
                s.activateWindow(w, events); // a mapped iconified window comes back only so
            }
            // Copied after the return from iconified, so that writing the states back does not
            // undo it.
            WindowStates states = w.states;
            states.maximized = false;
            states.fullScreen = false;
            states.shaded = false;
            s.setStates(w, states, events);
            if (placement.resize) {
                s.resize(w, placement.frame.size(), events);
            }
            if (placement.move) {
                s.move(w, placement.frame.origin(), events);
            }
            const SimApp* app = s.app(w.owner);
            // Only a resize needs the application's reply, so a plain move of a hung application's
            // window still answers done. The model has already been changed by this point,
            // although the caller hears noAnswer.
            if (placement.resize && app != nullptr && app->hung) {
                return {answered(id, WriteOutcome::noAnswer), never};
            }
            WriteResult result = answered(id, WriteOutcome::done);
            // Reports where the window ended up, which can differ from the frame asked for.
            result.frame = w.frame;
            return {result, returning ? s.windowManager.returnDelay : 0};
        });
}

SimWindowSystem::Answer SimWindowSystem::focus(WindowNumber id) {
    return onWindow(id,
                    [&](SimDesktopState& s, SimWindow& w, std::vector<SimEvent>& events) -> Answer {
                        const SimApp* app = s.runningApp(w.owner);
                        if (app == nullptr) {
                            return {answered(id, WriteOutcome::gone, "no such window"), 0};
                        }
                        // A hung application's window is raised in the stacking order but not
                        // activated, and the request runs into the timeout.
                        if (app->hung) {
                            s.raise(w.number);
                            return {answered(id, WriteOutcome::noAnswer), never};
                        }
                        s.activateWindow(w, events);
                        // The window has been activated by now even though the answer is refused.
                        if (!w.takesFocus) {
                            return {answered(id, WriteOutcome::refused, "takes no focus"), 0};
                        }
                        return {answered(id, WriteOutcome::done), 0};
                    });
}

SimWindowSystem::Answer SimWindowSystem::park(const Park& park) {
    const WindowNumber id = park.window;
    return onWindow(
        id, [&](SimDesktopState& s, SimWindow& w, std::vector<SimEvent>& events) -> Answer {
            if (w.refusesMove) {
                return {answered(id, WriteOutcome::refused, keptAt("kept", w.frame.origin())), 0};
            }
            // Unlike place(), this leaves the shaded state as it is.
            WindowStates states = w.states;
            states.maximized = false;
            states.fullScreen = false;
            s.setStates(w, states, events);
            s.move(w, park.corner, events);
            const Rect parked(park.corner, w.frame.size());
            // With a corner at x 1439, a window at 1438.5 counts as moved and one at 1400 does
            // not; both axes must fit.
            const bool moved = std::fabs(w.frame.x - park.corner.x) <= cornerTolerance &&
                               std::fabs(w.frame.y - park.corner.y) <= cornerTolerance;
            // The window manager kept it where it still shows: hidden by an iconify, or refused.
            if (!moved && s.areaOnScreens(w.frame) > 1) {
                if (!s.windowManager.iconifiesKeptParks) {
                    return {answered(id, WriteOutcome::refused,
                                     keptAt("kept on screen", w.frame.origin())),
                            0};
                }
                // The asked-for frame is stored, not the real one, because info() reports
                // parkedFrame while the window is minimized.
                w.parkedFrame = parked;
                s.iconify(w, events);
                WriteResult result = answered(id, WriteOutcome::done);
                result.frame = parked;
                result.method = ParkMethod::iconified;
                return {result, 0};
            }
            // Here the real frame is stored, including any small offset from the corner.
            w.parkedFrame = w.frame;
            WriteResult result = answered(id, WriteOutcome::done);
            result.frame = w.frame;
            return {result, 0};
        });
}

// Carries out the writes in a fixed order, placements, then focus, then parks, and records the
// request with its answers. The time and context are taken at the start, before any waiting.
TransactionResult SimWindowSystem::apply(const Transaction& transaction) {
    SimTransaction record;
    record.time = dispatch_.now();
    record.context = dispatch_.context();
    record.asked = transaction;
    const double limit = timeout();
    TransactionResult& result = record.answered;

    // Nothing in the desktop changes during a stall. Each write asked for still gets its own
    // noAnswer, so answers line up with requests by index, and the timeout is spent once for the
    // whole transaction.
    if (desktop_.windowManager().stalled) {
        const std::string reason = noAnswer();
        for (const Placement& p : transaction.placements) {
            result.placements.push_back(answered(p.window, WriteOutcome::noAnswer, reason));
        }
        if (transaction.focus) {
            result.focus = answered(*transaction.focus, WriteOutcome::noAnswer, reason);
        }
        for (const Park& p : transaction.parks) {
            result.parks.push_back(answered(p.window, WriteOutcome::noAnswer, reason));
        }
        dispatch_.spend(limit);
    } else {
        // Every write goes out first; then the confirmations are awaited together, up to the
        // timeout.
        double wait = 0;
        auto settle = [&](Answer answer) {
            // With a limit of 1, a delay of 0.3 keeps its result, while a delay of 2 becomes
            // noAnswer and waits 1. A delay equal to the limit still counts as answered.
            if (answer.delay > limit) {
                answer.result = answered(answer.result.window, WriteOutcome::noAnswer, noAnswer());
            }
            // The longest delay counts, not the sum: confirmations after 0.2 and 0.3 cost 0.3 in
            // all.
            wait = std::max(wait, std::min(answer.delay, limit));
            return answer.result;
        };
        for (const Placement& p : transaction.placements) {
            result.placements.push_back(settle(place(p)));
        }
        if (transaction.focus) {
            result.focus = settle(focus(*transaction.focus));
        }
        for (const Park& p : transaction.parks) {
            result.parks.push_back(settle(park(p)));
        }
        dispatch_.spend(wait);
    }
    // result refers into record, so the copy has to be taken before record is moved into the list.
    TransactionResult answer = result;
    std::lock_guard lock(mutex_);
    transactions_.push_back(std::move(record));
    return answer;
}

void SimWindowSystem::flush() {
    // The timeout is read and spent before mutex_ is taken, as timeout() locks it too. The flush
    // is recorded even after a stall.
    if (desktop_.windowManager().stalled) {
        dispatch_.spend(timeout());
    }
    std::lock_guard lock(mutex_);
    flushes_.push_back(dispatch_.context());
}

std::vector<SimTransaction> SimWindowSystem::transactions() const {
    std::lock_guard lock(mutex_);
    return transactions_;
}

// Flattens the record into one list, keeping transaction order and, within each, placements, focus
// and parks. It works on the copy from transactions(), so the lock is not held meanwhile.
std::vector<SimWrite> SimWindowSystem::writes() const {
    std::vector<SimWrite> result;
    for (const SimTransaction& t : transactions()) {
        auto write = [&](SimWrite::Kind kind, WindowNumber window, const WriteResult* answer) {
            SimWrite w;
            w.kind = kind;
            w.window = window;
            // Without a matching answer the write keeps a default result.
            if (answer != nullptr) {
                w.result = *answer;
            }
            w.time = t.time;
            w.context = t.context;
            return w;
        };
        for (std::size_t i = 0; i < t.asked.placements.size(); ++i) {
            const Placement& p = t.asked.placements[i];
            SimWrite w =
                write(SimWrite::Kind::place, p.window,
                      i < t.answered.placements.size() ? &t.answered.placements[i] : nullptr);
            w.frame = p.frame;
            w.move = p.move;
            w.resize = p.resize;
            result.push_back(std::move(w));
        }
        if (t.asked.focus) {
            result.push_back(write(SimWrite::Kind::focus, *t.asked.focus,
                                   t.answered.focus ? &*t.answered.focus : nullptr));
        }
        for (std::size_t i = 0; i < t.asked.parks.size(); ++i) {
            const Park& p = t.asked.parks[i];
            SimWrite w = write(SimWrite::Kind::park, p.window,
                               i < t.answered.parks.size() ? &t.answered.parks[i] : nullptr);
            // A park asks only for a corner, so its frame has that origin and a zero size.
            w.frame = Rect(p.corner, Size{});
            result.push_back(std::move(w));
        }
    }
    return result;
}

// Forgets transactions and flushes only; the window numbers, timeout and subscriptions stay.
void SimWindowSystem::clearRecord() {
    std::lock_guard lock(mutex_);
    transactions_.clear();
    flushes_.clear();
}

std::vector<std::string> SimWindowSystem::flushes() const {
    std::lock_guard lock(mutex_);
    return flushes_;
}

} // namespace vesk::sim
