// KWinScreens: the outputs and the pointer as KWin has them, in the seam's bottom-left points.
#pragma once

#include "platform/kwin/kwin_window_system.h"
#include "platform/screens.h"

namespace vesk::kwin {

/// The outputs the script last reported, KWin's first (its primary) first, each with the work
/// area KWin gives windows on it (panels left out); display numbers are their positions, as
/// `KWinSpaces` names them. y is flipped about the first output's bottom edge. A Wayland client
/// sees the pointer only over its own windows, so it is asked of KWin; when KWin does not
/// answer, the last place known (the origin before any).
class KWinScreens final : public Screens {
public:
    explicit KWinScreens(KWinWindowSystem& windows)
        : windows_(windows) {}

    std::vector<Screen> screens() override;
    Point pointerLocation() override;

private:
    KWinWindowSystem& windows_;
    Point lastPointer_;
};

/// A rectangle of KWin's (top-left origin) in bottom-left points about height `flip`.
Rect flipped(const Rect& rect, double flip);

} // namespace vesk::kwin
