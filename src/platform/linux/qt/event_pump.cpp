// Event reading on the main thread through a socket notifier and posted drains.
#include "platform/linux/qt/event_pump.h"

#include "platform/linux/x11/connection.h"

#include <QMetaObject>

namespace vesk::qt {

EventPump::EventPump(x11::Connection& connection, std::function<void(const void*)> handler,
                     std::function<void()> drained)
    : connection_(connection)
    , handler_(std::move(handler))
    , drained_(std::move(drained))
    , context_(std::make_unique<QObject>())
    , notifier_(
          std::make_unique<QSocketNotifier>(connection.fileDescriptor(), QSocketNotifier::Read))
    , posted_(std::make_shared<std::atomic<bool>>(false)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(),
                     [this] { drain(); });
    auto posted = posted_;
    connection_.setEventsQueuedHook([this, posted] {
        if (posted->exchange(true)) {
            return;
        }
        // Queued to the main thread; a call still queued when the pump goes dies with its
        // context object.
        QMetaObject::invokeMethod(
            context_.get(),
            [this, posted] {
                posted->store(false);
                drain();
            },
            Qt::QueuedConnection);
    });
}

EventPump::~EventPump() {
    connection_.setEventsQueuedHook(nullptr);
}

void EventPump::drain() {
    if (draining_) {
        // A handler's own reply waits may ask for a drain; the running loop takes those events.
        return;
    }
    draining_ = true;
    while (auto event = connection_.pollEvent()) {
        if (handler_) {
            handler_(event.get());
        }
    }
    if (drained_) {
        drained_();
    }
    draining_ = false;
    if (connection_.isBroken()) {
        // A closed socket stays readable forever; nothing more will come from it.
        notifier_->setEnabled(false);
    }
}

} // namespace vesk::qt
