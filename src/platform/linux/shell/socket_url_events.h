// SocketUrlEvents: URL commands from the instance's socket as the application's URL events.
#pragma once

#include "platform/dispatch.h"
#include "platform/linux/instance/url_socket.h"
#include "platform/url_events.h"

#include <deque>
#include <memory>
#include <string>

namespace vesk {

/// Each line the listener takes becomes one URL event on the main queue. Events that come
/// before anyone subscribes (the URL the instance was started with, above all) wait and are
/// handed to the first subscriber in order. Main thread, except that the listener's thread
/// posts through the Dispatch.
class SocketUrlEvents final : public UrlEvents {
public:
    /// Listens at socketPath (see UrlListener::listen; the caller holds the lock). listening()
    /// says whether the socket could be made; without it only `post` delivers.
    SocketUrlEvents(Dispatch& dispatch, const std::string& socketPath, uid_t owner);
    ~SocketUrlEvents() override;

    Subscription onGetURL(std::function<void(std::optional<std::string> url)> handler) override;

    /// An event from this process (the command line's URL).
    void post(std::string url);
    bool listening() const { return listener_ != nullptr; }

private:
    void deliver(std::string url);
    /// Hands the waiting events to the subscriber, oldest first.
    void flush();

    Dispatch& dispatch_;
    std::function<void(std::optional<std::string>)> handler_;
    std::uint64_t handlerId_ = 0;
    std::deque<std::string> waiting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<instance::UrlListener> listener_;
};

} // namespace vesk
