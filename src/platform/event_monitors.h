// EventMonitors: global monitors of events addressed to other applications, and local monitors
// of this program's own events.
#pragma once

#include "platform/input_codes.h"
#include "platform/subscription.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vesk {

/// The type of a monitored event, with the platform's numbers.
enum class MonitorEventType : std::uint8_t {
    leftMouseDown = 1,
    rightMouseDown = 3,
    keyDown = 10,
    flagsChanged = 12,
};

/// Event masks: one bit per `MonitorEventType` (1 << type).
using EventMask = std::uint64_t;

namespace eventmask {
inline constexpr EventMask leftMouseDown = EventMask{1} << 1;
inline constexpr EventMask rightMouseDown = EventMask{1} << 3;
inline constexpr EventMask keyDown = EventMask{1} << 10;
inline constexpr EventMask flagsChanged = EventMask{1} << 12;
} // namespace eventmask

/// One monitored event.
struct MonitorEvent {
    MonitorEventType type = MonitorEventType::keyDown;
    /// The key of a key down (`keycode`); 0 for other types.
    KeyCode keyCode = 0;
    /// Modifier bits held after the event (`eventflag`), device-dependent low bits included.
    EventFlags modifierFlags = 0;
    /// The characters of a key down as if no modifier were held ("a" for control+option+A);
    /// absent when the key produces none or for other types.
    std::optional<std::string> charactersIgnoringModifiers;

    friend bool operator==(const MonitorEvent&, const MonitorEvent&) = default;
};

/// Installs event monitors. Main thread; handlers are called on the main thread, in event order.
class EventMonitors {
public:
    virtual ~EventMonitors() = default;

    /// Shows the handler every event matching mask that is addressed to another application.
    /// The monitor stays while the subscription lives; an inactive subscription means the
    /// platform installed none.
    virtual Subscription addGlobalMonitor(EventMask mask,
                                          std::function<void(const MonitorEvent&)> handler) = 0;

    /// Shows the handler every event matching mask that is addressed to this program, before the
    /// program handles it; the handler passes the event on or drops (swallows) it.
    virtual Subscription
    addLocalMonitor(EventMask mask, std::function<EventVerdict(const MonitorEvent&)> handler) = 0;
};

} // namespace vesk
