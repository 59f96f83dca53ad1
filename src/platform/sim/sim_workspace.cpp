// The simulated workspace and its notification subscriptions.
#include "platform/sim/sim_workspace.h"

#include <map>
#include <mutex>

namespace vesk::sim {

// Turns desktop events into handler calls on the main queue and answers application queries from
// the desktop's state. Subscribing stores a handler in the registry under a fresh id, and the
// returned handle erases that entry. An event passes through deliver, which queues one task per
// matching handler, and each task looks its handler up again before calling it. Handles and tasks
// hold the registry weakly, so they do nothing once the workspace is gone.
struct SimWorkspace::Registry {
    struct Handler {
        SimEvent::Kind kind;
        std::function<void(const RunningApplication&)> call;
    };
    // Guards handlers and nextId. It is released before a handler is called, so a handler may
    // itself subscribe or cancel.
    mutable std::mutex mutex;
    // Ordered by id, so handlers for one event are queued in the order they subscribed.
    std::map<std::uint64_t, std::shared_ptr<Handler>> handlers;
    // Ids are not reused, so a task queued for a cancelled subscription cannot reach a later one.
    std::uint64_t nextId = 1;
};

SimWorkspace::SimWorkspace(SimDesktop& desktop, SimDispatch& dispatch)
    : desktop_(desktop)
    , dispatch_(dispatch)
    , registry_(std::make_shared<Registry>()) {}

SimWorkspace::~SimWorkspace() = default;

ProcessId SimWorkspace::currentProcessId() {
    return desktop_.ownPid();
}

std::vector<RunningApplication> SimWorkspace::runningApplications() {
    return desktop_.read([](const SimDesktopState& s) {
        std::vector<RunningApplication> result;
        for (const SimApp& a : s.apps) {
            // Terminated applications can still be in the desktop's list, so both lookups filter
            // them out.
            if (!a.terminated) {
                result.push_back(runningApplication(a));
            }
        }
        return result;
    });
}

std::optional<RunningApplication> SimWorkspace::application(ProcessId pid) {
    return desktop_.read([&](const SimDesktopState& s) -> std::optional<RunningApplication> {
        for (const SimApp& a : s.apps) {
            if (a.pid == pid && !a.terminated) {
                return runningApplication(a);
            }
        }
        return std::nullopt;
    });
}

std::optional<RunningApplication> SimWorkspace::activeApplication() {
    auto pid = desktop_.activeApplication();
    // This is a second read of the desktop, so an application that has terminated by then gives an
    // empty result.
    return pid ? application(*pid) : std::nullopt;
}

Subscription SimWorkspace::subscribe(SimEvent::Kind kind,
                                     std::function<void(const RunningApplication&)> handler) {
    if (!handler) {
        return {};
    }
    std::uint64_t id;
    {
        std::lock_guard lock(registry_->mutex);
        id = registry_->nextId++;
        registry_->handlers[id] =
            std::make_shared<Registry::Handler>(Registry::Handler{kind, std::move(handler)});
    }
    // A subscription may outlive the workspace; cancelling it then finds no registry and does
    // nothing.
    return Subscription([weak = std::weak_ptr<Registry>(registry_), id] {
        if (auto registry = weak.lock()) {
            std::lock_guard lock(registry->mutex);
            registry->handlers.erase(id);
        }
    });
}

Subscription SimWorkspace::onActiveSpaceChanged(std::function<void()> handler) {
    // Checked here because the wrapping lambda below is never empty, so the check in subscribe
    // would not catch an empty handler.
    if (!handler) {
        return {};
    }
    return subscribe(SimEvent::Kind::activeSpaceChanged,
                     [handler = std::move(handler)](const RunningApplication&) { handler(); });
}

Subscription
SimWorkspace::onApplicationActivated(std::function<void(const RunningApplication&)> handler) {
    return subscribe(SimEvent::Kind::applicationActivated, std::move(handler));
}

Subscription
SimWorkspace::onApplicationTerminated(std::function<void(const RunningApplication&)> handler) {
    return subscribe(SimEvent::Kind::applicationTerminated, std::move(handler));
}

Subscription SimWorkspace::onDidWake(std::function<void()> handler) {
    if (!handler) {
        return {};
    }
    return subscribe(SimEvent::Kind::didWake,
                     [handler = std::move(handler)](const RunningApplication&) { handler(); });
}

bool SimWorkspace::openURL(const std::string& url) {
    return desktop_.edit([&](SimDesktopState& s, std::vector<SimEvent>&) {
        // The URL is recorded even when the scripted answer is false.
        s.openedURLs.push_back(url);
        return s.openURLResult;
    });
}

void SimWorkspace::deliver(const SimEvent& event) {
    // No public method subscribes to the window kind, so such events have no handlers here.
    if (event.kind == SimEvent::Kind::window) {
        return;
    }
    // The lock is held while queuing and each task takes the same mutex, so async must not run a
    // task inline.
    std::lock_guard lock(registry_->mutex);
    for (const auto& [id, handler] : registry_->handlers) {
        if (handler->kind != event.kind) {
            continue;
        }
        // The handler runs only if its subscription still lives when the main queue gets to it.
        dispatch_.async([weak = std::weak_ptr<Registry>(registry_), id, app = event.application] {
            std::shared_ptr<Registry::Handler> target;
            if (auto registry = weak.lock()) {
                std::lock_guard lock(registry->mutex);
                if (auto it = registry->handlers.find(id); it != registry->handlers.end()) {
                    // The shared pointer keeps the handler alive through its call, even if it
                    // cancels its own subscription.
                    target = it->second;
                }
            }
            if (target) {
                target->call(app);
            }
        });
    }
}

std::size_t SimWorkspace::subscriberCount(SimEvent::Kind kind) const {
    std::lock_guard lock(registry_->mutex);
    std::size_t count = 0;
    for (const auto& [id, handler] : registry_->handlers) {
        count += handler->kind == kind ? 1 : 0;
    }
    return count;
}

} // namespace vesk::sim
