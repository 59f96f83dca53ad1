// Screens: the attached screens and the pointer location.
#pragma once

#include "model/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

/// One screen, in bottom-left-origin points (origin at the primary screen's bottom-left corner,
/// y upwards). Two screens are the same screen when they are equal.
struct Screen {
    /// The whole screen, menu bar included.
    Rect frame;
    /// The usable part: without the menu bar, dock or panels.
    Rect visibleFrame;
    /// The display number ("NSScreenNumber"); absent when the platform gives none.
    std::optional<std::uint32_t> displayNumber;
    std::string localizedName;

    friend bool operator==(const Screen&, const Screen&) = default;
};

/// Screens and pointer, read afresh on every call (main thread).
class Screens {
public:
    virtual ~Screens() = default;

    /// The attached screens, the primary screen first; empty when there are none.
    virtual std::vector<Screen> screens() = 0;

    /// The pointer, bottom-left origin.
    virtual Point pointerLocation() = 0;
};

} // namespace vesk
