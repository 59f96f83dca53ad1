// Global monitors over raw events and local monitors over Qt's events of this program.
#include "platform/linux/input/x11_event_monitors.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <vector>

#include <xcb/xinput.h>

namespace vesk::x11 {

namespace {

// Feeds two separate sets of monitors. Global ones are served by handle, which decodes X events
// through the key monitor or as raw button presses; local ones by an application-wide Qt event
// filter that goes through localKey and showLocal. The server is asked for raw events only while
// global monitors need them, and listen recomputes that after each addition or removal. Global
// handlers can only watch, while a local handler can drop the event. Both maps are keyed by a
// rising id from next_, so handlers run in the order they were added.
constexpr EventMask keyEvents = eventmask::keyDown | eventmask::flagsChanged;
constexpr EventMask mouseEvents = eventmask::leftMouseDown | eventmask::rightMouseDown;

// The enum value is the bit position, so a type with value 10 has the mask 1 << 10 = 1024. The
// eventmask constants have to follow the same layout for the mask tests to work.
EventMask bitOf(MonitorEventType type) {
    return EventMask{1} << static_cast<unsigned>(type);
}

// Used for mouse presses, which take their modifiers from Qt. Meta sets both command and fn, in
// line with the fnAndCommand reading that localKey uses for keys.
EventFlags flagsOfQt(Qt::KeyboardModifiers modifiers) {
    EventFlags flags = 0;
    if (modifiers & Qt::ShiftModifier) {
        flags |= eventflag::shift;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= eventflag::control;
    }
    if (modifiers & Qt::AltModifier) {
        flags |= eventflag::option;
    }
    if (modifiers & Qt::MetaModifier) {
        flags |= eventflag::command | eventflag::fn;
    }
    return flags;
}

} // namespace

/// Sees every event of the application; takes the key and mouse presses addressed to windows
/// (a widget gets the same event again from its window, which must not count twice).
class X11EventMonitors::Filter final : public QObject {
public:
    explicit Filter(X11EventMonitors& owner)
        : owner_(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (qobject_cast<QWindow*>(watched) == nullptr) {
            return false;
        }
        std::optional<MonitorEvent> seen;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // On X11 Qt's native scan code is the X keycode and its native modifiers are the X
            // state, which is what localKey expects.
            seen = owner_.localKey(static_cast<std::uint8_t>(key->nativeScanCode()),
                                   static_cast<std::uint16_t>(key->nativeModifiers()),
                                   event->type() == QEvent::KeyPress);
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons leave seen empty and pass through untouched.
            if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
                MonitorEvent down;
                down.type = mouse->button() == Qt::LeftButton ? MonitorEventType::leftMouseDown
                                                              : MonitorEventType::rightMouseDown;
                down.modifierFlags = flagsOfQt(mouse->modifiers());
                seen = down;
            }
            break;
        }
        default:
            break;
        }
        // Returning true stops Qt from delivering the event, so that happens only when a local
        // monitor dropped it.
        return seen && !owner_.showLocal(*seen);
    }

private:
    X11EventMonitors& owner_;
};

X11EventMonitors::X11EventMonitors(Connection& connection, RootSelection& selection,
                                   const KeyboardMap& map, std::function<bool()> ownsPointer)
    : connection_(connection)
    , selection_(selection)
    , map_(map)
    , ownsPointer_(std::move(ownsPointer))
    , keys_(connection, selection, map) {}

X11EventMonitors::~X11EventMonitors() {
    // The application object may already be gone at shutdown, and filter_ is empty if no local
    // monitor was ever added.
    if (filter_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(filter_.get());
    }
    // The root selection is shared and lives outside this object, so the button type must be
    // withdrawn here or the server would go on sending it.
    if (buttons_) {
        selection_.select({XCB_INPUT_RAW_BUTTON_PRESS}, false);
    }
}

bool X11EventMonitors::wants(EventMask mask) const {
    for (const auto& [id, global] : globals_) {
        if ((global.mask & mask) != 0) {
            return true;
        }
    }
    return false;
}

void X11EventMonitors::listen() {
    // Mouse presses carry the modifiers held too, which only the key monitor knows.
    keys_.listen(!globals_.empty());
    // buttons_ remembers what was last selected, so the shared selection is touched only on a
    // change. handle also reads it to skip raw button decoding when no monitor wants presses.
    bool buttons = wants(mouseEvents) && selection_.available();
    if (buttons != buttons_) {
        selection_.select({XCB_INPUT_RAW_BUTTON_PRESS}, buttons);
        buttons_ = buttons;
    }
}

Subscription X11EventMonitors::addGlobalMonitor(EventMask mask,
                                                std::function<void(const MonitorEvent&)> handler) {
    // An empty subscription is the answer when nothing could ever be delivered: no handler, a mask
    // without any of the four supported event kinds, or no XInput 2.
    if (!handler || (mask & (keyEvents | mouseEvents)) == 0 || !selection_.available()) {
        return {};
    }
    std::uint64_t id = next_++;
    globals_[id] = Global{mask, std::move(handler)};
    listen();
    // Ending the subscription runs listen again, so removing the last mouse monitor also drops the
    // button selection. The callback uses this object and must not run after its destruction.
    return Subscription([this, id] {
        globals_.erase(id);
        listen();
    });
}

Subscription
X11EventMonitors::addLocalMonitor(EventMask mask,
                                  std::function<EventVerdict(const MonitorEvent&)> handler) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!handler || application == nullptr) {
        return {};
    }
    // The filter is installed with the first local monitor and then stays; with locals_ empty,
    // showLocal lets everything pass.
    if (!filter_) {
        filter_ = std::make_unique<Filter>(*this);
        application->installEventFilter(filter_.get());
    }
    std::uint64_t id = next_++;
    locals_[id] = Local{mask, std::move(handler)};
    return Subscription([this, id] { locals_.erase(id); });
}

std::optional<MonitorEvent> X11EventMonitors::localKey(std::uint8_t keycode, std::uint16_t state,
                                                       bool press) const {
    std::uint16_t bit = map_.modifierOf(keycode);
    // Ordinary keys report presses only, with the flags taken straight from the state.
    if (bit == 0) {
        if (!press) {
            return std::nullopt;
        }
        return keyDownOf(map_, keycode, flagsOfMask(state, SuperMeans::fnAndCommand));
    }
    // The state of a key event is the one before it: the flags after it add or remove the
    // key's own modifier (caps lock turns over on its press).
    std::uint16_t after = state;
    // Pressing Shift with state 0 gives after = 1, so the change carries shift; its release
    // arrives with state 1 and gives 0. Caps lock uses exclusive or, so a press with the lock bit
    // set clears it, and its release changes nothing.
    if (bit == mask::lock) {
        after = press ? static_cast<std::uint16_t>(state ^ bit) : state;
    } else {
        after = press ? static_cast<std::uint16_t>(state | bit)
                      : static_cast<std::uint16_t>(state & ~bit);
    }
    // Compares flags, not masks: a second Shift pressed while one is held, or a modifier that maps
    // to no flag, gives no event.
    if (flagsOfMask(after, SuperMeans::fnAndCommand) ==
        flagsOfMask(state, SuperMeans::fnAndCommand)) {
        return std::nullopt;
    }
    MonitorEvent changed;
    changed.type = MonitorEventType::flagsChanged;
    changed.modifierFlags = flagsOfMask(after, SuperMeans::fnAndCommand);
    return changed;
}

bool X11EventMonitors::showLocal(const MonitorEvent& event) {
    // The handlers are copied first because one of them may add or remove monitors, which would
    // upset a loop over locals_. A handler removed by an earlier one therefore still sees this
    // event.
    std::vector<std::function<EventVerdict(const MonitorEvent&)>> handlers;
    for (const auto& [id, local] : locals_) {
        if ((local.mask & bitOf(event.type)) != 0) {
            handlers.push_back(local.handler);
        }
    }
    for (const auto& handler : handlers) {
        if (handler(event) == EventVerdict::drop) {
            return false;
        }
    }
    return true;
}

bool X11EventMonitors::handle(const xcb_generic_event_t* event) {
    // The key monitor must see each event first, even ones it returns nothing for, because it
    // tracks the held modifiers that currentFlags supplies below.
    std::optional<MonitorEvent> seen = keys_.handle(event);
    if (!seen && buttons_ && (event->response_type & 0x7f) == XCB_GE_GENERIC) {
        const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        // Generic events of all extensions share one response type, so the opcode has to match
        // before event_type means anything. Details 1 and 3 are the left and right buttons, and an
        // empty ownsPointer_ counts as not over an own window.
        if (raw->extension == connection_.xinputOpcode() &&
            raw->event_type == XCB_INPUT_RAW_BUTTON_PRESS &&
            (raw->detail == 1 || raw->detail == 3) && !(ownsPointer_ && ownsPointer_())) {
            MonitorEvent down;
            down.type = raw->detail == 1 ? MonitorEventType::leftMouseDown
                                         : MonitorEventType::rightMouseDown;
            down.modifierFlags = keys_.currentFlags();
            seen = down;
        }
    }
    if (!seen) {
        return false;
    }
    // Copied for the same reason as in showLocal: a handler may end its own subscription, which
    // erases from globals_.
    std::vector<std::function<void(const MonitorEvent&)>> handlers;
    for (const auto& [id, global] : globals_) {
        if ((global.mask & bitOf(seen->type)) != 0) {
            handlers.push_back(global.handler);
        }
    }
    for (const auto& handler : handlers) {
        handler(*seen);
    }
    return true;
}

// The key monitor holds its own copy of the mapping, so both must be replaced together or local
// and global keys would be read differently.
void X11EventMonitors::remap(const KeyboardMap& map) {
    map_ = map;
    keys_.remap(map);
}

} // namespace vesk::x11
