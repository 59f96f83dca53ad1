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
    // What came before the subscriber goes out on a later turn of the loop, like any event.
    std::weak_ptr<bool> alive = alive_;
    dispatch_.async([this, alive] {
        if (!alive.expired()) {
            flush();
        }
    });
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
    // One queue for every event: those that waited for the subscriber stay ahead of later ones.
    waiting_.push_back(std::move(url));
    flush();
}

void SocketUrlEvents::flush() {
    const std::weak_ptr<bool> alive = alive_;
    while (handler_ && !waiting_.empty()) {
        std::string url = std::move(waiting_.front());
        waiting_.pop_front();
        auto handler = handler_;
        handler(std::move(url));
        if (alive.expired()) {
            return;
        }
    }
}

} // namespace vesk
