// Passive key grabs for hot keys, with their lock variants and refusals.
#include "platform/linux/input/hot_key_grabs.h"

#include <algorithm>

namespace vesk::x11 {

// Keeps global hot keys grabbed on the root window and tells which one a key press belongs to.
// grab turns a stored combination into keycodes and a modifier mask, acquire asks the server for
// each keycode with each lock variant, and release undoes exactly what the registration recorded.
// The keyboard map is held as a copy, so remap has to be called for a new mapping to take effect.
// The connection is held by reference and must outlive this object, whose destructor still uses
// it.
HotKeyGrabs::HotKeyGrabs(Connection& connection, const KeyboardMap& map)
    : connection_(connection)
    , map_(map) {}

HotKeyGrabs::~HotKeyGrabs() {
    for (const auto& [id, registration] : grabs_) {
        release(registration);
    }
    connection_.flush();
}

// With NumLock on 0x10 this gives 0, 0x02, 0x10 and 0x12. Without a separate NumLock bit the first
// two suffice, and more would only repeat them.
std::vector<std::uint16_t> HotKeyGrabs::lockVariants() const {
    std::uint16_t numLock = map_.numLockMask();
    std::vector<std::uint16_t> variants{0, mask::lock};
    if (numLock != 0 && numLock != mask::lock) {
        variants.push_back(numLock);
        variants.push_back(static_cast<std::uint16_t>(numLock | mask::lock));
    }
    return variants;
}

bool HotKeyGrabs::grab(std::uint64_t id, std::uint32_t keyCode, std::uint32_t modifiers) {
    // The old registration goes first, so when the new combination is refused the id ends up
    // holding nothing.
    ungrab(id);
    std::optional<Keysym> keysym = keysymForKeyCode(keyCode);
    if (!keysym) {
        return false;
    }
    Registration registration;
    registration.keyCode = keyCode;
    registration.modifiers = modifiers;
    registration.mask = maskOfHotKeyModifiers(modifiers);
    // The same combination twice would share one server grab: letting go of one id would take
    // the other's away.
    for (const auto& [other, held] : grabs_) {
        // Compares the core masks, not the stored modifiers, since modifiers that differ only in
        // ignored bits make the same grab.
        if (held.keyCode == keyCode && held.mask == registration.mask) {
            return false;
        }
    }
    registration.keycodes = map_.keycodesOf(*keysym);
    // The empty test matters: acquire would send no request, see no refusal and report success.
    if (registration.keycodes.empty() || !acquire(registration)) {
        return false;
    }
    grabs_[id] = std::move(registration);
    return true;
}

bool HotKeyGrabs::acquire(Registration& registration) {
    xcb_connection_t* c = connection_.raw();
    // Stored with the registration so that release names the same masks even after NumLock has
    // moved to another bit.
    registration.variants = lockVariants();
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint8_t keycode : registration.keycodes) {
        for (std::uint16_t variant : registration.variants) {
            cookies.push_back(xcb_grab_key_checked(
                c, 0, connection_.root(), static_cast<std::uint16_t>(registration.mask | variant),
                keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool refused = false;
    for (const Reply<void>& result : connection_.checkAll(cookies, connection_.deadline())) {
        // BadAccess: another client holds this variant. Any other error, or no answer,
        // refuses as well.
        refused |= result.status != WaitStatus::ok;
    }
    if (refused) {
        // Grabs that went through are released too: a partly grabbed combination would fire
        // only with some lock states.
        release(registration);
        connection_.flush();
    }
    return !refused;
}

// Only queues the requests; callers flush once they have queued all of theirs.
void HotKeyGrabs::release(const Registration& registration) {
    for (std::uint8_t keycode : registration.keycodes) {
        for (std::uint16_t variant : registration.variants) {
            xcb_ungrab_key(connection_.raw(), keycode, connection_.root(),
                           static_cast<std::uint16_t>(registration.mask | variant));
        }
    }
}

void HotKeyGrabs::ungrab(std::uint64_t id) {
    auto it = grabs_.find(id);
    if (it == grabs_.end()) {
        return;
    }
    release(it->second);
    connection_.flush();
    grabs_.erase(it);
}

void HotKeyGrabs::remap(const KeyboardMap& map) {
    // Everything is released before anything is grabbed again. If two hot keys swapped keycodes,
    // releasing them one by one could drop a grab just made for the other.
    for (const auto& [id, registration] : grabs_) {
        release(registration);
    }
    map_ = map;
    for (auto& [id, registration] : grabs_) {
        std::optional<Keysym> keysym = keysymForKeyCode(registration.keyCode);
        registration.keycodes = keysym ? map_.keycodesOf(*keysym) : std::vector<std::uint8_t>{};
        if (!acquire(registration)) {
            // The registration stays without keycodes: holds still says true, pressed can't match
            // it, and the next remap tries again.
            registration.keycodes.clear();
        }
    }
    connection_.flush();
}

std::optional<std::uint64_t> HotKeyGrabs::pressed(const xcb_key_press_event_t& event) const {
    // With NumLock on 0x10, a state of 0x16 (Control, Lock, NumLock) is reduced to 0x04 and
    // matches a plain Control combination. Masking with all also drops the pointer button bits
    // above it.
    auto ignored = static_cast<std::uint16_t>(mask::lock | map_.numLockMask());
    auto state = static_cast<std::uint16_t>(event.state & mask::all & ~ignored);
    for (const auto& [id, registration] : grabs_) {
        if (registration.mask == state &&
            std::find(registration.keycodes.begin(), registration.keycodes.end(), event.detail) !=
                registration.keycodes.end()) {
            return id;
        }
    }
    return std::nullopt;
}

} // namespace vesk::x11
