// Qt's key and mouse events of the program's windows as monitor events.
#include "platform/kwin/local_monitors.h"

#include "platform/kwin/key_sequences.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>

namespace vesk::kwin {

namespace {

// Turns the Qt input of the program's own windows into monitor events and lets handlers swallow
// it. The first add installs one application-wide filter, which translates key events and left or
// right button presses and hands each result to show. There the monitors are asked in turn, and a
// drop travels back through the filter, which stops Qt from delivering the event. The monitor
// table is shared weakly with the subscriptions, so a removal that runs after the owner is gone
// does nothing.
bool isModifierKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<MonitorEvent> localKeyEvent(int qtKey, int qtModifiers, bool press) {
    const EventFlags flags = flagsOfQtModifiers(qtModifiers);
    // Tested before the press check, because releasing a modifier changes the flags as well: both
    // directions give flagsChanged, with key code 0.
    if (isModifierKey(qtKey)) {
        return MonitorEvent{MonitorEventType::flagsChanged, 0, flags, std::nullopt};
    }
    if (!press) {
        return std::nullopt;
    }
    const std::optional<KeyCode> code = keyCodeOfQtKey(qtKey);
    if (!code) {
        return std::nullopt;
    }
    std::string text = charactersOfKeyCode(*code);
    return MonitorEvent{MonitorEventType::keyDown, *code, flags,
                        text.empty() ? std::nullopt : std::optional<std::string>(std::move(text))};
}

/// Sees every event of the application; takes the input events of top-level windows only, so
/// that an event Qt passes on from a window to its widgets is shown once.
class LocalMonitors::Filter final : public QObject {
public:
    explicit Filter(std::function<EventVerdict(const MonitorEvent&)> show)
        : show_(std::move(show)) {}

    bool eventFilter(QObject* target, QEvent* event) override {
        if (!target->isWindowType()) {
            return false;
        }
        // Stays empty for other event types and for buttons other than left and right; such events
        // pass without a monitor being asked.
        std::optional<MonitorEvent> monitored;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            monitored =
                localKeyEvent(key->key(), int(key->modifiers()), event->type() == QEvent::KeyPress);
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const EventFlags flags = flagsOfQtModifiers(int(mouse->modifiers()));
            if (mouse->button() == Qt::LeftButton) {
                monitored = MonitorEvent{MonitorEventType::leftMouseDown, 0, flags, std::nullopt};
            } else if (mouse->button() == Qt::RightButton) {
                monitored = MonitorEvent{MonitorEventType::rightMouseDown, 0, flags, std::nullopt};
            }
            break;
        }
        default:
            break;
        }
        return monitored && show_(*monitored) == EventVerdict::drop;
    }

private:
    std::function<EventVerdict(const MonitorEvent&)> show_;
};

LocalMonitors::LocalMonitors()
    : monitors_(std::make_shared<std::map<std::uint64_t, Monitor>>()) {}

LocalMonitors::~LocalMonitors() {
    // The application may have been destroyed first, and then there is nothing to remove the
    // filter from.
    if (filter_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(filter_.get());
    }
}

Subscription LocalMonitors::add(EventMask mask,
                                std::function<EventVerdict(const MonitorEvent&)> handler) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return {};
    }
    if (!filter_) {
        filter_ =
            std::make_unique<Filter>([this](const MonitorEvent& event) { return show(event); });
        application->installEventFilter(filter_.get());
    }
    // Keys count up and are not reused, so a late removal cannot hit a newer monitor, and the
    // map's order is the order of adding.
    const std::uint64_t key = next_++;
    (*monitors_)[key] = Monitor{mask, std::move(handler)};
    return Subscription([weak = std::weak_ptr(monitors_), key] {
        if (auto monitors = weak.lock()) {
            monitors->erase(key);
        }
    });
}

EventVerdict LocalMonitors::show(const MonitorEvent& event) {
    // The event type's value is the bit's position: a type with value 3 is wanted when the mask
    // contains 1 << 3 = 8.
    const EventMask bit = EventMask{1} << static_cast<unsigned>(event.type);
    // A copy: a handler may remove monitors.
    const auto monitors = *monitors_;
    // A monitor removed by an earlier handler still gets this event from the copy; one added
    // meanwhile starts with the next event.
    for (const auto& [key, monitor] : monitors) {
        if ((monitor.mask & bit) != 0 && monitor.handler(event) == EventVerdict::drop) {
            return EventVerdict::drop;
        }
    }
    return EventVerdict::pass;
}

} // namespace vesk::kwin
