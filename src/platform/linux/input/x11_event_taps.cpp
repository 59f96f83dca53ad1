// The scroll tap on X11: grabbed wheel presses with made-up phases, answered by the handler.
#include "platform/linux/input/x11_event_taps.h"

#include <cmath>

namespace vesk::x11 {

// A wheel press runs from handlePress through the grabs to WheelPhases, whose callback builds a
// ScrollEvent for the handler; the verdict comes back the same way and answers the grab. The
// factory holds a plain pointer to the tap its caller owns, cleared by the tap's destructor. The
// tap refers back to the factory, which must therefore outlive it.
X11EventTaps::X11EventTaps(Connection& connection, Dispatch& dispatch, const KeyboardMap& map)
    : connection_(connection)
    , dispatch_(dispatch)
    , map_(map) {}

X11EventTaps::~X11EventTaps() = default;

std::unique_ptr<ScrollTap> X11EventTaps::createScrollTap(ScrollTapHandler handler) {
    if (live_ != nullptr || !handler) {
        return nullptr;
    }
    auto tap = std::make_unique<X11ScrollTap>(*this, std::move(handler));
    live_ = tap.get();
    return tap;
}

bool X11EventTaps::handlePress(const xcb_generic_event_t* event) {
    return live_ != nullptr && live_->handlePress(event);
}

void X11EventTaps::remap(const KeyboardMap& map) {
    // Stored even without a live tap, because the next tap takes its mapping from here.
    map_ = map;
    if (live_ != nullptr) {
        live_->remap(map);
    }
}

X11ScrollTap::X11ScrollTap(X11EventTaps& owner, ScrollTapHandler handler)
    : owner_(owner)
    , handler_(std::move(handler))
    , grabs_(owner.connection_, owner.map_)
    , phases_(owner.dispatch_, [this](std::int64_t phase, double delta, EventFlags flags) {
        return deliver(phase, delta, flags) == EventVerdict::pass;
    }) {
    regrab();
}

X11ScrollTap::~X11ScrollTap() {
    owner_.live_ = nullptr;
}

void X11ScrollTap::enable(bool on) {
    enabled_ = on;
    regrab();
}

void X11ScrollTap::setGestureModifier(std::optional<EventFlags> modifier) {
    modifier_ = modifier.value_or(0);
    regrab();
}

void X11ScrollTap::regrab() {
    // Zero flags remove the grabs, whether the tap is disabled or has no modifier; modifier_
    // survives disabling, so enabling grabs it again.
    grabs_.setModifier(enabled_ ? modifier_ : 0);
}

bool X11ScrollTap::handlePress(const xcb_generic_event_t* event) {
    std::optional<ScrollGrabs::Press> press = grabs_.pressOf(event);
    if (!press) {
        return false;
    }
    bool pass = true;
    if (enabled_) {
        pass = phases_.click(press->direction, flagsOfMask(press->state, SuperMeans::fnAndCommand));
    }
    // The pointer stays frozen until this answer, so a disabled tap answers too, with a pass.
    grabs_.answer(*press, pass);
    return true;
}

// A gesture's end comes here from the idle timer, not from a press, with delta 0.
EventVerdict X11ScrollTap::deliver(std::int64_t phase, double delta, EventFlags flags) {
    ScrollEvent event;
    event.scrollPhase = phase;
    event.pointDeltaAxis1 = delta;
    event.flags = flags;
    event.timestamp = static_cast<std::uint64_t>(std::llround(owner_.dispatch_.now() * 1e9));
    // X wheels have no natural-scrolling flag; a server set to natural scrolling swaps the
    // buttons before they reach anyone.
    event.directionInvertedFromDevice = false;
    return handler_(event);
}

} // namespace vesk::x11
