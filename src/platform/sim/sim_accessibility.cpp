// The simulated accessibility interface: reads, writes and observers over the desktop model.
#include "platform/sim/sim_accessibility.h"

#include <algorithm>
#include <cmath>

namespace vesk::sim {

// Answers accessibility calls from the simulated desktop's state and keeps a log of them that
// callers can read back. Calls that read or change an element first go through `reachable`, which
// turns trust, a dead or hung process or a vanished window into a status; only on success do they
// read or edit the desktop. Observers live in a registry shared with the handles given out, so
// either side can be destroyed first. Desktop events enter through `deliver` and reach callbacks
// as jobs on the dispatch. One mutex guards the log and timeouts, the registry's own guards the
// observers.
struct SimAccessibility::Registry {
    // One observer's registrations and callback. The registry holds it by shared pointer so that a
    // queued delivery can keep a weak one and find out whether the observer still exists.
    struct Entry {
        ProcessId pid = 0;
        AxCallback callback;
        std::vector<std::pair<Element, std::string>> registrations;
        const Observer* observer = nullptr; ///< null once the observer is gone
    };

    std::mutex mutex;
    SimAccessibility* owner = nullptr; ///< null once the interface is gone
    std::map<std::uint64_t, std::shared_ptr<Entry>> observers;
    // Ids only count up, so the id of a destroyed observer is not handed to a later one.
    std::uint64_t nextId = 1;
};

// The handle given to the caller. It refers to the registry weakly, so it neither keeps the
// interface's state alive nor dangles when it outlives the interface.
class SimAccessibility::Observer : public AxObserver {
public:
    Observer(std::weak_ptr<Registry> registry, std::uint64_t id, ProcessId pid)
        : registry_(std::move(registry))
        , id_(id)
        , pid_(pid) {}

    // Unregisters the observer. Erasing the entry lets queued deliveries expire; clearing
    // `observer` first also stops a delivery that has already locked the entry but not yet checked
    // the pointer. After the interface is gone, the lock yields null and there is nothing to undo.
    ~Observer() override {
        if (auto registry = registry_.lock()) {
            std::lock_guard lock(registry->mutex);
            if (auto it = registry->observers.find(id_); it != registry->observers.end()) {
                it->second->observer = nullptr;
                registry->observers.erase(it);
            }
        }
    }

    ProcessId pid() const override { return pid_; }

    AxStatus addNotification(const Element& element, std::string_view name) override {
        auto registry = registry_.lock();
        SimAccessibility* owner = nullptr;
        if (registry) {
            // Held only while the owner pointer is copied: the owner's `addNotification` locks
            // this same non-recursive mutex, so calling it from inside this block would deadlock.
            std::lock_guard lock(registry->mutex);
            owner = registry->owner;
        }
        return owner ? owner->addNotification(*this, element, name) : ax::invalidUIElementObserver;
    }

    std::uint64_t id() const { return id_; }

private:
    std::weak_ptr<Registry> registry_;
    std::uint64_t id_;
    ProcessId pid_;
};

namespace {

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
// Zero is accepted, so a 0 by 0 size passes, while a NaN, infinite or negative side does not.
bool finiteNonNegative(Size s) {
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width >= 0 && s.height >= 0;
}

} // namespace

SimAccessibility::SimAccessibility(SimDesktop& desktop, SimDispatch& dispatch)
    : desktop_(desktop)
    , dispatch_(dispatch)
    , registry_(std::make_shared<Registry>()) {
    registry_->owner = this;
}

// Clears the owner under the lock. The registry then goes with its last shared pointer and takes
// the entries with it, so pending deliveries find their weak pointer expired, and surviving
// observers answer `invalidUIElementObserver`.
SimAccessibility::~SimAccessibility() {
    std::lock_guard lock(registry_->mutex);
    registry_->owner = nullptr;
}

// Takes `mutex_` itself, so callers must have released it before they record.
void SimAccessibility::record(AxCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

// Looks from the most specific setting to the least: the element's own timeout, then for a window
// its application's, then the global one. With 0.5 set on the application and nothing on its
// window, a call on the window waits 0.5 seconds.
double SimAccessibility::timeout(const Element& element) const {
    std::lock_guard lock(mutex_);
    if (auto it = timeouts_.find(element); it != timeouts_.end()) {
        return it->second;
    }
    if (element.kind == Element::Kind::window) {
        if (auto it = timeouts_.find(applicationElement(element.pid)); it != timeouts_.end()) {
            return it->second;
        }
    }
    return globalTimeout_;
}

// The order of the checks decides which status wins. An untrusted process gets `apiDisabled` even
// for an empty element, and a window that is gone in a hung application gives `cannotComplete`
// after the full timeout, not `invalidUIElement`.
AxStatus SimAccessibility::reachable(const Element& element) {
    enum class Reach { ok, untrusted, invalid, gone, hung, noWindow };
    Reach reach = desktop_.read([&](const SimDesktopState& s) {
        if (!s.trusted) {
            return Reach::untrusted;
        }
        if (element.kind == Element::Kind::none) {
            return Reach::invalid;
        }
        if (element.kind == Element::Kind::systemWide) {
            return Reach::ok;
        }
        auto app = std::find_if(s.apps.begin(), s.apps.end(),
                                [&](const SimApp& a) { return a.pid == element.pid; });
        if (app == s.apps.end() || app->terminated) {
            return Reach::gone;
        }
        if (app->hung) {
            return Reach::hung;
        }
        if (element.kind == Element::Kind::window) {
            auto it = s.windows.find(static_cast<WindowNumber>(element.id));
            // A window number alone is not enough: an element whose pid is not the window's owner
            // is treated like one whose window has closed.
            if (it == s.windows.end() || it->second.owner != element.pid) {
                return Reach::noWindow;
            }
        }
        return Reach::ok;
    });
    switch (reach) {
    case Reach::ok:
        return ax::success;
    case Reach::untrusted:
        return ax::apiDisabled;
    case Reach::invalid:
        return ax::illegalArgument;
    case Reach::gone:
        return ax::cannotComplete;
    case Reach::hung:
        // A hung application costs the caller its whole messaging timeout on the simulated clock.
        // The outcome was carried out of the read as a `Reach` value, so the time is spent after
        // the read has returned.
        dispatch_.spend(timeout(element));
        return ax::cannotComplete;
    case Reach::noWindow:
        return ax::invalidUIElement;
    }
    // Each enumerator returns in the switch above; this only gives the function a value on the
    // path after it.
    return ax::failure;
}

// A prompt only raises a counter, and only while trust is missing; it does not grant trust, so the
// answer is the same with or without it. This query leaves no entry in the call log.
bool SimAccessibility::isProcessTrusted(bool prompt) {
    return desktop_.edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        if (prompt && !s.trusted) {
            ++s.trustPrompts;
        }
        return s.trusted;
    });
}

Element SimAccessibility::systemWide() {
    return systemWideElement();
}

Element SimAccessibility::application(ProcessId pid) {
    return applicationElement(pid);
}

// Does not ask `reachable`, so a timeout can be set while the process is untrusted or the
// application is hung. The log keeps the seconds as passed: a call with 0 is recorded as 0,
// although the default is what gets stored.
AxStatus SimAccessibility::setMessagingTimeout(const Element& element, double seconds) {
    AxCall call{AxCall::Kind::messagingTimeout,
                dispatch_.now(),
                dispatch_.context(),
                element,
                "",
                Value(seconds),
                ax::success};
    if (!element.isValid() || !std::isfinite(seconds) || seconds < 0) {
        call.status = ax::illegalArgument;
    } else {
        std::lock_guard lock(mutex_);
        // A zero timeout restores the platform's default.
        double value = seconds > 0 ? seconds : defaultTimeout;
        if (element.kind == Element::Kind::systemWide) {
            globalTimeout_ = value;
        } else {
            // Zero stores the default as this element's own entry instead of removing the entry,
            // so the element no longer follows a window's application or the global value.
            timeouts_[element] = value;
        }
    }
    record(call);
    return call.status;
}

// The log entry takes its time and context before `reachable` runs, so a read from a hung
// application carries the moment it began, not the moment its timeout ended.
AxResult SimAccessibility::copyAttribute(const Element& element, std::string_view attribute) {
    AxCall call{AxCall::Kind::read,     dispatch_.now(), dispatch_.context(), element,
                std::string(attribute), Value(),         ax::success};
    AxResult result{reachable(element), Value()};
    if (result.ok()) {
        result = desktop_.read([&](const SimDesktopState& s) -> AxResult {
            auto found = [](Value v) { return AxResult{ax::success, std::move(v)}; };
            const AxResult unsupported{ax::attributeUnsupported, Value()};
            const AxResult noValue{ax::noValue, Value()};
            if (element.kind == Element::Kind::systemWide) {
                // Without a frontmost application the attribute is known but empty, hence
                // `noValue`; `unsupported` is kept for attributes the element does not have.
                if (attribute == "AXFocusedApplication" && s.frontmost) {
                    return found(applicationElement(*s.frontmost));
                }
                return attribute == "AXFocusedApplication" ? noValue : unsupported;
            }
            // The lookups from here on rely on `reachable` having matched the pid and, for a
            // window, its number and owner; they have no branch for a missing one.
            auto app = std::find_if(s.apps.begin(), s.apps.end(),
                                    [&](const SimApp& a) { return a.pid == element.pid; });
            if (element.kind == Element::Kind::application) {
                if (attribute == ax::windows) {
                    Value::Array list;
                    // The list follows the desktop's stacking order and leaves out windows hidden
                    // from accessibility. An application without listed windows gives an empty
                    // list with success, not `noValue`.
                    for (WindowNumber n : s.stacking) {
                        const SimWindow& w = s.windows.at(n);
                        if (w.owner == element.pid && w.inAccessibilityList) {
                            list.push_back(windowElement(w.owner, n));
                        }
                    }
                    return found(std::move(list));
                }
                if (attribute == ax::focusedWindow) {
                    // Zero stands for no focused window. A number whose window is no longer in the
                    // desktop is treated the same way.
                    if (app->focusedWindow == 0 || !s.windows.contains(app->focusedWindow)) {
                        return noValue;
                    }
                    return found(windowElement(element.pid, app->focusedWindow));
                }
                if (attribute == ax::frontmost) {
                    return found(s.frontmost == element.pid);
                }
                if (attribute == ax::title) {
                    return found(app->name);
                }
                if (attribute == "AXRole") {
                    return found("AXApplication");
                }
                return unsupported;
            }
            const SimWindow& w = s.windows.at(static_cast<WindowNumber>(element.id));
            if (attribute == ax::subrole) {
                return w.subrole ? found(*w.subrole) : noValue;
            }
            if (attribute == ax::title) {
                return w.title ? found(*w.title) : noValue;
            }
            if (attribute == ax::position) {
                return found(w.frame.origin());
            }
            if (attribute == ax::size) {
                return found(w.frame.size());
            }
            // Main is derived from the application's focused window, not stored per window: if
            // that is window 7, window 7 reads true and its siblings false.
            if (attribute == ax::main) {
                return found(app->focusedWindow == w.number);
            }
            if (attribute == "AXRole") {
                return found("AXWindow");
            }
            return unsupported;
        });
    }
    call.status = result.status;
    call.value = result.value;
    record(std::move(call));
    return result;
}

// Values are checked before the window's own refusals, so a NaN position gives `illegalArgument`
// even on a window that refuses to move. Failed writes are logged too, with their status.
AxStatus SimAccessibility::setAttribute(const Element& element, std::string_view attribute,
                                        const Value& value) {
    AxCall call{AxCall::Kind::write,    dispatch_.now(), dispatch_.context(), element,
                std::string(attribute), value,           ax::success};
    AxStatus status = reachable(element);
    if (status == ax::success) {
        status = desktop_.edit([&](SimDesktopState& s, std::vector<SimEvent>& events) {
            if (element.kind == Element::Kind::application) {
                if (attribute != ax::frontmost) {
                    return ax::attributeUnsupported;
                }
                auto on = value.asBool();
                if (!on) {
                    return ax::illegalArgument;
                }
                // Writing false, or true to an application that refuses focus, changes nothing and
                // still reports success. A caller learns whether the write took effect only by
                // reading back.
                if (*on && !s.app(element.pid)->refusesFocus) {
                    s.activate(element.pid, events);
                }
                return ax::success;
            }
            if (element.kind != Element::Kind::window) {
                return ax::attributeUnsupported;
            }
            SimWindow& w = *s.window(static_cast<WindowNumber>(element.id));
            if (attribute == ax::position) {
                auto p = value.asPoint();
                if (!p || !finite(*p)) {
                    return ax::illegalArgument;
                }
                if (w.refusesMove) {
                    return w.refusalStatus;
                }
                // A move policy may put the window elsewhere than asked, and the write still
                // succeeds. If it turns (10, 5) into (10, 25), the frame gets y 25 and only a
                // later read shows it.
                Point target = s.movePolicy ? s.movePolicy(w, *p) : *p;
                w.frame.x = target.x;
                w.frame.y = target.y;
                return ax::success;
            }
            if (attribute == ax::size) {
                auto size = value.asSize();
                if (!size || !finiteNonNegative(*size)) {
                    return ax::illegalArgument;
                }
                if (w.refusesResize) {
                    return w.refusalStatus;
                }
                // Resizing goes through the desktop state and is handed the event list, unlike the
                // move above, which writes the frame directly and adds no event here.
                s.resize(w, *size, events);
                return ax::success;
            }
            if (attribute == ax::main) {
                auto on = value.asBool();
                if (!on) {
                    return ax::illegalArgument;
                }
                SimApp& owner = *s.app(element.pid);
                // As with `frontmost`, false or a refusal to take focus leaves the state alone and
                // returns success; false does not take the main status away from the window.
                if (*on && !owner.refusesFocus) {
                    s.setFocused(owner, w.number, events);
                }
                return ax::success;
            }
            return ax::attributeUnsupported;
        });
    }
    call.status = status;
    record(std::move(call));
    return status;
}

// Raising a window is the one supported action. Any other action, or a raise on an application or
// the system-wide element, gives `actionUnsupported`, but only after `reachable` has passed.
AxStatus SimAccessibility::performAction(const Element& element, std::string_view action) {
    AxCall call{AxCall::Kind::action, dispatch_.now(), dispatch_.context(), element,
                std::string(action),  Value(),         ax::success};
    AxStatus status = reachable(element);
    if (status == ax::success) {
        if (element.kind == Element::Kind::window && action == ax::raise) {
            desktop_.edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
                s.raise(static_cast<WindowNumber>(element.id));
            });
        } else {
            status = ax::actionUnsupported;
        }
    }
    call.status = status;
    record(std::move(call));
    return status;
}

// Gives nothing when the element cannot be reached, is not a window, or has its number marked
// unreadable. The log tells them apart in part: the first keeps the status of `reachable`, the
// other two are recorded as `failure`.
std::optional<WindowNumber> SimAccessibility::windowNumber(const Element& element) {
    AxCall call{AxCall::Kind::windowNumber,
                dispatch_.now(),
                dispatch_.context(),
                element,
                "",
                Value(),
                ax::success};
    std::optional<WindowNumber> number;
    AxStatus status = reachable(element);
    if (status == ax::success) {
        if (element.kind == Element::Kind::window) {
            number = desktop_.read([&](const SimDesktopState& s) -> std::optional<WindowNumber> {
                const SimWindow& w = s.windows.at(static_cast<WindowNumber>(element.id));
                return w.numberReadable ? std::optional(w.number) : std::nullopt;
            });
        }
        status = number ? ax::success : ax::failure;
    }
    call.status = status;
    if (number) {
        call.value = Value(*number);
    }
    record(std::move(call));
    return number;
}

// Returns null for an unknown or terminated process, for an application that refuses observers and
// for an empty callback. It does not go through `reachable`, so missing trust does not prevent
// creation and a hung application costs no time here; both show up when a notification is added.
std::unique_ptr<AxObserver> SimAccessibility::createObserver(ProcessId pid, AxCallback callback) {
    AxCall call{AxCall::Kind::createObserver,
                dispatch_.now(),
                dispatch_.context(),
                applicationElement(pid),
                "",
                Value(),
                ax::success};
    bool allowed = desktop_.read([&](const SimDesktopState& s) {
        auto app = std::find_if(s.apps.begin(), s.apps.end(),
                                [&](const SimApp& a) { return a.pid == pid; });
        return app != s.apps.end() && !app->terminated && !app->refusesObservers;
    });
    std::unique_ptr<Observer> observer;
    if (allowed && callback) {
        // Held from choosing the id until the entry is stored, so that ids stay unique and
        // `deliver` does not see a half-filled entry.
        std::lock_guard lock(registry_->mutex);
        std::uint64_t id = registry_->nextId++;
        observer = std::make_unique<Observer>(registry_, id, pid);
        auto entry = std::make_shared<Registry::Entry>();
        entry->pid = pid;
        entry->callback = std::move(callback);
        // A plain pointer into an object the caller owns; it stays valid because the observer's
        // destructor removes the entry under the same lock.
        entry->observer = observer.get();
        registry_->observers[id] = std::move(entry);
    } else {
        call.status = ax::failure;
    }
    record(std::move(call));
    return observer;
}

AxStatus SimAccessibility::addNotification(const Observer& observer, const Element& element,
                                           std::string_view name) {
    AxCall call{AxCall::Kind::addNotification,
                dispatch_.now(),
                dispatch_.context(),
                element,
                std::string(name),
                Value(),
                ax::success};
    // An element of another process, or the system-wide one, is rejected before `reachable`, so
    // the mistake costs no timeout even if that process is hung.
    AxStatus status = element.kind == Element::Kind::systemWide || element.pid != observer.pid()
                          ? ax::illegalArgument
                          : reachable(element);
    if (status == ax::success) {
        bool refused = desktop_.read([&](const SimDesktopState& s) {
            auto app = std::find_if(s.apps.begin(), s.apps.end(),
                                    [&](const SimApp& a) { return a.pid == element.pid; });
            return app != s.apps.end() && app->refusedNotifications.contains(name);
        });
        if (refused) {
            status = ax::notificationUnsupported;
        } else {
            std::lock_guard lock(registry_->mutex);
            // Looked up by id under the lock, since the registry and not the observer holds the
            // registrations.
            auto it = registry_->observers.find(observer.id());
            if (it == registry_->observers.end()) {
                status = ax::invalidUIElementObserver;
            } else {
                auto& list = it->second->registrations;
                std::pair<Element, std::string> entry{element, std::string(name)};
                // Only the same element with the same name counts as a duplicate. The same name on
                // the application and on one of its windows makes two registrations.
                if (std::find(list.begin(), list.end(), entry) != list.end()) {
                    status = ax::notificationAlreadyRegistered;
                } else {
                    list.push_back(std::move(entry));
                }
            }
        }
    }
    call.status = status;
    record(std::move(call));
    return status;
}

// Queues at most one callback per observer for an event, even if both the window and its
// application are registered for that name, because the match is a yes or no. Observers are
// visited in the order they were created, as their ids rise.
void SimAccessibility::deliver(const SimEvent& event) {
    if (event.kind != SimEvent::Kind::accessibility) {
        return;
    }
    std::lock_guard lock(registry_->mutex);
    const Element app = applicationElement(event.target.pid);
    for (const auto& [id, entry] : registry_->observers) {
        if (entry->pid != event.target.pid) {
            continue;
        }
        // A notification registered on the application element covers its windows too.
        bool registered = std::any_of(
            entry->registrations.begin(), entry->registrations.end(), [&](const auto& r) {
                return r.second == event.name && (r.first == event.target || r.first == app);
            });
        if (!registered) {
            continue;
        }
        // The job holds the entry weakly, so an observer destroyed between the event and its
        // delivery is not called. Subject and name are copied because the job may run after the
        // event is gone.
        std::weak_ptr<Registry::Entry> weak = entry;
        dispatch_.async([weak, subject = event.subject, name = event.name] {
            // The locked pointer keeps the callback object alive while it runs, so a callback may
            // destroy its own observer. The job does not hold the registry's mutex, so the
            // callback can also create observers or add notifications.
            auto target = weak.lock();
            if (target && target->observer) {
                target->callback(*target->observer, subject, name);
            }
        });
    }
}

// Returns a copy taken under the lock, so the caller can go through it while further calls are
// being recorded.
std::vector<AxCall> SimAccessibility::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Selects by kind and not by status: refused and failed attempts are included, while setting a
// timeout does not count as a write.
std::vector<AxCall> SimAccessibility::writes() const {
    std::lock_guard lock(mutex_);
    std::vector<AxCall> result;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(result), [](const AxCall& c) {
        return c.kind == AxCall::Kind::write || c.kind == AxCall::Kind::action;
    });
    return result;
}

// Empties only the log; timeouts and observers stay as they are.
void SimAccessibility::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// Counts observers still alive, since a destroyed one erases its entry; one without any
// registration counts too.
std::size_t SimAccessibility::observerCount(ProcessId pid) const {
    std::lock_guard lock(registry_->mutex);
    return static_cast<std::size_t>(
        std::count_if(registry_->observers.begin(), registry_->observers.end(),
                      [&](const auto& e) { return e.second->pid == pid; }));
}

// Joins the registrations of the process's observers, by observer in creation order and then in
// the order they were added. The same pair appears twice if two observers registered it.
std::vector<std::pair<Element, std::string>> SimAccessibility::registrations(ProcessId pid) const {
    std::lock_guard lock(registry_->mutex);
    std::vector<std::pair<Element, std::string>> result;
    for (const auto& [id, entry] : registry_->observers) {
        if (entry->pid == pid) {
            result.insert(result.end(), entry->registrations.begin(), entry->registrations.end());
        }
    }
    return result;
}

} // namespace vesk::sim
