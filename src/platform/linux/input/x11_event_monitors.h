// X11EventMonitors: global monitors from XInput 2 raw events, local ones from Qt's events.
#pragma once

#include "platform/event_monitors.h"
#include "platform/linux/input/key_monitor.h"
#include "platform/linux/x11/signal.h"

#include <functional>
#include <memory>

class QObject;

namespace vesk::x11 {

/// Global monitors hear raw events, which the server sends whoever has the focus: key downs
/// and flags changes from KeyMonitor (Super as fn: the global monitor serves the fn hold), left
/// and right presses from raw button events, except presses over one of this program's own
/// windows (ownsPointer says so). Raw events do not tell this program's keys from other
/// programs' keys, so a global key monitor hears both.
///
/// Local monitors see the key and mouse presses Qt delivers to this program's windows, before
/// the windows do; a dropped event never reaches them. Key codes and flags come from the X
/// event under Qt's (its keycode and modifier state; Super as fn and command, so a Super
/// shortcut records as a command shortcut). Main thread.
class X11EventMonitors final : public EventMonitors {
public:
    X11EventMonitors(Connection& connection, RootSelection& selection, const KeyboardMap& map,
                     std::function<bool()> ownsPointer);
    ~X11EventMonitors() override;

    Subscription addGlobalMonitor(EventMask mask,
                                  std::function<void(const MonitorEvent&)> handler) override;
    Subscription addLocalMonitor(EventMask mask,
                                 std::function<EventVerdict(const MonitorEvent&)> handler) override;

    /// Backend side: an X event (true when a global monitor took it), a new keyboard mapping.
    bool handle(const xcb_generic_event_t* event);
    void remap(const KeyboardMap& map);

    /// What the local monitors make of a key press or release with this X keycode and state,
    /// absent for keys that are neither a key down nor a modifier change. Exposed for tests.
    std::optional<MonitorEvent> localKey(std::uint8_t keycode, std::uint16_t state,
                                         bool press) const;

private:
    struct Global {
        EventMask mask;
        std::function<void(const MonitorEvent&)> handler;
    };
    struct Local {
        EventMask mask;
        std::function<EventVerdict(const MonitorEvent&)> handler;
    };
    class Filter;

    void listen();
    /// Shows a local event to the local monitors in order; false once one drops it.
    bool showLocal(const MonitorEvent& event);
    bool wants(EventMask mask) const;

    Connection& connection_;
    RootSelection& selection_;
    KeyboardMap map_;
    std::function<bool()> ownsPointer_;
    KeyMonitor keys_;
    std::map<std::uint64_t, Global> globals_;
    std::map<std::uint64_t, Local> locals_;
    std::uint64_t next_ = 1;
    bool buttons_ = false;
    std::unique_ptr<Filter> filter_;
    friend class Filter;
};

} // namespace vesk::x11
