// The simulated desktop's model and its scripted changes.
#include "platform/sim/sim_desktop.h"

#include "platform/formatted.h"

#include <algorithm>
#include <cmath>

namespace vesk::sim {

namespace {

// Changes and answers questions about one shared desktop state. The SimDesktopState helpers assume
// the lock is held and append events to a list, while SimDesktop's methods reach them through edit
// or read. edit releases the lock before its list goes to emit, so a listener may call back into
// the desktop; callbacks run inside edit may not, as the mutex is not recursive. Windows live in a
// map and their front-to-back order in a separate list, and the two must change together.
double snapped(double requested, double minimum, double increment) {
    double value = std::max(requested, minimum);
    if (increment > 0) {
        // Steps count from the minimum, not from zero, and round down: with minimum 50 and
        // increment 10, a request of 107 gives 50 + 5 * 10 = 100.
        value = minimum + std::floor((value - minimum) / increment) * increment;
    }
    return value;
}

std::string formattedUuid(std::uint32_t displayNumber) {
    return formatted("5EED0000-0000-4000-8000-%012X", displayNumber);
}

double overlapArea(const Rect& a, const Rect& b) {
    Rect common = a.intersection(b);
    return common.isEmpty() ? 0 : common.width * common.height;
}

} // namespace

// The pointer leads into the apps vector, so it must not be kept past the lock or past adding an
// application.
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

SimDisplaySpaces* SimDesktopState::display(std::uint32_t displayNumber) {
    auto it = std::find_if(displays.begin(), displays.end(), [&](const SimDisplaySpaces& d) {
        return d.displayNumber == displayNumber;
    });
    return it == displays.end() ? nullptr : &*it;
}

Rect SimDesktopState::topLeft(const Rect& screenRect) const {
    // The flip measures from the top edge of the first screen. With that edge at 900, a rectangle
    // at y 100 with height 200 has its top at 300 and lands at y 600.
    double h = screens.empty() ? 0 : screens.front().frame.maxY();
    return {screenRect.x, h - screenRect.maxY(), screenRect.width, screenRect.height};
}

bool SimDesktopState::spaceShown(SpaceId space) const {
    if (displays.empty()) {
        return space == fallbackSpace;
    }
    return std::any_of(displays.begin(), displays.end(),
                       [&](const SimDisplaySpaces& d) { return d.current == space; });
}

bool SimDesktopState::visible(const SimWindow& w) const {
    return w.onScreen && spaceShown(w.space);
}

SpaceId SimDesktopState::spaceFor(const Rect& frame) const {
    const SimScreen* best = nullptr;
    double bestArea = 0;
    for (const SimScreen& s : screens) {
        double area = overlapArea(frame, topLeft(s.frame));
        // The strict comparison keeps the earlier screen on a tie. A frame that overlaps no screen
        // leaves best null, so the active display is used.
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
    return displays.empty() ? fallbackSpace : displays.front().current;
}

void SimDesktopState::raise(WindowNumber number) {
    auto it = std::find(stacking.begin(), stacking.end(), number);
    if (it != stacking.end()) {
        // Rotating moves one entry to the front and shifts those before it back by one: raising c
        // in a, b, c gives c, a, b.
        std::rotate(stacking.begin(), it, it + 1);
    }
}

void SimDesktopState::resize(SimWindow& w, Size requested, std::vector<SimEvent>& events) {
    Size size{snapped(requested.width, w.minimumSize.width, w.sizeIncrement.width),
              snapped(requested.height, w.minimumSize.height, w.sizeIncrement.height)};
    // Compared after snapping, so a request that rounds back to the present size raises nothing,
    // such as width 107 for a window of width 100 that grows in steps of 10 from 50.
    if (size == w.frame.size()) {
        return;
    }
    w.frame.width = size.width;
    w.frame.height = size.height;
    Element element = windowElement(w.owner, w.number);
    notify(element, ax::resized, element, events);
}

void SimDesktopState::activate(ProcessId pid, std::vector<SimEvent>& events) {
    SimApp* a = runningApp(pid);
    // When pid is already frontmost the stacking stays as it is too, so this alone does not lift a
    // covered window; focus calls raise for that.
    if (!a || frontmost == pid) {
        return;
    }
    frontmost = pid;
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

void SimDesktopState::setFocused(SimApp& a, WindowNumber number, std::vector<SimEvent>& events) {
    if (a.focusedWindow == number) {
        return;
    }
    a.focusedWindow = number;
    // 0 stands for no focused window; it is stored, but there is no window element to report.
    if (number != 0) {
        notify(applicationElement(a.pid), ax::focusedWindowChanged, windowElement(a.pid, number),
               events);
    }
}

void SimDesktopState::notify(const Element& target, std::string_view name, const Element& subject,
                             std::vector<SimEvent>& events) {
    SimEvent event;
    event.kind = SimEvent::Kind::accessibility;
    event.target = target;
    event.name = std::string(name);
    event.subject = subject;
    events.push_back(std::move(event));
}

RunningApplication runningApplication(const SimApp& app) {
    return {app.pid, app.bundleIdentifier, app.activationPolicy, app.terminated, app.icon};
}

void SimDesktop::setListener(Listener listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

// Runs from a destructor in edit, after the desktop's lock is released, so the state a listener
// reads may already hold later changes from other threads. The listener must not throw, since an
// exception leaving that destructor ends the process.
void SimDesktop::emit(const std::vector<SimEvent>& events) {
    if (events.empty()) {
        return;
    }
    Listener listener;
    {
        std::lock_guard lock(listenerMutex_);
        // Calling a copy keeps listenerMutex_ free, so a listener can itself call setListener; the
        // rest of this batch still goes to the old one.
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
        // A known pid is relaunched in its old slot, which keeps pids unique in apps. The whole
        // record is replaced, focusedWindow included, and no event is raised.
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
        a->terminated = true;
        a->focusedWindow = 0;
        // The windows go first, since the stacking list is then cleaned by dropping numbers the
        // map no longer holds. No destroyed events are raised for them.
        std::erase_if(s.windows, [&](const auto& entry) { return entry.second.owner == pid; });
        std::erase_if(s.stacking, [&](WindowNumber n) { return !s.windows.contains(n); });
        if (s.frontmost == pid) {
            s.frontmost.reset();
        }
        SimEvent event;
        event.kind = SimEvent::Kind::applicationTerminated;
        // The snapshot is taken after the flag is set, so the event carries terminated as true.
        // The record stays in apps, where app still finds it and runningApp does not.
        event.application = runningApplication(*a);
        events.push_back(std::move(event));
    });
}

void SimDesktop::setHung(ProcessId pid, bool hung) {
    editApp(pid, [&](SimApp& a) { a.hung = hung; });
}

// change runs under the desktop's lock, so it must not call SimDesktop methods that take it. An
// unknown pid is ignored, while a terminated application can still be edited.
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
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) { s.activate(pid, events); });
}

std::optional<ProcessId> SimDesktop::frontmost() const {
    return read([](const SimDesktopState& s) { return s.frontmost; });
}

ProcessId SimDesktop::ownPid() const {
    return read([](const SimDesktopState& s) { return s.ownPid; });
}

WindowNumber SimDesktop::addWindow(SimWindow window) {
    return edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        // A free number from the caller is kept; 0 or a number in use is replaced, so no window is
        // overwritten. The loop skips numbers chosen by callers: if 100 is taken, 101 is tried.
        if (window.number == 0 || s.windows.contains(window.number)) {
            while (s.windows.contains(s.nextWindowNumber)) {
                ++s.nextWindowNumber;
            }
            window.number = s.nextWindowNumber++;
        }
        if (window.space == 0) {
            window.space = s.spaceFor(window.frame);
        }
        WindowNumber number = window.number;
        ProcessId owner = window.owner;
        s.windows[number] = std::move(window);
        s.stacking.insert(s.stacking.begin(), number);
        if (SimApp* a = s.runningApp(owner)) {
            s.notify(applicationElement(owner), ax::windowCreated, windowElement(owner, number),
                     events);
            // An application without a focused window gets this one by direct assignment, not
            // through setFocused, so only the created event is raised.
            if (a->focusedWindow == 0) {
                a->focusedWindow = number;
            }
        }
        return number;
    });
}

void SimDesktop::closeWindow(WindowNumber number) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        SimWindow* w = s.window(number);
        if (!w) {
            return;
        }
        ProcessId owner = w->owner;
        Element element = windowElement(owner, number);
        s.windows.erase(number);
        std::erase(s.stacking, number);
        s.notify(element, ax::uiElementDestroyed, element, events);
        if (SimApp* a = s.app(owner); a && a->focusedWindow == number) {
            WindowNumber next = 0;
            for (WindowNumber n : s.stacking) {
                // at relies on the stacked numbers all being in the map, which is why both entries
                // were erased above. The first match is the owner's frontmost remaining window.
                if (s.windows.at(n).owner == owner) {
                    next = n;
                    break;
                }
            }
            a->focusedWindow = 0;
            s.setFocused(*a, next, events);
        }
    });
}

void SimDesktop::editWindow(WindowNumber number, const std::function<void(SimWindow&)>& change) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        if (SimWindow* w = s.window(number)) {
            change(*w);
            // The map key and the stacking list refer to the window by this number, so a change to
            // it is undone.
            w->number = number;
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
            // The position is taken as given and raises nothing; only the size is snapped and may
            // raise an event.
            w->frame.x = frame.x;
            w->frame.y = frame.y;
            s.resize(*w, frame.size(), events);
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
        // activate brings the owner's windows forward together, then raise puts this one on top:
        // focusing b2 turns a1, b1, a2, b2 into b1, b2, a1, a2 and then b2, b1, a1, a2. The
        // activation event comes before the focus event.
        s.activate(a->pid, events);
        s.raise(number);
        s.setFocused(*a, number, events);
    });
}

std::uint32_t SimDesktop::addScreen(SimScreen screen) {
    return edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        if (screen.displayNumber == 0 || s.display(screen.displayNumber)) {
            while (s.display(s.nextDisplayNumber)) {
                ++s.nextDisplayNumber;
            }
            screen.displayNumber = s.nextDisplayNumber++;
        }
        if (screen.uuid.empty()) {
            screen.uuid = formattedUuid(screen.displayNumber);
        }
        if (screen.visibleFrame.isEmpty()) {
            screen.visibleFrame = screen.frame;
            // The first screen loses 25 from its default visible height, 900 becoming 875. As y is
            // kept and the origin is at the bottom left, the strip comes off the top.
            if (s.screens.empty()) {
                screen.visibleFrame.height = std::max(0.0, screen.frame.height - 25);
            }
        }
        if (screen.name.empty()) {
            screen.name = "Display " + std::to_string(screen.displayNumber);
        }
        std::uint32_t number = screen.displayNumber;
        s.screens.push_back(std::move(screen));
        SimSpace space{s.nextSpaceId++, spaces::desktopType};
        s.displays.push_back({number, {space}, space.id});
        if (s.screens.size() == 1) {
            s.activeDisplay = number;
        }
        return number;
    });
}

void SimDesktop::removeScreen(std::uint32_t displayNumber) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        // A screen and its spaces sit in two lists tied by display number, so both entries go.
        // Windows keep their space id and, while other displays remain, stop being visible.
        std::erase_if(s.screens,
                      [&](const SimScreen& x) { return x.displayNumber == displayNumber; });
        std::erase_if(s.displays,
                      [&](const SimDisplaySpaces& d) { return d.displayNumber == displayNumber; });
        if (s.activeDisplay == displayNumber && !s.screens.empty()) {
            s.activeDisplay = s.screens.front().displayNumber;
        }
    });
}

void SimDesktop::editScreen(std::uint32_t displayNumber,
                            const std::function<void(SimScreen&)>& change) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        for (SimScreen& x : s.screens) {
            if (x.displayNumber == displayNumber) {
                change(x);
                // The entry in displays is found by this number, so it is put back if change
                // altered it.
                x.displayNumber = displayNumber;
            }
        }
    });
}

std::vector<SimScreen> SimDesktop::screens() const {
    return read([](const SimDesktopState& s) { return s.screens; });
}

SpaceId SimDesktop::addSpace(std::uint32_t displayNumber, std::int32_t type) {
    return edit([&](SimDesktopState& s, std::vector<SimEvent>&) -> SpaceId {
        SimDisplaySpaces* d = s.display(displayNumber);
        if (!d) {
            // 0 tells the caller that the display is unknown; ids handed out start at 1.
            return 0;
        }
        SimSpace space{s.nextSpaceId++, type};
        d->spaces.push_back(space);
        return space.id;
    });
}

void SimDesktop::switchSpace(std::uint32_t displayNumber, SpaceId space) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
        SimDisplaySpaces* d = s.display(displayNumber);
        // The space must belong to this display, or nothing changes. Switching to the space
        // already shown passes the test and raises the event again.
        if (!d || std::none_of(d->spaces.begin(), d->spaces.end(),
                               [&](const SimSpace& x) { return x.id == space; })) {
            return;
        }
        d->current = space;
        s.activeDisplay = displayNumber;
        SimEvent event;
        event.kind = SimEvent::Kind::activeSpaceChanged;
        events.push_back(std::move(event));
    });
}

SpaceId SimDesktop::currentSpace(std::uint32_t displayNumber) const {
    return read([&](const SimDesktopState& s) -> SpaceId {
        // display() is not const and read hands out a const state, so the search is written out
        // here.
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
    // Changes no state; edit is used because it delivers the event through emit.
    edit([](SimDesktopState&, std::vector<SimEvent>& events) {
        SimEvent event;
        event.kind = SimEvent::Kind::didWake;
        events.push_back(std::move(event));
    });
}

void SimDesktop::setWindowListOverride(std::optional<Value> list) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        s.windowListOverride = std::move(list);
    });
}

void SimDesktop::setSpacesOverride(std::optional<Value> spaces) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) { s.spacesOverride = std::move(spaces); });
}

void SimDesktop::setMovePolicy(std::function<Point(const SimWindow&, Point)> policy) {
    edit([&](SimDesktopState& s, std::vector<SimEvent>&) { s.movePolicy = std::move(policy); });
}

} // namespace vesk::sim
