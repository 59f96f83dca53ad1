// Accessibility attributes, actions and observers of X client windows.
#include "platform/linux/x11/x11_accessibility.h"

#include "platform/linux/x11/classification.h"
#include "platform/linux/x11/focus.h"

#include <algorithm>

namespace vesk::x11 {

namespace {

// Answers accessibility reads and writes on X windows by turning an element into a client window
// or a process id and then asking the desktop. An attribute read that has to ask the server first
// settles earlier requests, so that it sees their outcome, then collects root and window facts
// under one deadline and maps them to a status and a value. Position and size also have batch
// forms that serve many windows with one settle. The last main window of each process and the last
// activation are kept under lock_, so that making a window main and then its application frontmost
// sends one activation.
std::optional<WindowNumber> numberOf(const Element& e) {
    if (e.kind != Element::Kind::window || e.id == 0 || e.id > 0xffffffffu) {
        return std::nullopt;
    }
    return static_cast<WindowNumber>(e.id);
}

// The time-out is tested first: facts that did not come in time say nothing about whether the
// window exists, and calling it invalid would make liveStatus retire the number of a living
// window.
AxStatus statusOf(const WindowFacts& f) {
    if (f.timedOut) {
        return ax::cannotComplete;
    }
    return f.exists ? ax::success : ax::invalidUIElement;
}

AxResult failed(AxStatus status) {
    return AxResult{status, Value()};
}
AxResult value(Value v) {
    return AxResult{ax::success, std::move(v)};
}

} // namespace

X11Accessibility::X11Accessibility(Desktop& desktop)
    : desktop_(desktop)
    , hub_(desktop.tracker(), desktop.numbers(),
           [&desktop](xcb_window_t w) { return desktop.facts().read(w, factAttributes).exists; }) {}

std::optional<xcb_window_t> X11Accessibility::windowOf(const Element& element) const {
    // A destroyed window's number names nothing: calls on it fail at once, without asking the
    // server about an id that may already belong to another window.
    auto number = numberOf(element);
    return number ? desktop_.numbers().window(*number) : std::nullopt;
}

// The element carries the number that numbers() gives the window, not the X id itself; windowOf
// takes it back through the same table.
Element X11Accessibility::windowElement(xcb_window_t window, ProcessId pid) {
    return Element{Element::Kind::window, pid, desktop_.numbers().number(window)};
}

bool X11Accessibility::isProcessTrusted(bool) {
    // Controlling other clients needs no permission on X: what stands for it is a live
    // connection and a window list the server hands out in time.
    return !desktop_.connection().isBroken() && !desktop_.root().read(rootClients).timedOut;
}

Element X11Accessibility::systemWide() {
    return Element{Element::Kind::systemWide, 0, 0};
}

Element X11Accessibility::application(ProcessId pid) {
    return Element{Element::Kind::application, pid, 0};
}

AxStatus X11Accessibility::setMessagingTimeout(const Element& element, double seconds) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!element.isValid() || !(seconds > 0)) {
        return ax::illegalArgument;
    }
    // The X server answers for every client, so one bound serves all elements.
    if (element.kind == Element::Kind::systemWide) {
        desktop_.connection().setTimeout(seconds);
    }
    return ax::success;
}

// With a window manager the answer is already in root, so the caller must have read it with
// rootActive. Without one the input focus decides, which takes a further query within the same
// deadline.
std::optional<xcb_window_t> X11Accessibility::activeWindow(const RootFacts& root,
                                                           Deadline deadline) {
    if (root.wm) {
        return root.activeWindow;
    }
    return focusedTopLevel(desktop_.connection(), deadline);
}

AxResult X11Accessibility::copyAttribute(const Element& element, std::string_view attribute) {
    if (desktop_.connection().isBroken()) {
        return failed(ax::cannotComplete);
    }
    // One deadline is taken here and handed down, so the settle, the reads and any follow-up query
    // share a single time limit instead of each starting a new one.
    const Deadline deadline = desktop_.connection().deadline();
    switch (element.kind) {
    case Element::Kind::window:
        if (auto w = windowOf(element)) {
            return windowAttribute(*w, attribute, deadline);
        }
        return failed(ax::invalidUIElement);
    case Element::Kind::application:
        return applicationAttribute(element.pid, attribute, deadline);
    case Element::Kind::systemWide:
        return failed(ax::attributeUnsupported);
    case Element::Kind::none:
        break;
    }
    return failed(ax::invalidUIElement);
}

// Like statusOf, but a window found to be gone also has its number marked, so that later calls
// with that element can end in windowOf. A time-out leaves the number as it is.
AxStatus X11Accessibility::liveStatus(const WindowFacts& f) {
    AxStatus status = statusOf(f);
    if (status == ax::invalidUIElement) {
        desktop_.numbers().markGone(f.id);
    }
    return status;
}

AxResult X11Accessibility::windowAttribute(xcb_window_t window, std::string_view attribute,
                                           Deadline deadline) {
    if (attribute == ax::title) {
        // A tracked client's title is kept current by its property events: saving the keys of
        // many windows costs no round trip each.
        if (auto known = desktop_.tracker().described({window}).front()) {
            // A tracked window without a title ends here with noValue; it is not looked up again
            // on the server.
            return known->title ? value(*known->title) : failed(ax::noValue);
        }
    }
    // Each attribute asks only for the facts its answer is built from, and an unknown one returns
    // before anything is sent. A new attribute needs its masks here as well as a branch below that
    // uses them.
    std::uint32_t facts = 0;
    std::uint32_t rootFacts = 0;
    if (attribute == ax::subrole) {
        facts = factAttributes | factType | factState;
    } else if (attribute == ax::title) {
        facts = factAttributes | factTitle;
    } else if (attribute == ax::position || attribute == ax::size) {
        facts = factGeometry | factExtents;
        rootFacts = rootMonitors;
    } else if (attribute == ax::main) {
        facts = factAttributes;
        rootFacts = rootActive;
    } else {
        return failed(ax::attributeUnsupported);
    }
    desktop_.settle(window, deadline);
    // Both requests go out before either reply is collected, so the root and the window are read
    // in one round trip. Reading them one after the other would double the wait.
    RootRequest rootRequest = desktop_.root().send(rootFacts);
    FactsRequest request = desktop_.facts().send({window}, facts);
    RootFacts root = desktop_.root().collect(rootRequest, deadline);
    WindowFacts f = std::move(desktop_.facts().collect(request, deadline).front());
    if (root.timedOut) {
        return failed(ax::cannotComplete);
    }
    if (attribute == ax::position || attribute == ax::size) {
        return geometryAttribute(f, root, attribute, deadline);
    }
    if (AxStatus status = liveStatus(f); status != ax::success) {
        return failed(status);
    }
    if (attribute == ax::subrole) {
        return value(std::string(subroleOf(f)));
    }
    if (attribute == ax::title) {
        if (!f.title) {
            return failed(ax::noValue);
        }
        return value(*f.title);
    }
    // Without an active window the comparison of the empty optional with the window is false, so
    // the answer is a successful false and not an error.
    return value(activeWindow(root, deadline) == window);
}

// Turns the client rectangle into the outer frame in global coordinates. The facts must hold
// factGeometry and factExtents, and root the monitors, because the origin is the corner of the
// primary monitor: with that corner at (1920, 0), a frame at (2020, 100) on the root is reported
// at (100, 100). Both the single and the batch read end here, so they give the same answer for the
// same facts.
AxResult X11Accessibility::geometryAttribute(const WindowFacts& f, const RootFacts& root,
                                             std::string_view attribute, Deadline deadline) {
    const xcb_window_t window = f.id;
    if (AxStatus status = liveStatus(f); status != ax::success) {
        return failed(status);
    }
    bool managed = root.wm.has_value();
    // The window exists but its rectangle did not arrive, so the failure is reported as incomplete
    // and the window's number stays valid.
    if (!f.client) {
        return failed(ax::cannotComplete);
    }
    Decoration decoration = desktop_.decorationFor(f, managed, deadline);
    desktop_.noteGeometry(window, decoration, f.client->size());
    Rect outer = expanded(*f.client, decoration);
    if (managed) {
        desktop_.verifyPark(window, outer);
    }
    Rect global = rootToGlobal(outer, root.primary());
    if (attribute == ax::position) {
        // Only the position goes through reportedOrigin, which may answer with something other
        // than the measured corner; the size is returned as measured.
        return value(desktop_.reportedOrigin(window, global.origin(), root.primary()));
    }
    return value(global.size());
}

std::vector<AxResult> X11Accessibility::copyAttributes(const std::vector<Element>& elements,
                                                       std::string_view attribute) {
    if (attribute != ax::position && attribute != ax::size) {
        return Accessibility::copyAttributes(elements, attribute);
    }
    // Every slot starts as invalid, so an element whose window number no longer leads to a window
    // needs no further handling in the loop below.
    std::vector<AxResult> results(elements.size(), failed(ax::invalidUIElement));
    if (desktop_.connection().isBroken()) {
        std::fill(results.begin(), results.end(), failed(ax::cannotComplete));
        return results;
    }
    const Deadline deadline = desktop_.connection().deadline();
    std::vector<xcb_window_t> windows;
    // Holds for each entry of windows its index in elements, since skipped elements make the two
    // lists differ. For a live, a dead and a live window, windows has two entries and asked is {0,
    // 2}, so facts[1] fills results[2].
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (auto w = windowOf(elements[i])) {
            windows.push_back(*w);
            asked.push_back(i);
        } else if (elements[i].kind != Element::Kind::window) {
            // Applications and other elements that are not windows get the status a single read
            // gives them.
            results[i] = copyAttribute(elements[i], attribute);
        }
    }
    if (windows.empty()) {
        return results;
    }
    // One wait for the window manager and one round trip for all of them.
    desktop_.settle(deadline);
    RootRequest rootRequest = desktop_.root().send(rootMonitors);
    FactsRequest request = desktop_.facts().send(windows, factGeometry | factExtents);
    RootFacts root = desktop_.root().collect(rootRequest, deadline);
    std::vector<WindowFacts> facts = desktop_.facts().collect(request, deadline);
    for (std::size_t j = 0; j < asked.size(); ++j) {
        // The root reply serves all the windows: without it no frame can be placed, so its
        // time-out fails each window that was asked about.
        results[asked[j]] = root.timedOut ? failed(ax::cannotComplete)
                                          : geometryAttribute(facts[j], root, attribute, deadline);
    }
    return results;
}

// Collects the valid position or size writes and hands them to the desktop as one batch, with
// statuses in the order of writes. Other attributes, and a broken connection, are left to the base
// class.
std::vector<AxStatus>
X11Accessibility::setAttributes(const std::vector<std::pair<Element, Value>>& writes,
                                std::string_view attribute) {
    const bool moving = attribute == ax::position;
    if ((!moving && attribute != ax::size) || desktop_.connection().isBroken()) {
        return Accessibility::setAttributes(writes, attribute);
    }
    std::vector<AxStatus> statuses(writes.size(), ax::invalidUIElement);
    std::vector<std::pair<xcb_window_t, Point>> moves;
    std::vector<std::pair<xcb_window_t, Size>> resizes;
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const auto& [element, v] = writes[i];
        auto window = windowOf(element);
        auto point = v.asPoint();
        auto size = v.asSize();
        // A value of the wrong type is kept out of the batch, so one bad entry does not stop the
        // others from being written.
        if (!window || !(moving ? point.has_value() : size.has_value())) {
            statuses[i] = setAttribute(element, attribute, v); // fails as a single write would
            continue;
        }
        if (moving) {
            moves.emplace_back(*window, *point);
        } else {
            resizes.emplace_back(*window, *size);
        }
        asked.push_back(i);
    }
    const Deadline deadline = desktop_.connection().deadline();
    std::vector<bool> done =
        moving ? desktop_.moveAll(moves, deadline) : desktop_.resizeAll(resizes, deadline);
    for (std::size_t j = 0; j < asked.size(); ++j) {
        // done runs parallel to asked, not to writes: if writes[0] was rejected above, done[0]
        // belongs to writes[1]. A false entry becomes the same status that setAttribute gives for
        // a failed move or resize.
        statuses[asked[j]] = done[j] ? ax::success : ax::invalidUIElement;
    }
    return statuses;
}

// Picks the process's active window or, when the active window belongs to another process, its
// topmost viewable one. status is set on every path: success with a window, otherwise
// cannotComplete or noValue. With clients 11, 12, 13 from bottom to top, 11 and 12 viewable and of
// this process, and 13 active in another, the result is 12.
std::optional<xcb_window_t> X11Accessibility::focusedWindowOf(ProcessId pid, AxStatus& status,
                                                              Deadline deadline) {
    desktop_.settle(deadline);
    RootFacts root = desktop_.root().read(rootClients | rootActive, deadline);
    if (root.timedOut) {
        status = ax::cannotComplete;
        return std::nullopt;
    }
    std::vector<xcb_window_t> clients = desktop_.clients(root, deadline);
    auto facts = desktop_.facts().read(clients, factAttributes | factPid, deadline);
    auto active = activeWindow(root, deadline);
    status = ax::success;
    std::optional<xcb_window_t> topmost;
    for (const WindowFacts& f : facts) {
        if (!f.exists || f.pid != pid) {
            continue;
        }
        // The active window ends the search at once, wherever it stands in the stack and whether
        // or not it is viewable.
        if (active == f.id) {
            return f.id;
        }
        if (f.viewable) {
            topmost = f.id; // clients run bottom to top: the last one wins
        }
    }
    if (!topmost) {
        status = ax::noValue;
    }
    return topmost;
}

AxResult X11Accessibility::applicationAttribute(ProcessId pid, std::string_view attribute,
                                                Deadline deadline) {
    if (pid <= 0) {
        return failed(ax::invalidUIElement);
    }
    if (attribute == ax::windows) {
        desktop_.settle(deadline);
        RootFacts root = desktop_.root().read(rootClients, deadline);
        if (root.timedOut) {
            return failed(ax::cannotComplete);
        }
        std::vector<xcb_window_t> clients = desktop_.clients(root, deadline);
        auto facts = desktop_.facts().read(clients, factPid, deadline);
        Value::Array windows;
        bool timedOut = false;
        // Front to back, as the platform lists an application's windows.
        for (auto it = facts.rbegin(); it != facts.rend(); ++it) {
            timedOut |= it->timedOut;
            if (it->exists && it->pid == pid) {
                windows.emplace_back(windowElement(it->id, pid));
            }
        }
        // One window without an answer fails the whole list, because a shorter list would look as
        // if that window had been closed.
        if (timedOut) {
            return failed(ax::cannotComplete);
        }
        return value(std::move(windows));
    }
    if (attribute == ax::focusedWindow) {
        AxStatus status = ax::success;
        auto window = focusedWindowOf(pid, status, deadline);
        if (!window) {
            return failed(status);
        }
        return value(windowElement(*window, pid));
    }
    if (attribute == ax::frontmost) {
        desktop_.settle(deadline);
        RootFacts root = desktop_.root().read(rootActive, deadline);
        if (root.timedOut) {
            return failed(ax::cannotComplete);
        }
        auto active = activeWindow(root, deadline);
        // No active window is a valid state in which no application is frontmost, so the answer is
        // false and not an error.
        if (!active) {
            return value(false);
        }
        WindowFacts f = desktop_.facts().read(*active, factPid, deadline);
        return value(f.exists && f.pid == pid);
    }
    return failed(ax::attributeUnsupported);
}

AxStatus X11Accessibility::setAttribute(const Element& element, std::string_view attribute,
                                        const Value& v) {
    if (desktop_.connection().isBroken()) {
        return ax::cannotComplete;
    }
    const Deadline deadline = desktop_.connection().deadline();
    if (element.kind == Element::Kind::application && attribute == ax::frontmost) {
        // asBool gives an optional, so this refuses a value that is not a boolean as well as
        // false: an application can be brought to the front but not sent back this way.
        if (v.asBool() != true) {
            return ax::illegalArgument;
        }
        std::optional<xcb_window_t> target;
        {
            // The lock covers only the look at the remembered state and is released before the
            // server is asked, so a slow reply does not hold up other threads here.
            std::lock_guard lock(lock_);
            auto it = lastMain_.find(element.pid);
            if (it != lastMain_.end()) {
                target = it->second;
            }
            // The request count shows whether anything was sent since that activation. If making
            // window 7 main left the count at 12, a frontmost write that still finds 12 has
            // nothing to do; after one more noted request it finds 13 and activates the window
            // again.
            if (target && lastActivation_ == std::pair(*target, desktop_.sync().requests())) {
                return ax::success; // its window was made active by the last request
            }
        }
        AxStatus status = ax::success;
        // The remembered window may have closed since. The process's active or topmost window then
        // takes its place, and status tells why if there is none.
        if (!target || !desktop_.facts().read(*target, factAttributes, deadline).exists) {
            target = focusedWindowOf(element.pid, status, deadline);
        }
        if (!target) {
            return status == ax::success ? ax::failure : status;
        }
        desktop_.activate(*target, deadline);
        desktop_.connection().flush();
        return ax::success;
    }
    auto window = windowOf(element);
    if (!window) {
        // An element of kind window that leads to no window, or one of kind none, is invalid; an
        // application or the system-wide element is valid but lacks this attribute.
        bool nothing = element.kind == Element::Kind::none || element.kind == Element::Kind::window;
        return nothing ? ax::invalidUIElement : ax::attributeUnsupported;
    }
    if (attribute == ax::position) {
        auto point = v.asPoint();
        if (!point) {
            return ax::illegalArgument;
        }
        return desktop_.move(*window, *point, deadline) ? ax::success : ax::invalidUIElement;
    }
    if (attribute == ax::size) {
        auto size = v.asSize();
        if (!size) {
            return ax::illegalArgument;
        }
        return desktop_.resize(*window, *size, deadline) ? ax::success : ax::invalidUIElement;
    }
    if (attribute == ax::main) {
        if (v.asBool() != true) {
            return ax::illegalArgument;
        }
        desktop_.activate(*window, deadline);
        // The writer leaves its requests in the output buffer, so without this flush the
        // activation could wait there until something else is sent.
        desktop_.connection().flush();
        std::lock_guard lock(lock_);
        lastMain_[element.pid] = *window;
        // The count is read after activate, so that it includes the activation's own requests.
        // Taken earlier it would not match in the frontmost branch, and the window would be
        // activated twice.
        lastActivation_ = std::pair(*window, desktop_.sync().requests());
        return ax::success;
    }
    return ax::attributeUnsupported;
}

// The checks run from the element to the action to the connection, so a dead window or an unknown
// action is reported as such even when the connection is broken. Success means that the raise was
// sent, not that the window manager has carried it out.
AxStatus X11Accessibility::performAction(const Element& element, std::string_view action) {
    auto window = windowOf(element);
    if (!window) {
        return ax::invalidUIElement;
    }
    if (action != ax::raise) {
        return ax::actionUnsupported;
    }
    if (desktop_.connection().isBroken()) {
        return ax::cannotComplete;
    }
    desktop_.writer().raise(*window, desktop_.writeContext());
    desktop_.connection().flush();
    return ax::success;
}

std::optional<WindowNumber> X11Accessibility::windowNumber(const Element& element) {
    return numberOf(element);
}

// Returns null for a process id that is not positive or when the connection is broken, so callers
// must check the result. The observers are built on the same hub_.
std::unique_ptr<AxObserver> X11Accessibility::createObserver(ProcessId pid, AxCallback callback) {
    if (pid <= 0 || desktop_.connection().isBroken()) {
        return nullptr;
    }
    return std::make_unique<X11AxObserver>(hub_, pid, std::move(callback));
}

} // namespace vesk::x11
