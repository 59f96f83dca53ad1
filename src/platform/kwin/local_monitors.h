// LocalMonitors: the key and mouse presses Qt delivers to this program's own windows, shown to
// local monitors before the windows see them (on Wayland a client sees only its own input,
// which is all a local monitor asks for).
#pragma once

#include "platform/event_monitors.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vesk::kwin {

/// What a local monitor makes of a key press or release with this Qt key and these Qt
/// modifiers: a key down for a key of the table, a flags change for a modifier key; absent
/// otherwise (a release of an ordinary key, a key outside the table).
std::optional<MonitorEvent> localKeyEvent(int qtKey, int qtModifiers, bool press);

/// Installs an event filter on the application (a QGuiApplication, created before the first
/// monitor) while any monitor lives. Main thread.
class LocalMonitors {
public:
    LocalMonitors();
    ~LocalMonitors();
    LocalMonitors(const LocalMonitors&) = delete;
    LocalMonitors& operator=(const LocalMonitors&) = delete;

    /// Inactive when there is no application to watch.
    Subscription add(EventMask mask, std::function<EventVerdict(const MonitorEvent&)> handler);

    class Filter;

private:
    struct Monitor {
        EventMask mask;
        std::function<EventVerdict(const MonitorEvent&)> handler;
    };
    /// Shows the event to every monitor that wants it, in order; drop once one drops it.
    EventVerdict show(const MonitorEvent& event);

    std::shared_ptr<std::map<std::uint64_t, Monitor>> monitors_;
    std::uint64_t next_ = 1;
    std::unique_ptr<Filter> filter_;
};

} // namespace vesk::kwin
