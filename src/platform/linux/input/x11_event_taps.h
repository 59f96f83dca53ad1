// X11EventTaps: the seam's scroll tap as wheel grabs taken while the gesture modifier is held.
#pragma once

#include "platform/dispatch.h"
#include "platform/event_tap.h"
#include "platform/linux/input/scroll_grabs.h"
#include "platform/linux/input/wheel_phases.h"

#include <memory>

namespace vesk::x11 {

class X11ScrollTap;

/// X shows no client the scroll events of other clients' windows; it can only grab them. So the
/// tap grabs the wheel while the gesture modifier is held (ScrollGrabs), makes up the phases a
/// wheel lacks (WheelPhases) and answers each press with the handler's verdict. One tap at a
/// time: while one lives, createScrollTap gives null. Main thread.
class X11EventTaps final : public EventTaps {
public:
    X11EventTaps(Connection& connection, Dispatch& dispatch, const KeyboardMap& map);
    ~X11EventTaps() override;

    std::unique_ptr<ScrollTap> createScrollTap(ScrollTapHandler handler) override;

    /// Backend side: a root button press (true when the tap took it), a new keyboard mapping.
    bool handlePress(const xcb_generic_event_t* event);
    void remap(const KeyboardMap& map);

private:
    friend class X11ScrollTap;

    Connection& connection_;
    Dispatch& dispatch_;
    KeyboardMap map_;
    X11ScrollTap* live_ = nullptr;
};

/// The live tap: enabled, it holds the grabs of its gesture modifier (fn, that is Super, until
/// told otherwise); disabled or without a modifier, none.
class X11ScrollTap final : public ScrollTap {
public:
    X11ScrollTap(X11EventTaps& owner, ScrollTapHandler handler);
    ~X11ScrollTap() override;

    void enable(bool on) override;
    bool isEnabled() const override { return enabled_; }
    void setGestureModifier(std::optional<EventFlags> modifier) override;

    /// The combinations grabbed now (for each wheel button), as core modifier masks.
    const std::vector<std::uint16_t>& grabbedMasks() const { return grabs_.masks(); }

    bool handlePress(const xcb_generic_event_t* event);
    void remap(const KeyboardMap& map) { grabs_.remap(map); }

private:
    EventVerdict deliver(std::int64_t phase, double delta, EventFlags flags);
    void regrab();

    X11EventTaps& owner_;
    ScrollTapHandler handler_;
    ScrollGrabs grabs_;
    WheelPhases phases_;
    bool enabled_ = true;
    EventFlags modifier_ = eventflag::fn;
};

} // namespace vesk::x11
