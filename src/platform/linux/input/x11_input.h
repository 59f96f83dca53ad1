// X11Input: the seam's input services on an X connection, and the routing of its events.
#pragma once

#include "platform/input_services.h"
#include "platform/linux/input/x11_event_monitors.h"
#include "platform/linux/input/x11_event_taps.h"
#include "platform/linux/input/x11_haptics.h"
#include "platform/linux/input/x11_hot_keys.h"
#include "platform/linux/input/x11_multitouch.h"

#include <functional>

namespace vesk::x11 {

/// Owns every input service and the keyboard mapping they share. The connection's events go
/// through handle; a keyboard or modifier mapping change (MappingNotify) is read again and
/// handed to every part, so hot keys and grabs follow a new layout. Main thread.
class X11Input {
public:
    /// ownsPointer tells whether the pointer is over one of this program's own windows (global
    /// mouse monitors leave those clicks out).
    X11Input(Connection& connection, Dispatch& dispatch, std::function<bool()> ownsPointer);

    InputServices services();

    /// Handles an event of the connection; true when it was an input event.
    bool handle(const xcb_generic_event_t* event);

    X11HotKeys& hotKeys() { return hotKeys_; }
    X11EventTaps& eventTaps() { return taps_; }
    X11EventMonitors& eventMonitors() { return monitors_; }
    X11Multitouch& multitouch() { return multitouch_; }
    /// How many mapping changes have been taken in (for tests that wait for one).
    int remaps() const { return remaps_; }

private:
    void remap();

    Connection& connection_;
    KeyboardMap map_;
    RootSelection selection_;
    X11HotKeys hotKeys_;
    X11EventTaps taps_;
    X11EventMonitors monitors_;
    X11Multitouch multitouch_;
    X11Actuators actuators_;
    X11HapticPerformer performer_;
    int remaps_ = 0;
};

} // namespace vesk::x11
