// Where the windows of a two-sided switch belong, and how many stand elsewhere.
#pragma once

#include "linux/x_probe.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vesk::bench {

/// Whether a frame is parked: a corner of a point or two on the 1440 × 900 screen at most.
bool parkedFrame(const Rect& frame);

/// Where a client window stands and whether it shows: hidden when its frame is unmapped, the
/// window iconified (mutter and muffin keep such windows mapped) or parked in a corner.
struct Standing {
    Rect frame;
    bool shows = false;
};
/// None when the window is gone.
std::optional<Standing> standing(test::XProbe& probe, xcb_window_t window);

/// The frames each side's windows take when their side is shown (read after a calm show),
/// and the windows that are never shown.
class CardHomes {
public:
    /// Takes the frames of those of windows that stand on screen now as side's homes.
    void take(test::XProbe& probe, int side, const std::vector<xcb_window_t>& windows);
    /// The windows of all that neither side took: they must stay parked.
    void parkTheRest(const std::vector<xcb_window_t>& all);
    std::size_t homesOf(int side) const { return homes_[static_cast<std::size_t>(side)].size(); }
    /// Windows out of place with side shown: a shown one hidden or off its home (by more than
    /// 2 px), or any other showing, or one whose frame cannot be read.
    int misplaced(test::XProbe& probe, int side) const;

private:
    std::array<std::vector<std::pair<xcb_window_t, Rect>>, 2> homes_;
    std::vector<xcb_window_t> parkedAlways_;
};

} // namespace vesk::bench
