// ScrollGrabs: the wheel buttons grabbed on the root while a chosen modifier is held.
#pragma once

#include "platform/linux/input/keyboard_map.h"
#include "platform/linux/x11/connection.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::x11 {

/// Without the modifier nothing is grabbed, so every other window scrolls as usual. With it,
/// buttons 4 and 5 (wheel up and down; the server also makes them from smooth-scrolling
/// devices) are grabbed on the root for the modifier with any other modifiers added (extra
/// modifiers do not stop a gesture) and every lock variant. The grabs freeze the pointer until
/// the press is answered: a dropped press stays with this program, a passed one is replayed to
/// the window under the pointer as if there were no grab. Main thread.
class ScrollGrabs {
public:
    ScrollGrabs(Connection& connection, const KeyboardMap& map);
    ~ScrollGrabs();
    ScrollGrabs(const ScrollGrabs&) = delete;
    ScrollGrabs& operator=(const ScrollGrabs&) = delete;

    /// The modifier flags whose keys must be held (fn and command both mean Super, control
    /// Control, option Alt); 0 removes every grab.
    void setModifier(std::uint64_t flags);
    /// The keyboard mapping changed (NumLock may sit on another modifier): grabs again.
    void remap(const KeyboardMap& map);
    /// The combinations grabbed now, as core modifier masks (for each of buttons 4 and 5).
    const std::vector<std::uint16_t>& masks() const { return masks_; }

    /// A grabbed wheel press: its direction (+1 wheel up, −1 down), the modifier state and
    /// the server time to answer it with.
    struct Press {
        int direction = 0;
        std::uint16_t state = 0;
        xcb_timestamp_t time = 0;
    };
    /// The press a button event on the root is, when it is one of these grabs; releases and
    /// other events give none.
    std::optional<Press> pressOf(const xcb_generic_event_t* event) const;
    /// Lets the frozen pointer go on: pass replays the press to the window under the pointer.
    void answer(const Press& press, bool pass);

private:
    void grabAll();
    void ungrabAll();

    Connection& connection_;
    KeyboardMap map_;
    std::uint16_t modifier_ = 0;
    std::vector<std::uint16_t> masks_;
};

} // namespace vesk::x11
