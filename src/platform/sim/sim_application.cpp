// The simulated application object, signals and URL events.
#include "platform/sim/sim_application.h"

namespace vesk::sim {

// Imitates the application object, process signals and URL opens on virtual time, noting the main
// steps in a shared journal. run() calls the delegate and then the test's script, and returns;
// terminate() gives the delegate its last call before exit(). Signal and URL handlers sit in
// registries that subscriptions and queued jobs hold weakly, so both may outlive the objects that
// made them.
SimApplication::SimApplication(SimDispatch& dispatch, SimJournal& journal)
    : dispatch_(dispatch)
    , journal_(journal) {}

void SimApplication::setDelegate(ApplicationDelegate* delegate) {
    journal_.add(delegate != nullptr ? "delegate" : "no delegate");
    delegate_ = delegate;
}

void SimApplication::setActivationPolicy(ActivationPolicy policy) {
    journal_.add("policy " + std::to_string(static_cast<int>(policy)));
    policy_ = policy;
}

void SimApplication::runLoopFor(double seconds) {
    waits_.push_back(seconds);
    dispatch_.advance(seconds);
}

void SimApplication::run() {
    journal_.add("run");
    ran_ = true;
    if (delegate_ != nullptr) {
        delegate_->applicationDidFinishLaunching();
    }
    // Skipped when the delegate has already exited during launch.
    if (script_ && !exitStatus_) {
        script_();
    }
}

void SimApplication::terminate() {
    journal_.add("terminate");
    ++terminations_;
    if (delegate_ != nullptr) {
        delegate_->applicationWillTerminate();
    }
    exit(0);
}

// Returns to its caller, so code after it still runs. The first status and time stay; later calls
// only reach the journal.
void SimApplication::exit(int status) {
    journal_.add("exit " + std::to_string(status));
    if (exitStatus_) {
        return;
    }
    // Runs before the status is stored.
    if (exitHook_) {
        exitHook_(status);
    }
    exitStatus_ = status;
    exitTime_ = dispatch_.mainTime();
}

SimSignals::SimSignals(SimDispatch& dispatch, SimJournal& journal)
    : dispatch_(dispatch)
    , journal_(journal)
    , registry_(std::make_shared<Registry>()) {}

void SimSignals::ignore(int signal) {
    journal_.add("ignore " + std::to_string(signal));
    ignored_.insert(signal);
}

Subscription SimSignals::source(int signal, std::function<void()> handler) {
    journal_.add("source " + std::to_string(signal));
    const std::uint64_t id = registry_->nextId++;
    registry_->sources[id] = {signal, std::move(handler)};
    return Subscription([weak = std::weak_ptr<Registry>(registry_), id] {
        if (auto registry = weak.lock()) {
            registry->sources.erase(id);
        }
    });
}

// Queues one job per matching source. With no source and no ignore(), raise(15) adds 15 to the
// killed list instead.
void SimSignals::raise(int signal) {
    bool handled = false;
    for (const auto& [id, source] : registry_->sources) {
        if (source.first != signal) {
            continue;
        }
        handled = true;
        dispatch_.async([weak = std::weak_ptr<Registry>(registry_), id = id] {
            auto registry = weak.lock();
            if (!registry) {
                return;
            }
            // Looked up again by id, because the subscription may have ended since the signal was
            // raised.
            auto found = registry->sources.find(id);
            if (found != registry->sources.end()) {
                // Copied so that a handler may drop its own subscription, which erases the stored
                // function, while it runs.
                auto handler = found->second.second;
                handler();
            }
        });
    }
    if (!handled && !ignored_.contains(signal)) {
        killed_.push_back(signal);
    }
}

std::size_t SimSignals::sourceCount(int signal) const {
    std::size_t count = 0;
    for (const auto& [id, source] : registry_->sources) {
        count += source.first == signal ? 1 : 0;
    }
    return count;
}

SimUrlEvents::SimUrlEvents(SimDispatch& dispatch, SimJournal& journal)
    : dispatch_(dispatch)
    , journal_(journal)
    , registry_(std::make_shared<Registry>()) {}

Subscription SimUrlEvents::onGetURL(std::function<void(std::optional<std::string> url)> handler) {
    journal_.add("url handler");
    const std::uint64_t id = registry_->nextId++;
    registry_->handlers[id] = std::move(handler);
    return Subscription([weak = std::weak_ptr<Registry>(registry_), id] {
        if (auto registry = weak.lock()) {
            registry->handlers.erase(id);
        }
    });
}

void SimUrlEvents::send(std::optional<std::string> url) {
    dispatch_.async([weak = std::weak_ptr<Registry>(registry_), url = std::move(url)] {
        auto registry = weak.lock();
        if (!registry) {
            return;
        }
        // The copy lets handlers subscribe or unsubscribe during the loop. It is taken when the
        // job runs, so a handler added after send() but before the job still gets the URL, and one
        // removed during the loop does too.
        auto handlers = registry->handlers;
        for (auto& [id, handler] : handlers) {
            handler(url);
        }
    });
}

std::size_t SimUrlEvents::handlerCount() const {
    return registry_->handlers.size();
}

} // namespace vesk::sim
