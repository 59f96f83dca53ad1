// EventPump: reads the X connection's events on the main thread as Qt's event loop runs.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <atomic>
#include <functional>
#include <memory>

namespace vesk::x11 {
class Connection;
}

namespace vesk::qt {

/// A socket notifier on the connection's descriptor hands every event to handler, and calls
/// drained once the events that were there are handled. Waits for replies on any thread may
/// read events into xcb's queue without the socket becoming readable again; the connection's
/// hook then posts one drain to the main thread. The pump must outlive every thread that waits
/// on the connection.
class EventPump {
public:
    EventPump(x11::Connection& connection, std::function<void(const void* event)> handler,
              std::function<void()> drained = {});
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    /// Handles every event that has arrived; main thread. Once the connection is broken (the
    /// server went away) the pump stops listening.
    void drain();
    bool isListening() const { return notifier_->isEnabled(); }

private:
    x11::Connection& connection_;
    std::function<void(const void*)> handler_;
    std::function<void()> drained_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::shared_ptr<std::atomic<bool>> posted_;
    bool draining_ = false;
};

} // namespace vesk::qt
