// X11Multitouch: the seam's multitouch devices as XInput 2.4 swipe gestures.
#pragma once

#include "platform/dispatch.h"
#include "platform/linux/input/root_selection.h"
#include "platform/linux/input/swipe_contacts.h"
#include "platform/multitouch.h"

#include <map>
#include <memory>
#include <set>

namespace vesk::x11 {

/// The devices are those with a gesture class for three touches or more (touchpads under a
/// server with XInput 2.4; none on Xvfb or an older server, and then there is no list). A
/// started device's three-finger swipes become contact frames (SwipeContacts), delivered on a
/// thread of their own like a touch framework's. Swipe events come to the root window unless
/// a window under the pointer takes them itself. Main thread, except the frame callbacks.
class X11Multitouch final : public Multitouch {
public:
    X11Multitouch(Connection& connection, RootSelection& selection, Dispatch& dispatch);
    ~X11Multitouch() override;

    std::optional<std::vector<TouchDevice>> createDeviceList() override;
    void registerContactFrameCallback(TouchDevice device, ContactFrameCallback callback) override;
    void start(TouchDevice device, std::int32_t mode) override;
    void stop(TouchDevice device) override;

    /// Backend side: an X event (true when it was a swipe event of a started device).
    bool handle(const xcb_generic_event_t* event);

private:
    void selectSwipes(bool on);
    void deliver(std::uint16_t device, const std::vector<TouchContact>& contacts);

    Connection& connection_;
    RootSelection& selection_;
    Dispatch& dispatch_;
    std::unique_ptr<SerialQueue> frames_;
    std::map<std::uint16_t, ContactFrameCallback> callbacks_;
    std::set<std::uint16_t> started_;
    std::map<std::uint16_t, SwipeContacts> swipes_;
    std::int32_t frameNumber_ = 0;
};

} // namespace vesk::x11
