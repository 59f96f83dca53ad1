// Passive wheel-button grabs for the modifier scroll, answered press by press.
#include "platform/linux/input/scroll_grabs.h"

namespace vesk::x11 {

namespace {

// Turns modifier flags into a set of passive button grabs on the root, then decodes and answers
// the presses those grabs deliver. masks_ records what was asked of the server, and ungrabAll
// works from it, so it has to run before modifier_ or map_ changes lead to a new grabAll. Each
// press that pressOf returns needs one call to answer, since the pointer stays frozen until then.
constexpr std::uint8_t wheelUp = 4;
constexpr std::uint8_t wheelDown = 5;

std::uint16_t maskOfFlags(std::uint64_t flags) {
    std::uint16_t m = 0;
    if ((flags & (eventflag::fn | eventflag::command)) != 0) {
        m |= mask::mod4;
    }
    if ((flags & eventflag::control) != 0) {
        m |= mask::control;
    }
    if ((flags & eventflag::option) != 0) {
        m |= mask::mod1;
    }
    if ((flags & eventflag::shift) != 0) {
        m |= mask::shift;
    }
    return m;
}

} // namespace

ScrollGrabs::ScrollGrabs(Connection& connection, const KeyboardMap& map)
    : connection_(connection)
    , map_(map) {}

ScrollGrabs::~ScrollGrabs() {
    ungrabAll();
    connection_.flush();
}

// Compares converted masks, not flags, so going from fn to command changes nothing and leaves the
// grabs in place.
void ScrollGrabs::setModifier(std::uint64_t flags) {
    std::uint16_t wanted = maskOfFlags(flags);
    if (wanted == modifier_) {
        return;
    }
    // Must come before grabAll, which clears masks_: the old combinations would otherwise stay
    // grabbed with no record of them.
    ungrabAll();
    modifier_ = wanted;
    grabAll();
}

void ScrollGrabs::remap(const KeyboardMap& map) {
    ungrabAll();
    map_ = map;
    grabAll();
}

void ScrollGrabs::grabAll() {
    masks_.clear();
    if (modifier_ != 0) {
        std::uint16_t numLock = map_.numLockMask();
        // Bits already in modifier_ are taken out so that no combination is listed twice. For
        // Control with NumLock on Mod2, five bits stay free, which makes 32 masks and 64 grabs.
        std::uint16_t free = static_cast<std::uint16_t>(
            (mask::shift | mask::control | mask::mod1 | mask::mod4 | mask::lock | numLock) &
            ~modifier_);
        // Every subset of the free bits: the other modifiers and the lock variants.
        for (std::uint16_t extra = free;; extra = static_cast<std::uint16_t>((extra - 1) & free)) {
            // Subtracting 1 and masking steps down through the subsets: free 1011 gives 1011,
            // 1010, 1001, 1000, 0011, 0010, 0001, 0000. The test for 0 sits inside the loop
            // because the bare modifier must be added too, and the next step would wrap back to
            // free.
            masks_.push_back(static_cast<std::uint16_t>(modifier_ | extra));
            if (extra == 0) {
                break;
            }
        }
    }
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t m : masks_) {
        for (std::uint8_t button : {wheelUp, wheelDown}) {
            // A combination another client grabbed stays theirs (BadAccess is ignored).
            cookies.push_back(xcb_grab_button_checked(
                connection_.raw(), 0, connection_.root(),
                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE, XCB_GRAB_MODE_SYNC,
                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, button, m));
        }
    }
    // Checked requests hold their errors for the caller; discarding them here keeps a refused grab
    // out of the event queue without waiting for the server.
    for (xcb_void_cookie_t cookie : cookies) {
        xcb_discard_reply(connection_.raw(), cookie.sequence);
    }
    connection_.flush();
}

void ScrollGrabs::ungrabAll() {
    for (std::uint16_t m : masks_) {
        for (std::uint8_t button : {wheelUp, wheelDown}) {
            xcb_ungrab_button(connection_.raw(), button, connection_.root(), m);
        }
    }
    masks_.clear();
    connection_.flush();
}

std::optional<ScrollGrabs::Press> ScrollGrabs::pressOf(const xcb_generic_event_t* event) const {
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != XCB_BUTTON_PRESS) {
        return std::nullopt;
    }
    // Only this program's grabs bring root button presses here; a press of a grab removed
    // since still holds the pointer frozen and must be answered.
    const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
    if (e->event != connection_.root() || (e->detail != wheelUp && e->detail != wheelDown)) {
        return std::nullopt;
    }
    return Press{e->detail == wheelUp ? 1 : -1, e->state, e->time};
}

void ScrollGrabs::answer(const Press& press, bool pass) {
    // The server ignores an allow request whose time is earlier than the last pointer grab, so the
    // time must be that of the press itself.
    xcb_allow_events(connection_.raw(), pass ? XCB_ALLOW_REPLAY_POINTER : XCB_ALLOW_ASYNC_POINTER,
                     press.time);
    // Without the flush the request could sit in the output buffer while the pointer stays frozen.
    connection_.flush();
}

} // namespace vesk::x11
