// Lines from the socket, delivered as URL events on the main queue.
#include "platform/linux/shell/socket_url_events.h"

namespace vesk {

SocketUrlEvents::SocketUrlEvents(Dispatch& dispatch, const std::string& socketPath, uid_t owner)
    : dispatch_(dispatch) {
    std::weak_ptr<bool> alive = alive_;
    listener_ = instance::UrlListener::listen(socketPath, owner, [this, alive](std::string url) {
        dispatch_.async([this, alive, url = std::move(url)]() mutable {
            if (!alive.expired()) {
                deliver(std::move(url));
            }
        });
    });
}

SocketUrlEvents::~SocketUrlEvents() {
    // The listener's thread ends first: nothing posts afterwards.
    listener_.reset();
}

Subscription SocketUrlEvents::onGetURL(std::function<void(std::optional<std::string>)> handler) {
    handler_ = std::move(handler);
    const std::uint64_t id = ++handlerId_;
    // What came before the subscriber, on later turns of the loop like any other event.
    std::weak_ptr<bool> alive = alive_;
    while (!waiting_.empty()) {
        dispatch_.async([this, alive, url = std::move(waiting_.front())]() mutable {
            if (!alive.expired()) {
                deliver(std::move(url));
            }
        });
        waiting_.pop_front();
    }
    return Subscription([this, alive, id] {
        if (!alive.expired() && handlerId_ == id) {
            handler_ = nullptr;
        }
    });
}

void SocketUrlEvents::post(std::string url) {
    std::weak_ptr<bool> alive = alive_;
    dispatch_.async([this, alive, url = std::move(url)]() mutable {
        if (!alive.expired()) {
            deliver(std::move(url));
        }
    });
}

void SocketUrlEvents::deliver(std::string url) {
    if (!handler_) {
        waiting_.push_back(std::move(url));
        return;
    }
    auto handler = handler_;
    handler(std::move(url));
}

} // namespace vesk
