// The simulated desktop's model and its scripted changes.
#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <cmath>

namespace vesk::sim {

namespace {

// Models a desktop of applications, windows, screens and spaces that a script can change.
// SimDesktop's changing methods hand edit a function that alters the shared SimDesktopState and
// appends what happened to a list of events; its queries hand read a function that returns copies.
// The state's own methods hold the rules for placing, sizing, stacking and focus, and they append
// to the list they are given instead of calling the listener. Changes that may shift focus read
// the active window first and compare afterwards, so that one activated event describes the end
// result.
double snapped(double requested, double minimum, double increment) {
    double value = std::max(requested, minimum);
    if (increment > 0) {
        // Whole increments are counted up from the minimum, not from zero, and rounded down: with
        // minimum 100 and increment 30, a request for 175 gives 100 + 2 * 30 = 160.
        value = minimum + std::floor((value - minimum) / increment) * increment;
    }
    return value;
}

double overlapArea(const Rect& a, const Rect& b) {
    Rect common = a.intersection(b);
    return common.isEmpty() ? 0 : common.width * common.height;
}

} // namespace

// Also finds applications that have terminated, since their entries stay in the list; runningApp
// is the lookup that leaves those out.
SimApp* SimDesktopState::app(ProcessId pid) {
    auto it = std::find_if(apps.begin(), apps.end(), [&](const SimApp& a) { return a.pid == pid; });
    return it == apps.end() ? nullptr : &*it;
}

SimApp* SimDesktopState::runningApp(ProcessId pid) {
    SimApp* a = app(pid);
    return a && !a->terminated ? a : nullptr;
}

SimWindow* SimDesktopState::window(WindowNumber number) {
    auto it = windows.find(number);
    return it == windows.end() ? nullptr : &it->second;
}

SimWindow* SimDesktopState::windowByServerId(std::uint32_t serverId) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [&](const auto& entry) { return entry.second.serverId == serverId; });
    return it == windows.end() ? nullptr : &it->second;
}

SimDisplaySpaces* SimDesktopState::display(std::uint32_t displayNumber) {
    auto it = std::find_if(displays.begin(), displays.end(), [&](const SimDisplaySpaces& d) {
        return d.displayNumber == displayNumber;
    });
    return it == displays.end() ? nullptr : &*it;
}

// Turns a rectangle measured up from the bottom into one measured down from the top of the first
// screen. With a first screen 900 high at y 0, a work area 875 high at y 0 comes out at y = 900 -
// 875 = 25.
Rect SimDesktopState::topLeft(const Rect& screenRect) const {
    double h = screens.empty() ? 0 : screens.front().frame.maxY();
    return {screenRect.x, h - screenRect.maxY(), screenRect.width, screenRect.height};
}

// With no displays at all, fallbackSpace stands in as the one space shown.
bool SimDesktopState::spaceShown(SpaceId space) const {
    if (displays.empty()) {
        return space == fallbackSpace;
    }
    return std::any_of(displays.begin(), displays.end(),
                       [&](const SimDisplaySpaces& d) { return d.current == space; });
}

// The minimized test is needed beside onScreen, because iconify leaves onScreen set when the
// window manager keeps iconified windows mapped.
bool SimDesktopState::visible(const SimWindow& w) const {
    return w.onScreen && !w.states.minimized && spaceShown(w.space);
}

bool SimDesktopState::listed(const SimWindow& w) const {
    if (!windowManager.managing) {
        return false;
    }
    // A parked window counts even when it is minimized or off screen, as long as its space is
    // shown.
    return visible(w) || (w.parkedFrame && spaceShown(w.space));
}

// Gives 0 when no application is active, when the active one has terminated, or when its
// focusedWindow names no existing window. Callers can therefore look up a non-zero result without
// a further check.
WindowNumber SimDesktopState::activeWindow() const {
    if (!activeApp) {
        return 0;
    }
    for (const SimApp& a : apps) {
        if (a.pid == *activeApp && !a.terminated && windows.contains(a.focusedWindow)) {
            return a.focusedWindow;
        }
    }
    return 0;
}

// Picks one screen, works out how much of the window has to stay inside that screen's area, then
// clamps each axis on its own. The size is never changed, and a window too large for the area is
// pinned to its left or top edge instead.
Point SimDesktopState::confined(Size size, Point requested) const {
    using Confinement = SimWindowManager::Confinement;
    if (windowManager.confinement == Confinement::none || screens.empty()) {
        return requested;
    }
    // The screen that holds most of the window where it was asked to stand, else the primary.
    const Rect asked(requested, size);
    const SimScreen* best = &screens.front();
    double bestArea = 0;
    for (const SimScreen& s : screens) {
        const double area = overlapArea(asked, topLeft(s.frame));
        // The strict comparison keeps the first screen when nothing overlaps, and the earlier
        // screen when two overlap equally.
        if (area > bestArea) {
            best = &s;
            bestArea = area;
        }
    }
    Rect area = topLeft(best->frame);
    // How much of the window must stay inside `area`, each way.
    double keepX = size.width;
    double keepY = size.height;
    switch (windowManager.confinement) {
    case Confinement::none:
        break;
    case Confinement::tenth:
        keepX = size.width / 10;
        keepY = size.height / 10;
        break;
    case Confinement::workArea:
        area = topLeft(best->visibleFrame);
        break;
    case Confinement::titleBar:
        area = topLeft(best->visibleFrame);
        keepX = std::min(size.width, windowManager.titleBarHeight);
        keepY = std::min(size.height, windowManager.titleBarHeight);
        break;
    }
    Point result = requested;
    // For a window 500 wide on an area from 0 to 1440, the tenth rule keeps 50 inside, so x may
    // run from -450 to 1390. The inner max is there because std::clamp needs its upper bound to be
    // no less than its lower: a window 2000 wide under workArea would otherwise get the bounds 0
    // and -560, and instead lands at 0.
    result.x = std::clamp(result.x, area.minX() - size.width + keepX,
                          std::max(area.minX() - size.width + keepX, area.maxX() - keepX));
    if (windowManager.confinement == Confinement::titleBar) {
        // The title bar is the window's top edge: it never goes above the work area.
        result.y = std::clamp(result.y, area.minY(), std::max(area.minY(), area.maxY() - keepY));
    } else {
        result.y = std::clamp(result.y, area.minY() - size.height + keepY,
                              std::max(area.minY() - size.height + keepY, area.maxY() - keepY));
    }
    return result;
}

// Adds up the overlap screen by screen, so where two screens cover the same place that part counts
// twice.
double SimDesktopState::areaOnScreens(const Rect& frame) const {
    double area = 0;
    for (const SimScreen& s : screens) {
        area += overlapArea(frame, topLeft(s.frame));
    }
    return area;
}

// Chooses the current space of the screen that the frame overlaps most. A frame that touches no
// screen goes to the active display, and if that number has no display entry, activeSpace decides.
SpaceId SimDesktopState::spaceFor(const Rect& frame) const {
    const SimScreen* best = nullptr;
    double bestArea = 0;
    for (const SimScreen& s : screens) {
        double area = overlapArea(frame, topLeft(s.frame));
        if (area > bestArea) {
            best = &s;
            bestArea = area;
        }
    }
    std::uint32_t number = best ? best->displayNumber : activeDisplay;
    for (const SimDisplaySpaces& d : displays) {
        if (d.displayNumber == number) {
            return d.current;
        }
    }
    return activeSpace();
}

SpaceId SimDesktopState::activeSpace() const {
    for (const SimDisplaySpaces& d : displays) {
        if (d.displayNumber == activeDisplay) {
            return d.current;
        }
    }
    // Reached when activeDisplay matches no entry: the first display answers, or fallbackSpace if
    // there are none.
    return displays.empty() ? fallbackSpace : displays.front().current;
}

void SimDesktopState::raise(WindowNumber number) {
    auto it = std::find(stacking.begin(), stacking.end(), number);
    if (it != stacking.end()) {
        // Index 0 is the front. Rotating moves only this window and keeps the order of the others:
        // raising C in A B C D gives C A B D.
        std::rotate(stacking.begin(), it, it + 1);
    }
}

void SimDesktopState::move(SimWindow& w, Point requested, std::vector<SimEvent>& events) {
    const Point origin = confined(w.frame.size(), requested);
    // Compared after confinement, so a request that is pushed back to where the window already
    // stands queues no moved event.
    if (origin == w.frame.origin()) {
        return;
    }
    w.frame.x = origin.x;
    w.frame.y = origin.y;
    notify(WindowEvent::Kind::moved, w, events);
}

void SimDesktopState::resize(SimWindow& w, Size requested, std::vector<SimEvent>& events) {
    Size size{snapped(requested.width, w.minimumSize.width, w.sizeIncrement.width),
              snapped(requested.height, w.minimumSize.height, w.sizeIncrement.height)};
    // Compared after snapping: a window already 160 wide that is asked for 175, with minimum 100
    // and increment 30, queues no event if its height also stays the same.
    if (size == w.frame.size()) {
        return;
    }
    w.frame.width = size.width;
    w.frame.height = size.height;
    notify(WindowEvent::Kind::resized, w, events);
}

void SimDesktopState::setStates(SimWindow& w, WindowStates states, std::vector<SimEvent>& events) {
    if (states == w.states) {
        return;
    }
    w.states = states;
    notify(WindowEvent::Kind::statesChanged, w, events);
}

void SimDesktopState::iconify(SimWindow& w, std::vector<SimEvent>& events) {
    WindowStates states = w.states;
    states.minimized = true;
    setStates(w, states, events);
    if (!windowManager.keepsIconifiedMapped) {
        w.onScreen = false;
    }
}

// Returns false only when the request is ignored. A window that was already shown still gives
// true, though setStates then queues nothing.
bool SimDesktopState::map(SimWindow& w, std::vector<SimEvent>& events) {
    if (w.states.minimized && windowManager.keepsIconifiedMapped) {
        return false; // a mapped window's map request changes nothing
    }
    w.onScreen = true;
    WindowStates states = w.states;
    states.minimized = false;
    setStates(w, states, events);
    return true;
}

void SimDesktopState::activateWindow(SimWindow& w, std::vector<SimEvent>& events) {
    const WindowNumber before = activeWindow();
    w.onScreen = true;
    WindowStates states = w.states;
    states.minimized = false;
    setStates(w, states, events);
    // Raising has to come before activate, which keeps the order among the application's windows
    // as it brings them forward. With B1 A1 A2 stacked, raising A2 gives A2 B1 A1, and activating
    // its application gives A2 A1 B1. It also covers an application that is already active, for
    // which activate returns early and restacks nothing.
    raise(w.number);
    if (SimApp* a = runningApp(w.owner); a && w.takesFocus) {
        activate(a->pid, events);
        setFocused(*a, w.number, events);
    }
    noteActive(before, events);
}

// Takes the active window as it was before a change and queues an activated event if another one
// has replaced it. Losing the active window without a successor queues nothing.
void SimDesktopState::noteActive(WindowNumber before, std::vector<SimEvent>& events) const {
    const WindowNumber now = activeWindow();
    if (now != 0 && now != before) {
        notify(WindowEvent::Kind::activated, windows.at(now), events);
    }
}

// Reports only the application. The caller has to read activeWindow beforehand and call noteActive
// afterwards to have the window reported as well. An application that has terminated or is already
// active causes no event and no restacking.
void SimDesktopState::activate(ProcessId pid, std::vector<SimEvent>& events) {
    SimApp* a = runningApp(pid);
    if (!a || activeApp == pid) {
        return;
    }
    activeApp = pid;
    // The application's windows come forward together, keeping their order among themselves.
    std::stable_partition(stacking.begin(), stacking.end(), [&](WindowNumber n) {
        const SimWindow* w = window(n);
        return w && w->owner == pid;
    });
    SimEvent event;
    event.kind = SimEvent::Kind::applicationActivated;
    event.application = runningApplication(*a);
    events.push_back(std::move(event));
}

// Queues nothing itself, because focus may change midway through a larger step; callers use
// noteActive once that step is complete.
void SimDesktopState::setFocused(SimApp& a, WindowNumber number, std::vector<SimEvent>&) {
    a.focusedWindow = number;
}

// Copies the identifying numbers out of the window, so the event outlives it. For a window about
// to be erased, this has to be called first.
void SimDesktopState::notify(WindowEvent::Kind kind, const SimWindow& w,
                             std::vector<SimEvent>& events) const {
    SimEvent event;
    event.kind = SimEvent::Kind::window;
    event.window = {kind, w.number, w.owner};
    event.serverId = w.serverId;
    events.push_back(std::move(event));
}

RunningApplication runningApplication(const SimApp& app) {
    return {app.pid, app.applicationId, app.activationPolicy, app.terminated, app.icon};
}

void SimDesktop::setListener(Listener listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

void SimDesktop::emit(const std::vector<SimEvent>& events) {
    if (events.empty()) {
        return;
    }
    // The listener is copied under the lock and called outside it, so it can itself call
    // setListener without blocking on listenerMutex_. A replacement made during the loop takes
    // effect from the next emit.
    Listener listener;
    {
        std::lock_guard lock(listenerMutex_);
        listener = listener_;
    }
    if (listener) {
        for (const SimEvent& e : events) {
            listener(e);
        }
    }
}

ProcessId SimDesktop::addApp(SimApp app) {
    return edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        app.terminated = false;
        // A known pid is overwritten in place, which also brings a terminated application back,
        // since app() finds those too. No event is queued either way.
        if (SimApp* existing = s.app(app.pid)) {
            *existing = std::move(app);
            return existing->pid;
        }
        s.apps.push_back(std::move(app));
        return s.apps.back().pid;
    });
}

void SimDesktop::terminate(ProcessId pid) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        SimApp* a = s.runningApp(pid);
        if (!a) {
            return;
        }
        // Set before runningApplication builds the event's copy, so that the copy already shows
        // the application as terminated. The entry itself stays in the list.
        a->terminated = true;
        a->focusedWindow = 0;
        if (s.activeApp == pid) {
            s.activeApp.reset();
        }
        SimEvent event;
        event.kind = SimEvent::Kind::applicationTerminated;
        event.application = runningApplication(*a);
        events.push_back(std::move(event));
        // The windows go with the process, after the application is reported gone.
        for (auto it = s.windows.begin(); it != s.windows.end();) {
            if (it->second.owner != pid) {
                ++it;
                continue;
            }
            // The event and the freed server id are both taken from the window, so they come
            // before the erase, which hands back the next iterator.
            s.notify(WindowEvent::Kind::closed, it->second, events);
            s.freedServerIds.push_back(it->second.serverId);
            it = s.windows.erase(it);
        }
        // Keeps the rule that each number in stacking has a window; closeWindow looks them up with
        // at(), which throws on a missing one.
        std::erase_if(s.stacking, [&](WindowNumber n) { return !s.windows.contains(n); });
    });
}

void SimDesktop::setHung(ProcessId pid, bool hung) {
    editApp(pid, [&](SimApp& a) { a.hung = hung; });
}

// Queues no event whatever the change was, and does nothing for an unknown pid.
void SimDesktop::editApp(ProcessId pid, const std::function<void(SimApp&)>& change) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        if (SimApp* a = s.app(pid)) {
            change(*a);
        }
    });
}

std::optional<SimApp> SimDesktop::app(ProcessId pid) const {
    return read([&](const SimDesktopState& s) -> std::optional<SimApp> {
        for (const SimApp& a : s.apps) {
            if (a.pid == pid) {
                return a;
            }
        }
        return std::nullopt;
    });
}

void SimDesktop::activate(ProcessId pid) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        // Read before the switch, so noteActive can add a window event after the application's
        // own. An application without a focused window gets only the latter.
        const WindowNumber before = s.activeWindow();
        s.activate(pid, events);
        s.noteActive(before, events);
    });
}

std::optional<ProcessId> SimDesktop::activeApplication() const {
    return read([](const SimDesktopState& s) { return s.activeApp; });
}

ProcessId SimDesktop::ownPid() const {
    return read([](const SimDesktopState& s) { return s.ownPid; });
}

WindowNumber SimDesktop::addWindow(SimWindow window) {
    return edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        // A number already in use is replaced with a fresh one, so adding never overwrites an
        // existing window. Callers should go by the returned number.
        if (window.number == 0 || s.windows.contains(window.number)) {
            while (s.windows.contains(s.nextWindowNumber)) {
                ++s.nextWindowNumber;
            }
            window.number = s.nextWindowNumber++;
        }
        if (window.space == 0) {
            window.space = s.spaceFor(window.frame);
        }
        if (window.serverId == 0) {
            window.serverId = window.number;
            // The id freed last is reused first: after windows with server ids 7 and 9 close in
            // that order, the next window gets 9 and the one after it 7. An id supplied by the
            // caller is kept.
            if (s.windowManager.reusesIds && !s.freedServerIds.empty()) {
                window.serverId = s.freedServerIds.back();
                s.freedServerIds.pop_back();
            }
        }
        const WindowNumber before = s.activeWindow();
        // Number and owner are copied out here because window is moved from just below.
        WindowNumber number = window.number;
        ProcessId owner = window.owner;
        SimWindow& added = s.windows[number] = std::move(window);
        s.stacking.insert(s.stacking.begin(), number);
        s.notify(WindowEvent::Kind::appeared, added, events);
        // A new window goes to the front of the stacking but takes focus only if its application
        // has none yet.
        if (SimApp* a = s.runningApp(owner); a && a->focusedWindow == 0 && added.takesFocus) {
            a->focusedWindow = number;
        }
        s.noteActive(before, events);
        return number;
    });
}

void SimDesktop::closeWindow(WindowNumber number) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        SimWindow* w = s.window(number);
        if (!w) {
            return;
        }
        const WindowNumber before = s.activeWindow();
        ProcessId owner = w->owner;
        s.notify(WindowEvent::Kind::closed, *w, events);
        s.freedServerIds.push_back(w->serverId);
        s.windows.erase(number);
        std::erase(s.stacking, number);
        // Runs after the window has left both containers, so it cannot be picked again. Focus
        // passes to the frontmost visible window of the same owner that takes focus, or to 0 if
        // there is none.
        if (SimApp* a = s.app(owner); a && a->focusedWindow == number) {
            WindowNumber next = 0;
            for (WindowNumber n : s.stacking) {
                const SimWindow& other = s.windows.at(n);
                if (other.owner == owner && other.takesFocus && s.visible(other)) {
                    next = n;
                    break;
                }
            }
            s.setFocused(*a, next, events);
        }
        s.noteActive(before, events);
    });
}

void SimDesktop::editWindow(WindowNumber number, const std::function<void(SimWindow&)>& change) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        if (SimWindow* w = s.window(number)) {
            const std::uint32_t serverId = w->serverId;
            change(*w);
            // The number is the window's key in the map and events identify it by serverId too, so
            // both survive whatever change did. Other fields are stored as given, without
            // confinement, snapping or events.
            w->number = number;
            w->serverId = serverId;
        }
    });
}

std::optional<SimWindow> SimDesktop::window(WindowNumber number) const {
    return read([&](const SimDesktopState& s) -> std::optional<SimWindow> {
        auto it = s.windows.find(number);
        if (it == s.windows.end()) {
            return std::nullopt;
        }
        return it->second;
    });
}

Rect SimDesktop::frame(WindowNumber number) const {
    auto w = window(number);
    return w ? w->frame : Rect();
}

std::vector<WindowNumber> SimDesktop::stacking() const {
    return read([](const SimDesktopState& s) { return s.stacking; });
}

void SimDesktop::userResize(WindowNumber number, const Rect& frame) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        if (SimWindow* w = s.window(number)) {
            // The origin is taken as given, without the confinement that move applies, while the
            // size below is still snapped. When both change, the moved event comes before the
            // resized one.
            if (frame.origin() != w->frame.origin()) {
                w->frame.x = frame.x;
                w->frame.y = frame.y;
                s.notify(WindowEvent::Kind::moved, *w, events);
            }
            s.resize(*w, frame.size(), events);
        }
    });
}

// Writes the origin directly instead of through move, so the window can stand where confinement
// would not let it.
void SimDesktop::clientMove(WindowNumber number, Point origin) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        if (SimWindow* w = s.window(number); w != nullptr && w->frame.origin() != origin) {
            w->frame.x = origin.x;
            w->frame.y = origin.y;
            s.notify(WindowEvent::Kind::moved, *w, events);
        }
    });
}

void SimDesktop::replaceWindowManager() {
    // Clearing this flag alone makes listed() false for every window; the windows stay as they are
    // and no events are queued.
    edit([](SimDesktopState& s, std::vector<SimEvent>&) { s.windowManager.managing = false; });
}

void SimDesktop::windowManagerBack() {
    edit([](SimDesktopState& s, std::vector<SimEvent>& events) {
        s.windowManager.managing = true;
        const Rect primary = s.screens.empty() ? Rect{} : s.topLeft(s.screens.front().frame);
        for (auto& [number, w] : s.windows) {
            if (s.windowManager.pullsParksOnScreen && w.parkedFrame && !w.states.minimized) {
                // On a primary screen of 1440 by 900 the request is (1340, 800). It goes through
                // move, so confinement still applies: under workArea a window 500 wide ends up at
                // x = 940.
                s.move(w, {primary.maxX() - 100, primary.maxY() - 100}, events);
            }
            // Queued for each window even though its states are unchanged, after any moved event
            // for the same window.
            s.notify(WindowEvent::Kind::statesChanged, w, events);
        }
    });
}

void SimDesktop::raise(WindowNumber number) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) { s.raise(number); });
}

void SimDesktop::focus(WindowNumber number) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        SimWindow* w = s.window(number);
        if (!w) {
            return;
        }
        SimApp* a = s.runningApp(w->owner);
        if (!a) {
            return;
        }
        // Raised before activate for the same reason as in activateWindow. A window that takes no
        // focus is still raised, but goes no further. Unlike activateWindow, this leaves minimized
        // and onScreen alone.
        s.raise(number);
        if (!w->takesFocus) {
            return;
        }
        const WindowNumber before = s.activeWindow();
        s.activate(a->pid, events);
        s.setFocused(*a, number, events);
        s.noteActive(before, events);
    });
}

namespace {

void screensChanged(std::vector<SimEvent>& events) {
    SimEvent event;
    event.kind = SimEvent::Kind::window;
    event.window.kind = WindowEvent::Kind::screensChanged;
    events.push_back(std::move(event));
}

} // namespace

std::uint32_t SimDesktop::addScreen(SimScreen screen) {
    return edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        // Screens and their display entries are paired by this number, so 0 or one already taken
        // is replaced by the next free number.
        if (screen.displayNumber == 0 || s.display(screen.displayNumber)) {
            while (s.display(s.nextDisplayNumber)) {
                ++s.nextDisplayNumber;
            }
            screen.displayNumber = s.nextDisplayNumber++;
        }
        if (screen.displayId.empty()) {
            screen.displayId = "SIM-" + std::to_string(screen.displayNumber);
        }
        if (screen.visibleFrame.isEmpty()) {
            screen.visibleFrame = screen.frame;
            if (s.screens.empty()) {
                // Only the first screen loses a strip. As y runs upwards here, a smaller height
                // cuts it from the top: 900 becomes 875 with the same y.
                screen.visibleFrame.height = std::max(0.0, screen.frame.height - 25);
            }
        }
        if (screen.name.empty()) {
            screen.name = "Display " + std::to_string(screen.displayNumber);
        }
        std::uint32_t number = screen.displayNumber;
        s.screens.push_back(std::move(screen));
        // Each screen starts with one space of its own, which is also its current one.
        SimSpace space{s.nextSpaceId++, true};
        s.displays.push_back({number, {space}, space.id});
        if (s.screens.size() == 1) {
            s.activeDisplay = number;
        }
        screensChanged(events);
        return number;
    });
}

// Windows keep their frame and space id, so while other displays remain, those on the removed
// display's spaces are no longer visible. The event is queued even for an unknown number.
void SimDesktop::removeScreen(std::uint32_t displayNumber) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        std::erase_if(s.screens,
                      [&](const SimScreen& x) { return x.displayNumber == displayNumber; });
        std::erase_if(s.displays,
                      [&](const SimDisplaySpaces& d) { return d.displayNumber == displayNumber; });
        if (s.activeDisplay == displayNumber && !s.screens.empty()) {
            s.activeDisplay = s.screens.front().displayNumber;
        }
        screensChanged(events);
    });
}

void SimDesktop::editScreen(std::uint32_t displayNumber,
                            const std::function<void(SimScreen&)>& change) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        for (SimScreen& x : s.screens) {
            if (x.displayNumber == displayNumber) {
                change(x);
                // Restored because the display entry with this screen's spaces is found by the
                // same number.
                x.displayNumber = displayNumber;
            }
        }
        screensChanged(events);
    });
}

void SimDesktop::renameDisplay(std::uint32_t displayNumber, const std::string& displayId) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        SimDisplaySpaces* display = s.display(displayNumber);
        if (display == nullptr) {
            return;
        }
        for (SimScreen& x : s.screens) {
            if (x.displayNumber == displayNumber) {
                x.displayId = displayId;
            }
        }
        // Maps old space ids to new ones so the windows can follow. With spaces 3 and 4 and
        // nextSpaceId at 7, they become 7 and 8; a current space of 4 becomes 8, and a window on 3
        // moves to 7.
        std::map<SpaceId, SpaceId> renamed;
        for (SimSpace& space : display->spaces) {
            renamed[space.id] = s.nextSpaceId;
            space.id = s.nextSpaceId++;
        }
        // Relies on current being one of the display's spaces, which addScreen and switchSpace
        // both see to; a missing key would yield 0.
        display->current = renamed[display->current];
        for (auto& [number, w] : s.windows) {
            if (auto found = renamed.find(w.space); found != renamed.end()) {
                w.space = found->second;
            }
        }
        screensChanged(events);
    });
}

std::vector<SimScreen> SimDesktop::screens() const {
    return read([](const SimDesktopState& s) { return s.screens; });
}

SpaceId SimDesktop::addSpace(std::uint32_t displayNumber, bool desktop) {
    return edit([&](SimDesktopState& s, std::vector<SimEvent>&) -> SpaceId {
        SimDisplaySpaces* d = s.display(displayNumber);
        if (!d) {
            // No space gets this value by default: addWindow reads a space of 0 as a request to
            // choose one from the frame.
            return 0;
        }
        SimSpace space{s.nextSpaceId++, desktop};
        d->spaces.push_back(space);
        return space.id;
    });
}

void SimDesktop::switchSpace(std::uint32_t displayNumber, SpaceId space) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        SimDisplaySpaces* d = s.display(displayNumber);
        if (!d || std::none_of(d->spaces.begin(), d->spaces.end(),
                               [&](const SimSpace& x) { return x.id == space; })) {
            return;
        }
        // No window is touched, since visible() compares each window's space with the current
        // ones. The display also becomes the active one, and the event is queued even if the space
        // was already current.
        d->current = space;
        s.activeDisplay = displayNumber;
        SimEvent event;
        event.kind = SimEvent::Kind::activeSpaceChanged;
        events.push_back(std::move(event));
    });
}

SpaceId SimDesktop::currentSpace(std::uint32_t displayNumber) const {
    return read([&](const SimDesktopState& s) -> SpaceId {
        for (const SimDisplaySpaces& d : s.displays) {
            if (d.displayNumber == displayNumber) {
                return d.current;
            }
        }
        return 0;
    });
}

std::vector<SimSpace> SimDesktop::spacesOf(std::uint32_t displayNumber) const {
    return read([&](const SimDesktopState& s) -> std::vector<SimSpace> {
        for (const SimDisplaySpaces& d : s.displays) {
            if (d.displayNumber == displayNumber) {
                return d.spaces;
            }
        }
        return {};
    });
}

SpaceId SimDesktop::activeSpace() const {
    return read([](const SimDesktopState& s) { return s.activeSpace(); });
}

void SimDesktop::setPointer(Point bottomLeft) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) { s.pointer = bottomLeft; });
}

void SimDesktop::setTrusted(bool trusted) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) { s.trusted = trusted; });
}

int SimDesktop::trustPrompts() const {
    return read([](const SimDesktopState& s) { return s.trustPrompts; });
}

void SimDesktop::wake() {
    edit([](SimDesktopState&, std::vector<SimEvent>& events) {
        SimEvent event;
        event.kind = SimEvent::Kind::didWake;
        events.push_back(std::move(event));
    });
}

// Windows stay where they are after a change of rules; new confinement takes hold at the next
// move.
void SimDesktop::editWindowManager(const std::function<void(SimWindowManager&)>& change) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) { change(s.windowManager); });
}

SimWindowManager SimDesktop::windowManager() const {
    return read([](const SimDesktopState& s) { return s.windowManager; });
}

void SimDesktop::overrideSpaces(std::optional<std::vector<DisplaySpaces>> displays) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        // The optional is nested: passing nullopt still sets the outer one, so an override without
        // a list stays distinct from no override, which clearSpacesOverride restores.
        s.spacesOverride.emplace(std::move(displays));
    });
}

void SimDesktop::clearSpacesOverride() {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) { s.spacesOverride.reset(); });
}

} // namespace vesk::sim
